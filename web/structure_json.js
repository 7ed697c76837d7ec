// The listed file's structure as data: its header, constants, members, attributes, instructions and
// the run's end, made from the program's records and the class file's bytes, in a fixed order so
// that one file always gives the same text. The README writes the schema down.

import { crc32 } from "./archive.js";
import { hex2 } from "./hex.js";
import { FIELD, ROW_WIDTH, TABLE, TABLE_NAMES, TAGS } from "./protocol.js";
import { lowerBound } from "./run.js";

export const STRUCTURE_SCHEMA = "klasdump-structure";
export const STRUCTURE_VERSION = 1;

// The header's fields before the pool, and the class's after it, in the order the layout puts them.
const HEADER_FIELDS = ["magic", "minor_version", "major_version", "constant_pool_count"];
const CLASS_FIELDS = ["access_flags", "this_class", "super_class"];

// Rows of one kind of record, sorted by line: the rows on a span of lines.
function rowsByLine(run, kind) {
  const values = run[kind] ?? new Uint32Array(0);
  const width = ROW_WIDTH[kind];
  const count = values.length / width;
  const word = (r, name) => values[r * width + FIELD[kind][name]];
  return {
    count, word,
    within(first, last) {
      const found = [];
      for (let r = lowerBound(count, (k) => word(k, "line") < first); r < count && word(r, "line") <= last; r++) found.push(r);
      return found;
    },
  };
}

// The file's identity as a place names it: its name, size and CRC-32 in eight hex digits.
export function fileIdentity(run) {
  return { name: run.name, size: run.bytes.length, crc32: crc32(run.bytes).toString(16).padStart(8, "0") };
}

