// Names from the program's records: the constant pool's entries resolved as javap shows them,
// descriptors decoded, the references and targets of each line, and what refers to each entry.
// The listing's text is read only at the spans the records give.

import { FIELD, ROW_WIDTH, TABLE, TAG, TAGS, holdsRefs, holdsText, numberSize } from "./protocol.js";
import { lowerBound } from "./run.js";

const BASE = { B: "byte", C: "char", D: "double", F: "float", I: "int", J: "long", S: "short", Z: "boolean",
  V: "void" };

// One type of a descriptor from at: [its Java name, where the next starts], or null.
function typeAt(d, at) {
  let dims = 0;
  while (d[at] === "[") {
    dims++;
    at++;
  }
  let name;
  if (BASE[d[at]] && !(d[at] === "V" && dims > 0)) {
    name = BASE[d[at]];
    at++;
  } else if (d[at] === "L") {
    const end = d.indexOf(";", at);
    if (end < 0) return null;
    name = d.slice(at + 1, end).split("/").pop();
    at = end + 1;
  } else {
    return null;
  }
  return [name + "[]".repeat(dims), at];
}

// A field descriptor decoded ("[Ljava/lang/String;" is "String[]"), or null.
export function fieldType(d) {
  const t = typeAt(d, 0);
  return t && t[1] === d.length && t[0] !== "void" ? t[0] : null;
}

// A member as Java declares it: "void main(String[])", "int TIMES"; null for a bad descriptor.
export function declaration(name, descriptor) {
  if (!descriptor.startsWith("(")) {
    const type = fieldType(descriptor);
    return type && `${type} ${name}`;
  }
  const params = [];
  let at = 1;
  while (at < descriptor.length && descriptor[at] !== ")") {
    const t = typeAt(descriptor, at);
    if (!t || t[0] === "void") return null;
    params.push(t[0]);
    at = t[1];
  }
  const result = typeAt(descriptor, at + 1);
  if (at >= descriptor.length || !result || result[1] !== descriptor.length) return null;
  return `${result[0]} ${name}(${params.join(", ")})`;
}

// Rows of one kind of record, by their words.
function rowReader(run, kind) {
  const values = run[kind] ?? new Uint32Array(0);
  const width = ROW_WIDTH[kind];
  const field = FIELD[kind];
  return {
    count: values.length / width,
    get: (r, name) => values[r * width + field[name]],
  };
}

// "an Integer", "a Utf8": the article of a constant's kind as it is said.
const article = (kind) => (/^I/.test(kind) ? "an" : "a");

// The first row whose line is at or after line, of rows sorted by line.
const firstFrom = (rows, line) => lowerBound(rows.count, (r) => rows.get(r, "line") < line);

// A number constant's value from the class file's bytes, as javap shows it.
function numberOf(run, e) {
  const bytes = run.bytes;
  const item = run.itemOfLine(e.line);
  const at = run.itemStart[item] + 1;
  const size = numberSize(e.tag);
  if (item < 0 || run.itemLength[item] < 1 + size || at + size > bytes.length) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset + at, size);
  if (e.tag === TAG.integer) return String(view.getInt32(0));
  if (e.tag === TAG.float) return javaNumber(view.getFloat32(0), true) + "f";
  if (e.tag === TAG.long) return `${view.getBigInt64(0)}l`;
  return javaNumber(view.getFloat64(0), false) + "d";
}

// The readers of a run's records: its references, targets, constants and members by their rows,
// the constants' rows by pool index, and the listing's text at a line's column.
function readersOf(run) {
  const refs = rowReader(run, "reference");
  const targets = rowReader(run, "target");
  const constants = rowReader(run, "constant");
  const members = rowReader(run, "member");
  const text = (line, column, length) => {
    const at = run.lineStarts[line] + column;
    return run.listing.text(at, at + length);
  };
  // Constants by pool index: the row of each, -1 where none was listed.
  let last = 0;
  for (let r = 0; r < constants.count; r++) last = Math.max(last, constants.get(r, "index"));
  const rowOf = new Int32Array(last + 1).fill(-1);
  for (let r = 0; r < constants.count; r++) rowOf[constants.get(r, "index")] = r;

  const rowsOn = (rows, line) => {
    const found = [];
    for (let r = firstFrom(rows, line); r < rows.count && rows.get(r, "line") === line; r++) found.push(r);
    return found;
  };
  const refOf = (r) => ({ index: refs.get(r, "index"), kinds: refs.get(r, "kinds"), line: refs.get(r, "line"),
    column: refs.get(r, "column"), digits: refs.get(r, "digits") });
  return { refs, targets, constants, members, text, rowOf, rowsOn, refOf };
}

// The constants of a run's pool: each entry, what it names, its exact text.
function poolOf(run, { refs, constants, text, rowOf, rowsOn, refOf }) {
  // A text constant's text: the listing's, where it writes every character; else read from the
  // class file's bytes, which the listing shows as "?" beyond Latin-1 (one "?" a UTF-16 unit).
  const textAt = (line, textLine, column, length) => {
    const listed = text(textLine, column, length);
    return listed.includes("?") ? exactText(run, line) ?? listed : listed;
  };

  // An entry: { index, tag, line, text (Utf8 and Unicode), refs }, or null for an index listed as none.
  function entry(index) {
    const r = index < rowOf.length ? rowOf[index] : -1;
    if (r < 0) return null;
    const tag = constants.get(r, "tag");
    const line = constants.get(r, "line");
    const length = constants.get(r, "textLength");
    const textLine = constants.get(r, "textLine");
    const textColumn = constants.get(r, "textColumn");
    return { index, tag, line, kind: TAGS[tag], textLine, textColumn, textLength: length,
      text: holdsText(tag) ? textAt(line, textLine, textColumn, length) : null,
      refs: holdsRefs(tag) ? rowsOn(refs, line).map(refOf) : [] };
  }

  // A text constant's characters as the class file holds them, every one (the listing writes "?"
  // past U+00FF and a blank for a control); the listing's text where the bytes are not whole.
  function exactTextOf(index) {
    const e = entry(index);
    return !e || e.text === null ? null : exactText(run, e.line) ?? e.text;
  }

  // What a reference names, as text: the javap comment of its entry. Cycles and bad indices end it.
  // Text constants as the listing shows them, or exact: as the class file holds them.
  function describe(index, seen = new Set(), exact = false) {
    const e = entry(index);
    if (!e) return null;
    if (seen.has(index)) return "…";
    seen.add(index);
    const part = (k) => (e.refs[k] ? describe(e.refs[k].index, seen, exact) ?? `#${e.refs[k].index}` : "?");
    const member = (name) => (name === "<init>" || name === "<clinit>" ? `"${name}"` : name);
    switch (e.tag) {
    case TAG.utf8: case TAG.unicode: return exact ? exactTextOf(index) : e.text;
    case TAG.integer: case TAG.float: case TAG.long: case TAG.double: return numberOf(run, e);
    case TAG.class: {
      const name = part(0);
      return name.startsWith("[") ? `"${name}"` : name;  // an array class, as javap quotes it
    }
    case TAG.string: return part(0);
    case TAG.fieldref: case TAG.methodref: case TAG.interfaceMethodref: return `${part(0)}.${part(1)}`;
    case TAG.nameAndType: {
      const name = entry(e.refs[0]?.index);
      const said = name && holdsText(name.tag) ? (exact ? exactTextOf(name.index) : name.text) : part(0);
      return `${member(said)}:${part(1)}`;
    }
    default: return null;
    }
  }

  // A text constant's text as the listing shows it, or null.
  const textOf = (index) => {
    const e = entry(index);
    return e && e.text !== null ? e.text : null;
  };
  // The pool index of the constant whose lines start at line, or -1.
  const constantOn = (line) => {
    const r = firstFrom(constants, line);
    return r < constants.count && constants.get(r, "line") === line ? constants.get(r, "index") : -1;
  };

  return { entry, exactTextOf, describe, textOf, constantOn };
}