// The structure of one shown run ({ run, names, structure }) as a plain object.
export function structureOf({ run, names, structure }) {
  const refs = rowsByLine(run, "reference");
  const targets = rowsByLine(run, "target");
  const members = rowsByLine(run, "member");
  const { bytes } = run;

  // An item's value as a big-endian number where it is 1 to 4 bytes, else null.
  function value(item) {
    const at = run.itemStart[item];
    const n = run.itemLength[item];
    if (n < 1 || n > 4 || at + n > bytes.length) return null;
    let v = 0;
    for (let k = 0; k < n; k++) v = v * 256 + bytes[at + k];
    return v;
  }
  const hexOf = (from, to) => Array.from(bytes.subarray(from, Math.min(to, bytes.length)), hex2).join("");
  const itemsIn = (first, last) => {
    const found = [];
    for (let i = run.itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) found.push(i);
    return found;
  };
  // The bytes that the items of lines first..last cover.
  function span(first, last) {
    const items = itemsIn(first, last);
    if (items.length === 0) return { offset: null, length: 0 };
    const end = items.reduce((most, i) => Math.max(most, run.itemStart[i] + run.itemLength[i]), 0);
    return { offset: run.itemStart[items[0]], length: end - run.itemStart[items[0]] };
  }

  function reference(r) {
    const index = refs.word(r, "index");
    const entry = index ? names.entry(index) : null;
    return { index, kind: entry ? entry.kind : null, resolves: names.describe(index),
      fault: names.fault({ index, kinds: refs.word(r, "kinds") }) || null };
  }
  const referencesIn = (first, last) => refs.within(first, last).map(reference);

  function field(item, name) {
    const out = { field: name, offset: run.itemStart[item], length: run.itemLength[item], value: value(item) };
    const on = refs.within(run.itemLine[item], run.itemLine[item]);
    if (on.length) out.reference = reference(on[0]);
    return out;
  }

  // The tables of kind at table depth d within lines first..last.
  const tablesOf = (d, first, last, kind) => structure.tablesWithin(d, first, last).filter((t) => run.tableWord(t, "kind") === kind);
  const nestedTables = (d, first, last) => structure.tablesWithin(d, first, last);

  // A table's entries: { counter, first, last, items (its items at the table's depth) }.
  function entries(t) {
    const d = run.tableWord(t, "depth");
    const last = run.tableWord(t, "last");
    const found = [];
    for (const i of itemsIn(run.tableWord(t, "first"), last)) {
      if (run.itemDepth[i] !== d) continue;
      const top = found[found.length - 1];
      if (top && top.counter === run.itemCounter[i]) top.items.push(i);
      else found.push({ counter: run.itemCounter[i], first: run.itemLine[i], items: [i] });
    }
    found.forEach((e, k) => { e.last = k + 1 < found.length ? found[k + 1].first - 1 : last; });
    return found;
  }

  function instructions(t) {
    const d = run.tableWord(t, "depth");
    const own = itemsIn(run.tableWord(t, "first"), run.tableWord(t, "last")).filter((i) => run.itemDepth[i] === d);
    return own.map((i, k) => {
      const at = run.itemStart[i];
      const first = run.itemLine[i];
      // Its lines reach to the next instruction's: a switch's entries are its own.
      const last = k + 1 < own.length ? run.itemLine[own[k + 1]] - 1 : run.tableWord(t, "last");
      const label = structure.itemLabel(i);
      return { pc: run.itemCounter[i], offset: at, length: run.itemLength[i],
        opcode: run.itemLength[i] > 0 ? bytes[at] : null, mnemonic: label.split(/\s+/)[0],
        operands: hexOf(at + 1, at + run.itemLength[i]),
        references: referencesIn(first, last), targets: targets.within(first, last).map((r) => targets.word(r, "pc")) };
    });
  }

  function table(t) {
    return { table: TABLE_NAMES[run.tableWord(t, "kind")], declared: run.tableWord(t, "declared"),
      entries: entries(t).map((e) => ({ index: e.counter, ...span(e.first, e.last),
        values: e.items.map(value), references: referencesIn(e.first, e.last) })) };
  }

  function attribute(e, d) {
    const nameRefs = refs.within(e.first, e.first);
    const nameIndex = nameRefs.length ? refs.word(nameRefs[0], "index") : null;
    const out = { index: e.counter, ...span(e.first, e.last), nameIndex,
      name: nameIndex === null ? null : names.textOf(nameIndex),
      dataLength: e.items.length > 1 ? value(e.items[1]) : null, code: null, tables: [], attributes: [] };
    const code = tablesOf(d + 1, e.first, e.last, TABLE.code)[0];
    if (code !== undefined) {
      const [maxStack, maxLocals, codeLength] = e.items.slice(2, 5).map(value);
      out.code = { maxStack: maxStack ?? null, maxLocals: maxLocals ?? null, codeLength: codeLength ?? null,
        instructions: instructions(code) };
    }
    for (const t of nestedTables(d + 1, e.first, e.last)) {
      const kind = run.tableWord(t, "kind");
      if (kind === TABLE.attributes) out.attributes.push(...attributes(t));
      else if (kind !== TABLE.code) out.tables.push(table(t));
    }
    out.references = code === undefined ? referencesIn(e.first, e.last) : referencesIn(e.first, e.first);
    return out;
  }
  const attributes = (t) => entries(t).map((e) => attribute(e, run.tableWord(t, "depth")));

  function member(e, d) {
    const on = members.within(e.first, e.first);
    const r = on.length ? on[0] : -1;
    const word = (name) => (r < 0 ? null : members.word(r, name));
    const nameIndex = word("name");
    const descriptorIndex = word("descriptor");
    const out = { index: e.counter, ...span(e.first, e.last), flags: word("flags"), nameIndex,
      name: nameIndex === null ? null : names.textOf(nameIndex), descriptorIndex,
      descriptor: descriptorIndex === null ? null : names.textOf(descriptorIndex), attributes: [] };
    for (const t of tablesOf(d + 1, e.first, e.last, TABLE.attributes)) out.attributes.push(...attributes(t));
    return out;
  }

  // The tables at depth 1, the class's own, by kind; and the items at depth 0 around the pool.
  const top = structure.tablesWithin(1, 0, run.lineCount - 1);
  const topOf = (kind) => top.filter((t) => run.tableWord(t, "kind") === kind);
  const pool = topOf(TABLE.pool)[0];
  const poolFirst = pool === undefined ? Infinity : run.tableWord(pool, "first");
  const poolLast = pool === undefined ? Infinity : run.tableWord(pool, "last");
  const outer = itemsIn(0, run.lineCount - 1).filter((i) => run.itemDepth[i] === 0);
  const before = outer.filter((i) => run.itemLine[i] < poolFirst).slice(0, HEADER_FIELDS.length);
  const after = outer.filter((i) => run.itemLine[i] > poolLast).slice(0, CLASS_FIELDS.length);

  const constants = [];
  const constantRows = rowsByLine(run, "constant");
  for (let r = 0; r < constantRows.count; r++) {
    const index = constantRows.word(r, "index");
    const line = constantRows.word(r, "line");
    const item = run.itemOfLine(line);
    const tag = constantRows.word(r, "tag");
    constants.push({ index, tag, kind: TAGS[tag] ?? null, offset: item < 0 ? null : run.itemStart[item],
      length: item < 0 ? 0 : run.itemLength[item], resolves: names.describe(index),
      references: refs.within(line, item < 0 ? line : line + run.itemLines[item] - 1).map((k) => refs.word(k, "index")) });
  }
  const membersOf = (kind) => topOf(kind).flatMap((t) => entries(t).map((e) => member(e, 1)));

  return {
    schema: STRUCTURE_SCHEMA,
    version: STRUCTURE_VERSION,
    file: fileIdentity(run),
    header: before.map((i, k) => field(i, HEADER_FIELDS[k])),
    constants,
    class: after.map((i, k) => field(i, CLASS_FIELDS[k])),
    interfaces: topOf(TABLE.interfaces).flatMap((t) => entries(t).map((e) => ({ index: e.counter, ...span(e.first, e.last),
      references: referencesIn(e.first, e.last) }))),
    fields: membersOf(TABLE.fields),
    methods: membersOf(TABLE.methods),
    attributes: topOf(TABLE.attributes).flatMap(attributes),
    end: { location: run.end.location, message: run.end.message, offset: run.end.offset,
      judged: run.end.judged < 0 ? null : run.end.judged, error: run.reportError ? run.reportError[0] : null },
  };
}

const PART = 1 << 16;                  // strings of the text joined into one part

// The words of the structure whose values may be long: a list is written an element a line, and
// an object that holds one of these a word a line; anything else stands on one line.
const LONG = new Set(["constants", "interfaces", "fields", "methods", "attributes", "code", "instructions", "tables",
  "entries"]);
const holdsLong = (value) => value !== null && typeof value === "object" && Object.keys(value).some((k) => LONG.has(k));

// A value written into out, a string at a time, so that no one string holds the whole.
function write(value, pad, out) {
  if (!Array.isArray(value) && !holdsLong(value)) {
    out.push(JSON.stringify(value));
    return;
  }
  const inner = `${pad}  `;
  const list = Array.isArray(value);
  const keys = list ? value.map((_, k) => k) : Object.keys(value);
  if (keys.length === 0) {
    out.push(list ? "[]" : "{}");
    return;
  }
  out.push(list ? "[\n" : "{\n");
  for (const [n, k] of keys.entries()) {
    out.push(list ? inner : `${inner}${JSON.stringify(k)}: `);
    write(value[k], inner, out);
    out.push(n + 1 < keys.length ? ",\n" : "\n");
  }
  out.push(`${pad}${list ? "]" : "}"}`);
}

// The structure as the file downloaded, in parts of about PART characters, ending in a newline.
export function structureParts(shownRun) {
  const out = [];
  write(structureOf(shownRun), "", out);
  out.push("\n");
  const parts = [];
  for (let k = 0; k < out.length; k += PART) parts.push(out.slice(k, k + PART).join(""));
  return parts;
}

export const structureText = (shownRun) => structureParts(shownRun).join("");