// The links of a run's lines: each reference and target, where it leads, or what is wrong with it.
function linksOf(run, { refs, targets, text, rowsOn, refOf }, { entry, describe }) {
  // Whether a reference names a constant of a kind it may name: "" if so, else what is wrong.
  function fault(ref) {
    if (ref.index === 0) return ref.kinds === 1 << TAG.class ? "" : "index 0 names no constant";
    const e = entry(ref.index);
    if (!e) return `index ${ref.index} (0x${ref.index.toString(16)}) names no listed constant`;
    if (!((ref.kinds >> e.tag) & 1)) {
      const wanted = TAGS.filter((t, tag) => t && (ref.kinds >> tag) & 1).map((t) => `${article(t)} ${t}`);
      const listed = wanted.length > 1 ? `${wanted.slice(0, -1).join(", ")} or ${wanted[wanted.length - 1]}` : wanted[0];
      // ldc may load a Class from version 49 on: the early layout's fault, said with its class.
      const later = e.tag === TAG.class && (ref.kinds >> TAG.string) & 1 && run.majorVersion >= 49
        ? `; class files of version 49 and later, as this one (${run.majorVersion}), may load a Class so` : "";
      const named = e.tag === TAG.class ? ` (${describe(ref.index) ?? "?"})` : "";
      return `#${ref.index} is ${article(e.kind)} ${e.kind}${named}, where ${listed} belongs${later}`;
    }
    return "";
  }

  // The instruction line at pc in the code whose table starts at code line, or -1: the item at
  // the code's depth that starts pc bytes after the code's first.
  let codeTables = null;  // the code tables by their first line, made at the first question
  function instructionAt(code, pc) {
    if (!codeTables) {
      codeTables = new Map();
      for (let t = 0; t < run.tableCount; t++) {
        if (run.tableWord(t, "kind") === TABLE.code) codeTables.set(run.tableWord(t, "first"), t);
      }
    }
    const t = codeTables.get(code);
    if (t === undefined) return -1;
    const depth = run.tableWord(t, "depth");
    const first = run.itemFrom(code);
    const end = run.itemFrom(run.tableWord(t, "last") + 1);
    if (first >= end || run.itemDepth[first] !== depth) return -1;
    const offset = run.itemStart[first] + pc;
    const lo = first + lowerBound(end - first, (k) => run.itemStart[first + k] < offset);
    const found = lo < end && run.itemStart[lo] === offset && run.itemDepth[lo] === depth && run.itemCounter[lo] === pc;
    return found ? run.itemLine[lo] : -1;
  }

  // The links of a line: { from, to, line (or -1), why } for each reference and target in it.
  function linksOn(line) {
    const links = [];
    for (const r of rowsOn(refs, line)) {
      const ref = refOf(r);
      const e = ref.index ? entry(ref.index) : null;
      const why = fault(ref);
      const said = e ? `${e.kind} ${describe(ref.index) ?? ""}`.trim() : "";
      links.push({ from: ref.column, to: ref.column + ref.digits, line: e ? e.line : -1,
        why: why || said, bad: Boolean(why), index: ref.index });
    }
    for (const r of rowsOn(targets, line)) {
      const pc = targets.get(r, "pc");
      const to = instructionAt(targets.get(r, "code"), pc);
      const column = targets.get(r, "column");
      const digits = targets.get(r, "digits");
      // A branch that shows its offset from the instruction, not its target: both are said.
      const offset = targets.get(r, "relative") ? text(line, column, digits) : null;
      const place = offset === null ? `pc 0x${pc.toString(16)}`
        : `relative offset ${offset}: target ${pc.toString(16).padStart(digits, "0")}`;
      links.push({ from: column, to: column + digits, line: to, pc, place, relative: offset !== null, bad: to < 0,
        why: (offset === null ? "" : `${place}, `) + (to < 0 ? `pc 0x${pc.toString(16)} is no instruction's start in this code`
          : `the instruction at pc 0x${pc.toString(16)}`) });
    }
    return links.sort((a, b) => a.from - b.from);
  }

  return { fault, linksOn };
}

// What uses a constant, and the chain of constants a reference resolves to.
function usesOf({ refs, rowOf }, { entry, describe }) {
  // Lines whose references name index, in listing order; built once, at the first question.
  let users = null;
  function usedBy(index) {
    if (!users) {
      const count = new Uint32Array(rowOf.length + 1);
      for (let r = 0; r < refs.count; r++) count[Math.min(refs.get(r, "index"), rowOf.length)]++;
      const start = new Uint32Array(count.length + 1);
      for (let i = 0; i < count.length; i++) start[i + 1] = start[i] + count[i];
      const lines = new Uint32Array(refs.count);
      const fill = start.slice(0, count.length);
      for (let r = 0; r < refs.count; r++) lines[fill[Math.min(refs.get(r, "index"), rowOf.length)]++] = refs.get(r, "line");
      users = { start, lines };
    }
    if (index >= rowOf.length) return [];
    return Array.from(users.lines.subarray(users.start[index], users.start[index + 1]));
  }

  // The chain a reference resolves to, one step a constant: { index, line, kind, text, depth }.
  function chain(index) {
    const steps = [];
    const walk = (i, depth, seen) => {
      const e = entry(i);
      if (!e || seen.has(i) || depth > 4) return;
      seen.add(i);
      let said = describe(i) ?? "";
      if (e.tag === TAG.nameAndType) {
        const type = entry(e.refs[1]?.index);
        const name = entry(e.refs[0]?.index);
        const decoded = type?.text != null && name?.text != null ? declaration(name.text, type.text) : null;
        if (decoded) said += `  (${decoded})`;
      }
      steps.push({ index: i, line: e.line, kind: e.kind, text: said, depth });
      for (const r of e.refs) walk(r.index, depth + 1, seen);
    };
    walk(index, 0, new Set());
    return steps;
  }

  return { usedBy, chain };
}

// A run's members by their first lines, named from the pool.
function membersOf({ members }, { textOf }) {
  // Members by their first line: the row of each.
  const memberRow = (line) => {
    const r = firstFrom(members, line);
    return r < members.count && members.get(r, "line") === line ? r : -1;
  };
  // A member's name, descriptor, outline label, decoded declaration and access flags, or null where
  // it has no member record.
  function member(line) {
    const r = memberRow(line);
    if (r < 0) return null;
    const [nameIndex, descriptorIndex] = [members.get(r, "name"), members.get(r, "descriptor")];
    const name = textOf(nameIndex) ?? `#${nameIndex}`;
    const descriptor = textOf(descriptorIndex) ?? `#${descriptorIndex}`;
    return { name, descriptor, nameIndex, descriptorIndex, label: `${name} ${descriptor}`,
      decoded: declaration(name, descriptor), flags: members.get(r, "flags") };
  }

  return member;
}

// Names of everything in one run (run.js).
export function makeNames(run) {
  const readers = readersOf(run);
  const pool = poolOf(run, readers);
  const { entry, describe, exactTextOf, textOf, constantOn } = pool;
  const { fault, linksOn } = linksOf(run, readers, pool);
  const { usedBy, chain } = usesOf(readers, pool);
  const member = membersOf(readers, pool);
  return { entry, describe, describeExact: (index) => describe(index, new Set(), true), exactText: exactTextOf,
    fault, linksOn, usedBy, chain, member, textOf, constantOn,
    refsOn: (line) => readers.rowsOn(readers.refs, line).map(readers.refOf) };
}

// The text of the Utf8 or Unicode constant listed at line, from the class file's bytes (its tag,
// its count, its bytes): one UTF-16 unit a character, as the program counts them; null where the
// item does not hold them all.
function exactText(run, line) {
  const item = run.itemOfLine(line);
  if (item < 0) return null;
  const b = run.bytes;
  const at = run.itemStart[item];
  const count = at + 3 <= b.length ? (b[at + 1] << 8) | b[at + 2] : -1;
  if (count < 0 || at + 3 + count > b.length || run.itemLength[item] < 3 + count) return null;
  const units = [];
  if (b[at] === TAG.unicode) {
    for (let k = at + 3; k + 1 < at + 3 + count; k += 2) units.push((b[k] << 8) | b[k + 1]);
  } else {
    // Modified UTF-8, checked by the program before it listed it: one, two or three bytes a unit.
    for (let k = at + 3; k < at + 3 + count;) {
      const lead = b[k];
      const size = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : 3;
      const tail = (n) => b[k + n] & 0x3f;
      units.push(size === 1 ? lead : size === 2 ? ((lead & 0x1f) << 6) | tail(1) : ((lead & 0x0f) << 12) | (tail(1) << 6) | tail(2));
      k += size;
    }
  }
  let out = "";
  for (let k = 0; k < units.length; k += 4096) out += String.fromCharCode(...units.slice(k, k + 4096));
  return out;
}

// A float or double as Java prints it: the fewest digits, two at least, that give the value back,
// plain from 10^-3 up to 10^7 and in E notation outside ("1.0", "0.5", "1.0E10", "4.9E-324", "NaN").
export function javaNumber(v, single) {
  if (Number.isNaN(v)) return "NaN";
  if (!Number.isFinite(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v === 0) return Object.is(v, -0) ? "-0.0" : "0.0";
  const back = (x) => (single ? Math.fround(x) : x) === v;
  let precision = 2;
  while (precision < 17 && !back(Number(v.toPrecision(precision)))) precision++;
  const [mantissa, power] = Math.abs(v).toExponential(precision - 1).split("e");
  const exponent = Number(power);
  const digits = mantissa.replace(".", "").replace(/(.)0+$/, "$1");
  const sign = v < 0 ? "-" : "";
  if (Math.abs(v) < 1e-3 || Math.abs(v) >= 1e7) return `${sign}${digits[0]}.${digits.slice(1) || "0"}E${exponent}`;
  if (exponent < 0) return `${sign}0.${"0".repeat(-exponent - 1)}${digits}`;
  const whole = digits.slice(0, exponent + 1).padEnd(exponent + 1, "0");
  return `${sign}${whole}.${digits.slice(exponent + 1) || "0"}`;
}
