// Two runs compared by what their items mean, not where they stand: constants by what they
// resolve to, members by name and descriptor, attributes by name, and code as a sequence of
// instructions whose pool indices read as what they name and whose branches as the instruction
// they reach. The result is a tree of nodes, each with its aligned items and how it changed.

import { align } from "./diff.js";
import { hex2 } from "./hex.js";
import { layoutText } from "./layouts.js";
import { declaration } from "./names.js";
import { ENTRY_WORDS, FIELD, ROW_WIDTH, TABLE, TABLE_NAMES, holdsText, labelColumn, laterLayoutMeets } from "./protocol.js";
import { lowerBound } from "./run.js";
import { visibleText } from "./untrusted.js";

// Tables whose entries are matched by a key; tables of entries that start with a pc, aligned by it;
// every other table is a sequence, aligned.
const KEYED = new Set([TABLE.pool, TABLE.fields, TABLE.methods, TABLE.attributes]);
const BY_START = new Set([TABLE.exceptionTable, TABLE.lineNumbers, TABLE.localVariables]);
// The changes, one row each in the order they are counted: the word, its sign in the trees and the
// export, how a node of it is said, and the class of its rows on the left and on the right.
const CHANGE_ROWS = [
  ["changed", "~", "changed", "changed", "changed"],
  ["added", "+", "added", "filler", "added"],
  ["removed", "-", "removed", "removed", "filler"],
  ["same", "=", "the same", null, null],
];
export const CHANGES = CHANGE_ROWS.map(([change]) => change);
export const CHANGE = Object.fromEntries(CHANGE_ROWS.map(([change, sign, said, left, right]) =>
  [change, Object.freeze({ sign, said, left, right })]));
export const changeSign = (change) => CHANGE[change].sign;

// For each line, the first of the rows (sorted by line) of a kind of record that stand on it.
function rowsByLine(run, kind) {
  const values = run[kind] ?? new Uint32Array(0);
  const width = ROW_WIDTH[kind];
  const starts = new Uint32Array(run.lineCount + 2);
  for (let at = FIELD[kind].line; at < values.length; at += width) starts[Math.min(values[at], run.lineCount) + 1]++;
  for (let line = 0; line <= run.lineCount; line++) starts[line + 1] += starts[line];
  return starts;
}

const sameNumbers = (a, b) => a.length === b.length && a.every((v, k) => v === b[k]);

// Targets as numbers: pcs are below UNPAIRED; MASKED gives one number for every target, SAME_PC
// each target its own pc.
const UNPAIRED = 1 << 20;
const MASKED = () => 4 * UNPAIRED;
const SAME_PC = (code, pc) => pc;

// A key: two 32-bit hashes of a sequence of numbers, in 53 bits, equal for equal sequences.
let h1 = 0;
let h2 = 0;
function keyStart() {
  h1 = 0x811c9dc5;
  h2 = 0x9e3779b9;
}
function keyAdd(v) {
  h1 = Math.imul(h1 ^ v, 0x01000193);
  h2 = Math.imul(h2 ^ v, 0x5bd1e995) ^ (h2 >>> 15);
}
const keyDone = () => (h1 >>> 0) * 0x200000 + ((h2 >>> 0) & 0x1fffff);
function textKey(mark, text) {
  keyStart();
  keyAdd(mark);
  for (let k = 0; k < text.length; k++) keyAdd(text.charCodeAt(k));
  return keyDone();
}
// What stands before a key's values: a line's bytes, a text constant's, an item's raw bytes, a
// raw attribute read by its layout.
const MARK = { line: 0x400, text: 0x401, bytes: 0x402, layout: 0x403 };

// What each item of a run is to the comparison: a line of the listing read, a text constant (read
// by its bytes), or an item without a label (found at its first key): an attribute's raw bytes, or
// bytes.
const ROLE = { plain: 0, text: 1, raw: 2, bytes: 3 };
function itemRoles(run) {
  const roles = new Uint8Array(run.itemLine.length);
  const constants = run.constant ?? new Uint32Array(0);
  const [CW, CF] = [ROW_WIDTH.constant, FIELD.constant];
  for (let at = 0; at < constants.length; at += CW) {
    const item = run.itemOfLine(constants[at + CF.line]);
    if (item >= 0 && holdsText(constants[at + CF.tag])) roles[item] = ROLE.text;
  }
  return roles;
}

// The name of the attribute whose raw bytes an item is (after its name and its length, of one
// entry), or null.
function attributeOf(run, structure, names, item) {
  if (item < 2 || run.itemDepth[item - 2] !== run.itemDepth[item] || run.itemCounter[item - 2] !== run.itemCounter[item]) {
    return null;
  }
  const refs = names.refsOn(structure.labelLine(item - 2));
  return refs.length ? names.describeExact(refs[0].index) : null;
}

// One side of a comparison, from a run shown ({ run, names, structure }): what each item means.
function sideOf(shown) {
  const { run, names } = shown;
  const structure = shown.structure;
  const roles = itemRoles(run);
  const refRows = rowsByLine(run, "reference");
  const targetRows = rowsByLine(run, "target");
  const side = { run, names, structure, roles, refRows, targetRows };
  Object.assign(side, namesOf(side), codeOf(side));
  Object.assign(side, keysOf(side), meaningsOf(side), unitsOf(side));
  return side;
}

// What a reference names, as the class file holds it ("#12?" where it names what it may not), and
// the hash of that text, each made once.
function namesOf({ names }) {
  const described = new Map();
  const describe = (index, kinds) => {
    const key = index * 8192 + kinds;
    let said = described.get(key);
    if (said === undefined) {
      said = names.fault({ index, kinds }) ? `#${index}?` : names.describeExact(index) ?? `#${index}`;
      described.set(key, said);
    }
    return said;
  };
  const hashes = new Map();
  const describedHash = (index, kinds) => {
    const key = index * 8192 + kinds;
    let h = hashes.get(key);
    if (h === undefined) {
      const text = describe(index, kinds);
      h = 0x811c9dc5;
      for (let k = 0; k < text.length; k++) h = Math.imul(h ^ text.charCodeAt(k), 0x01000193);
      hashes.set(key, (h >>>= 0));
    }
    return h;
  };
  const named = (index) => names.describeExact(index) ?? `#${index}`;
  return { describe, describedHash, named };
}

// The codes of a run: whether a pc starts an instruction (or a source line) of the code whose table
// starts at a line, and the code whose attributes hold an item.
function codeOf({ run, structure, targetRows }) {
  const starts = new Map();
  const codes = run.tablesByLine.filter((t) => structure.tableWord(t, "kind") === TABLE.code);
  function startsInstruction(code, pc) {
    if (!starts.has(code)) {
      const t = codes.find((k) => structure.tableWord(k, "first") === code);
      const pcs = new Set();
      if (t !== undefined) {
        const d = structure.tableWord(t, "depth");
        const last = structure.tableWord(t, "last");
        for (let i = run.itemFrom(code); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
          if (run.itemDepth[i] === d) pcs.add(run.itemCounter[i]);
        }
      }
      starts.set(code, pcs);
    }
    return starts.get(code).has(pc);
  }
  // The last code before the item of its depth: the Code attribute's that holds it, if any.
  function codeAround(item) {
    const line = run.itemLine[item];
    const k = lowerBound(codes.length, (c) => structure.tableWord(codes[c], "first") < line);
    for (let c = k - 1; c >= 0; c--) {
      if (structure.tableWord(codes[c], "depth") === run.itemDepth[item]) return structure.tableWord(codes[c], "first");
    }
    return 0;
  }
  // The pcs where source lines start in a code (its line-number tables' start pcs), by its first line.
  let lineStarts = null;
  function startsLine(code, pc) {
    if (!lineStarts) {
      lineStarts = new Map();
      const [targets, TW, TF] = [run.target, ROW_WIDTH.target, FIELD.target];
      for (const t of run.tablesByLine.filter((k) => structure.tableWord(k, "kind") === TABLE.lineNumbers)) {
        for (let r = targetRows[structure.tableWord(t, "first")]; r < targetRows[structure.tableWord(t, "last") + 1]; r++) {
          const at = targets[r * TW + TF.code];
          if (!lineStarts.has(at)) lineStarts.set(at, new Set());
          lineStarts.get(at).add(targets[r * TW + TF.pc]);
        }
      }
    }
    return lineStarts.get(code)?.has(pc) ?? false;
  }
  return { startsInstruction, codeAround, startsLine };
}

// The key of an item: a number for what it means, equal for equal meanings, however the listing is
// split in chunks. token(code, pc) gives a target's number. Keys that no token changes, and those
// with targets masked or at their own pcs, are kept once made.
function keysOf(side) {
  const { run, roles } = side;
  const kept = { plain: new Float64Array(run.itemLine.length), masked: new Float64Array(run.itemLine.length),
    pcs: new Float64Array(run.itemLine.length) };
  let tokened = false;
  const tokenOf = (token) => (code, pc) => {
    tokened = true;
    return token(code, pc);
  };
  function keyOf(item, token) {
    if (kept.plain[item] !== 0) return kept.plain[item];
    const store = token === MASKED ? kept.masked : token === SAME_PC ? kept.pcs : null;
    if (store && store[item] !== 0) return store[item];
    tokened = false;
    const key = freshKey(item, token && tokenOf(token));
    if (!tokened) kept.plain[item] = key;
    else if (store) store[item] = key;
    return key;
  }
  function freshKey(item, token) {
    if (roles[item] === ROLE.plain) {
      const key = lineKey(side, item, token);
      if (key !== null) return key;
      roles[item] = attributeOf(run, side.structure, side.names, item) === null ? ROLE.bytes : ROLE.raw;
    }
    if (roles[item] === ROLE.raw) {
      const said = side.layoutOf(item, token);
      if (said !== null) return textKey(MARK.layout, said);
    }
    return bytesKey(roles[item] === ROLE.text ? MARK.text : MARK.bytes, item);
  }
  function bytesKey(mark, item) {
    keyStart();
    keyAdd(mark);
    for (let at = run.itemStart[item]; at < run.itemStart[item] + run.itemLength[item]; at++) keyAdd(run.bytes[at]);
    return keyDone();
  }
  return { keyOf };
}

// A line's key: its bytes from the label on, its trailing blanks cut, with each pool index as what
// it names and each target as its token (as it stands where there is no token); null where it has
// no label.
function lineKey(side, item, token) {
  const { run, structure, refRows, targetRows } = side;
  const refs = run.reference ?? new Uint32Array(0);
  const targets = run.target ?? new Uint32Array(0);
  const [RW, RF, TW, TF] = [ROW_WIDTH.reference, FIELD.reference, ROW_WIDTH.target, FIELD.target];
  const line = structure.labelLine(item);
  const from = run.lineStarts[line];
  const bytes = run.listing.bytes(from, run.lineStarts[line + 1]);
  let end = bytes.length;
  while (end > 0 && (bytes[end - 1] === 10 || bytes[end - 1] === 32)) end--;
  let at = labelColumn(run.itemDepth[item]);
  if (at >= end) return null;
  keyStart();
  keyAdd(MARK.line);
  // The spans that stand for something else, in column order (at most a few on a line).
  let r = refRows[line];
  let t = token ? targetRows[line] : targetRows[line + 1];
  const refEnd = refRows[line + 1];
  const targetEnd = targetRows[line + 1];
  const nextSpan = () => Math.min(r < refEnd ? refs[r * RW + RF.column] : end, t < targetEnd ? targets[t * TW + TF.column] : end);
  let next = nextSpan();
  while (at < end) {
    if (at < next) {
      keyAdd(bytes[at++]);
      continue;
    }
    if (r < refEnd && refs[r * RW + RF.column] === at) {
      keyAdd(0x100 + side.describedHash(refs[r * RW + RF.index], refs[r * RW + RF.kinds]));
      at += refs[r * RW + RF.digits];
      r++;
    } else {
      keyAdd(0x200 + token(targets[t * TW + TF.code], targets[t * TW + TF.pc]));
      at += targets[t * TW + TF.digits];
      t++;
    }
    next = nextSpan();
  }
  return keyDone();
}

// What items mean as text: a raw attribute read by its layout, a line with its references and
// targets said, a text constant with its exact characters, bytes where there is no label.
function meaningsOf(side) {
  const { run, structure, names, roles, refRows, targetRows } = side;
  const bytesOf = (item) => {
    let text = "";
    for (let at = run.itemStart[item]; at < run.itemStart[item] + run.itemLength[item]; at++) text += hex2(run.bytes[at]);
    return text;
  };
  // A raw attribute's bytes read by its layout, its pcs as token gives them, or null.
  function layoutOf(item, token) {
    const name = attributeOf(run, structure, names, item);
    const code = side.codeAround(item);
    const pc = token ? (p) => token(code, p) : (p) => `pc ${p}`;
    const from = run.itemStart[item];
    return name === null ? null : layoutText(name, run.bytes, from, from + run.itemLength[item], side.named, pc);
  }
  // A line's text with each text constant on it in its exact characters, its trailing blanks cut.
  function lineShown(line) {
    let text = run.lineText(line).replace(/ +$/, "");
    const index = names.constantOn(run.itemLine[run.itemOfLine(line)] ?? -1);
    const e = index >= 0 ? names.entry(index) : null;
    if (e && e.text !== null && e.textLine === line) {
      text = text.slice(0, e.textColumn) + names.exactText(index) + text.slice(e.textColumn + e.textLength);
    }
    return text;
  }
  // An item's label and value with each pool index replaced by what it names and each target by
  // token(target) (left as it stands without one); an item with no label by its bytes.
  function meaning(item, token) {
    const line = structure.labelLine(item);
    let text = lineShown(line);
    if (roles[item] === ROLE.text) return text.slice(labelColumn(run.itemDepth[item])).replace(/^ +/, "");
    const spans = [];
    const [refs, RW, RF] = [run.reference, ROW_WIDTH.reference, FIELD.reference];
    for (let r = refRows[line]; r < refRows[line + 1]; r++) {
      const at = r * RW;
      spans.push([refs[at + RF.column], refs[at + RF.digits], side.describe(refs[at + RF.index], refs[at + RF.kinds])]);
    }
    const [targets, TW, TF] = [run.target, ROW_WIDTH.target, FIELD.target];
    for (let r = token ? targetRows[line] : 0; token && r < targetRows[line + 1]; r++) {
      const at = r * TW;
      spans.push([targets[at + TF.column], targets[at + TF.digits], token(targets[at + TF.code], targets[at + TF.pc])]);
    }
    // The listing's blanks squeezed between the spans, which stand as they are said.
    spans.sort((x, y) => x[0] - y[0]);
    let said = "";
    let at = labelColumn(run.itemDepth[item]);
    for (const [column, digits, named] of spans) {
      said += text.slice(at, column).replace(/ {2,}/g, " ") + named;
      at = column + digits;
    }
    said = (said + text.slice(at).replace(/ {2,}/g, " ")).replace(/^ +/, "");
    if (said.trim()) return said;
    const layout = layoutOf(item, token);
    return layout === null ? bytesOf(item) : `${attributeOf(run, structure, names, item)}: ${layout}`;
  }
  // The name of the attribute whose raw bytes an item is, where no layout here reads them; or null.
  function unreadAttribute(item) {
    if (roles[item] !== ROLE.raw && roles[item] !== ROLE.bytes) return null;
    return layoutOf(item, null) === null ? attributeOf(run, structure, names, item) : null;
  }
  return { layoutOf, lineShown, meaning, unreadAttribute, rawDiffer: new Set() };
}

// The items and tables of spans of lines, and the entries of keyed tables with their keys and labels.
function unitsOf(side) {
  const { run, structure, names } = side;
  // Items at depth d and tables at depth d + 1 within lines first..last, in line order.
  function unitsWithin(d, first, last) {
    const units = [];
    for (let i = run.itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
      if (run.itemDepth[i] === d) units.push({ item: i, line: run.itemLine[i] });
    }
    for (const t of structure.tablesWithin(d + 1, first, last)) units.push({ table: t, line: structure.tableWord(t, "first") });
    return units.sort((a, b) => a.line - b.line);
  }
  // Every item whose lines start within first..last, at any depth.
  function itemsWithin(first, last) {
    const items = [];
    for (let i = run.itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) items.push(i);
    return items;
  }
  const itemsOf = (t) => itemsWithin(structure.tableWord(t, "first"), structure.tableWord(t, "last"));
  // A table's entries as the outline has them: { item (its first), first, last, label, detail }.
  const entriesOf = (t) => structure.entriesOf(t, 0);
  // What matches an entry of a keyed table with its like on the other side: a constant by what it
  // means, an attribute by its name, a member by its name and descriptor as the file holds them.
  function entryKey(kind, e) {
    if (kind === TABLE.pool) return side.keyOf(e.item, null);
    if (kind === TABLE.attributes) {
      const refs = names.refsOn(structure.labelLine(e.item));
      return refs.length ? names.describeExact(refs[0].index) : side.meaning(e.item, null);
    }
    const member = names.member(e.first);
    return member ? `${side.named(member.nameIndex)} ${side.named(member.descriptorIndex)}` : `#${run.itemCounter[e.item]}`;
  }
  // An entry's label in the comparison: a member as Java declares it, after its kind.
  function entryLabel(kind, e) {
    if (kind !== TABLE.fields && kind !== TABLE.methods) return e.label;
    const member = names.member(e.first);
    const exact = member && declaration(side.named(member.nameIndex), side.named(member.descriptorIndex));
    return `${ENTRY_WORDS[kind]} ${exact ?? e.detail ?? e.label}`;
  }
  return { unitsWithin, itemsWithin, itemsOf, entriesOf, entryKey, entryLabel };
}

// The targets of an item, by token, in column order.
function targetsOf(side, item, token) {
  const line = side.structure.labelLine(item);
  const targets = side.run.target;
  const [TW, TF] = [ROW_WIDTH.target, FIELD.target];
  const found = [];
  for (let t = side.targetRows[line]; t < side.targetRows[line + 1]; t++) {
    found.push(token(targets[t * TW + TF.code], targets[t * TW + TF.pc]));
  }
  return found;
}

// A node of the comparison: { label, change, kind, children, steps, and for an entry of a keyed
// table its key }, where steps are its own
// aligned items ({ op, l, r }, -1 for a side without one) and its child nodes ({ node }), in order.
// label is the node's label, or what makes it when it is first read: most are never shown.
function makeNode(label, kind, steps) {
  const children = steps.filter((s) => s.node).map((s) => s.node);
  const change = steps.every((s) => (s.node ? s.node.change === "same" : s.op === "same")) ? "same" : "changed";
  return labelled(label, { kind, change, children, steps });
}

// A node whose label, where it is a function, is made when first read.
class Labelled {
  constructor(label, fields) {
    Object.assign(this, fields);
    this.said = typeof label === "string" ? label : null;
    this.make = label;
  }

  get label() {
    return (this.said ??= this.make());
  }
}
const labelled = (label, node) => new Labelled(label, node);

// A member's or a constant's node, whose change is known before its items are aligned (at the
// first read of its steps or children): most members of a large class are never shown.
class LazyNode extends Labelled {
  constructor(label, kind, change, aligned) {
    super(label, { kind, change });
    this.aligned = aligned;
    this.made = null;
    this.kids = null;
  }

  get steps() {
    return (this.made ??= this.aligned());
  }

  get children() {
    return (this.kids ??= this.steps.filter((s) => s.node).map((s) => s.node));
  }
}
const lazyNode = (label, kind, change, aligned) => new LazyNode(label, kind, change, aligned);

// A node of one side only, every item in it added (or removed).
function wholeNode(label, kind, side, items, op) {
  const steps = items.map((i) => (op === "added" ? { op, l: -1, r: i } : { op, l: i, r: -1 }));
  return labelled(label, { kind, change: op, children: [], steps });
}

// The rows a node shows: its items and its children's, in order.
export function rowsOf(node) {
  if (node.rows) return node.rows;
  const rows = [];
  const walk = (n) => {
    for (const s of n.steps) {
      if (s.node) walk(s.node);
      else rows.push(s);
    }
  };
  walk(node);
  node.rows = rows;
  return rows;
}

function wholeTable(both, side, t, op) {
  const kind = side.structure.tableWord(t, "kind");
  if (!KEYED.has(kind)) return wholeNode(TABLE_NAMES[kind], kind, side, side.itemsOf(t), op);
  const children = side.entriesOf(t).map((e) => entryNode(both, kind, side, e, op));
  return { label: TABLE_NAMES[kind], kind, change: op, children, steps: children.map((node) => ({ node })) };
}

function whole(both, side, unit, op) {
  if (unit.table !== undefined) return { node: wholeTable(both, side, unit.table, op) };
  return op === "added" ? { op, l: -1, r: unit.item } : { op, l: unit.item, r: -1 };
}

// Items at depth d and tables below within two spans of lines, aligned. A count that a table
// follows, and an attribute's length, follow from what they count: they are not changes.
function compareSpan(both, d, lspan, rspan, attribute = false) {
  const { L, R, leftToken, rightToken } = both;
  const lu = L.unitsWithin(d, lspan[0], lspan[1]);
  const ru = R.unitsWithin(d, rspan[0], rspan[1]);
  const follows = (units, k) => (attribute && k === 1) || units[k + 1]?.table !== undefined;
  const key = (side, token) => (u) => (u.table !== undefined ? -1 - side.structure.tableWord(u.table, "kind")
    : side.keyOf(u.item, token));
  const out = [];
  for (const { op, l: i, r: j } of align(lu.map(key(L, leftToken)), ru.map(key(R, rightToken)))) {
    const l = i >= 0 ? lu[i] : null;
    const r = j >= 0 ? ru[j] : null;
    if (op === "same" && l.table !== undefined) out.push({ node: compareTable(both, l.table, r.table) });
    else if (l && r && l.item !== undefined && r.item !== undefined) {
      out.push({ op: op === "changed" && follows(lu, i) && follows(ru, j) ? "same" : op, l: l.item, r: r.item });
      if (op === "changed") noteRaw(both, l.item, r.item);
    }
    else {
      if (l) out.push(whole(both, L, l, "removed"));
      if (r) out.push(whole(both, R, r, "added"));
    }
  }
  return out;
}

function compareTable(both, tl, tr) {
  const { L } = both;
  const kind = L.structure.tableWord(tl, "kind");
  const steps = KEYED.has(kind) ? compareKeyed(both, kind, tl, tr)
    : BY_START.has(kind) ? compareByStart(both, tl, tr) : compareSequence(both, kind, tl, tr);
  return makeNode(TABLE_NAMES[kind], kind, steps);
}

// Entries matched by key, the nth of a key with the nth; in the left's order, each entry only on
// the right after the one it follows there.
// For each key of a, the place in b of its like: the nth of a key with the nth, -1 for none.
function pairedByKey(a, b) {
  const places = new Map();  // a key of b: its place, or its places in order where it has several
  b.forEach((k, j) => {
    const at = places.get(k);
    if (at === undefined) places.set(k, j);
    else if (typeof at === "number") places.set(k, [at, j]);
    else at.push(j);
  });
  const taken = new Map();  // a key of several places: how many a has paired
  return a.map((k) => {
    const at = places.get(k);
    if (at === undefined) return -1;
    if (typeof at === "number") {
      places.set(k, null);
      return at;
    }
    if (at === null) return -1;
    const n = taken.get(k) ?? 0;
    taken.set(k, n + 1);
    return n < at.length ? at[n] : -1;
  });
}

function compareKeyed(both, kind, tl, tr) {
  const { L, R } = both;
  const le = L.entriesOf(tl);
  const re = R.entriesOf(tr);
  const lk = le.map((e) => L.entryKey(kind, e));
  const rk = re.map((e) => R.entryKey(kind, e));
  const partner = pairedByKey(lk, rk);
  const leftOf = new Int32Array(re.length).fill(-1);
  partner.forEach((j, i) => j >= 0 && (leftOf[j] = i));
  const after = new Map();  // the left entry each right-only entry follows (-1: the start)
  let anchor = -1;
  for (let j = 0; j < re.length; j++) {
    if (leftOf[j] >= 0) anchor = leftOf[j];
    else if (after.has(anchor)) after.get(anchor).push(j);
    else after.set(anchor, [j]);
  }
  const d = L.structure.tableWord(tl, "depth");
  const added = (j) => ({ node: Object.assign(entryNode(both, kind, R, re[j], "added"), { key: rk[j] }) });
  const steps = (after.get(-1) ?? []).map(added);
  for (let i = 0; i < le.length; i++) {
    const j = partner[i];
    if (j < 0) steps.push({ node: Object.assign(entryNode(both, kind, L, le[i], "removed"), { key: lk[i] }) });
    else {
      const [l, r] = [le[i], re[j]];
      const label = () => L.entryLabel(kind, l);
      const aligned = () => compareSpan(both, d, [l.first, l.last], [r.first, r.last], kind === TABLE.attributes);
      const node = kind === TABLE.attributes ? makeNode(label, kind, aligned())
        : lazyNode(label, kind, sameItems(both, l, r) ? "same" : "changed", aligned);
      node.renumbered = L.run.itemCounter[le[i].item] !== R.run.itemCounter[re[j].item];
      node.key = lk[i];
      steps.push({ node });
    }
    for (const k of after.get(i) ?? []) steps.push(added(k));
  }
  return steps;
}

// Whether two entries' items mean the same one for one, in order, their targets at the same pcs:
// then their alignment pairs each with each, and they are the same; else they changed.
// Whether two items of members read in step are alike without their keys: of one depth, with a
// label, the same bytes, and references that name the same. Read from the same bytes after the
// same items, the program writes them alike (their pcs too); raw bytes have no label, and their
// indices are read by their keys.
function alike(both, i, j) {
  const { L, R } = both;
  const [a, b] = [L.run, R.run];
  const n = a.itemLength[i];
  if (n !== b.itemLength[j] || a.itemDepth[i] !== b.itemDepth[j]) return false;
  for (let k = 0; k < n; k++) if (a.bytes[a.itemStart[i] + k] !== b.bytes[b.itemStart[j] + k]) return false;
  const [li, ri] = [L.structure.labelLine(i), R.structure.labelLine(j)];
  const label = a.lineStarts[li] + labelColumn(a.itemDepth[i]);
  if (label >= a.lineStarts[li + 1] || [32, 10].includes(a.listing.byteAt(label))) return false;
  const [from, to, other] = [L.refRows[li], L.refRows[li + 1], R.refRows[ri]];
  if (to - from !== R.refRows[ri + 1] - other) return false;
  const [refsL, refsR, RW, RF] = [a.reference, b.reference, ROW_WIDTH.reference, FIELD.reference];
  for (let k = 0; k < to - from; k++) {
    const [x, y] = [(from + k) * RW, (other + k) * RW];
    if (L.describedHash(refsL[x + RF.index], refsL[x + RF.kinds]) !== R.describedHash(refsR[y + RF.index], refsR[y + RF.kinds])) {
      return false;
    }
  }
  return true;
}

// Raw bytes of an unknown layout that differ are noted by their attribute's name.
function sameItems(both, l, r) {
  const { L, R } = both;
  // The items whose lines start within an entry's: one run of items.
  const [i0, j0] = [L.run.itemFrom(l.first), R.run.itemFrom(r.first)];
  const n = L.run.itemFrom(l.last + 1) - i0;
  if (n !== R.run.itemFrom(r.last + 1) - j0) return false;
  let same = true;
  for (let k = 0; k < n; k++) {
    if (alike(both, i0 + k, j0 + k) || L.keyOf(i0 + k, SAME_PC) === R.keyOf(j0 + k, SAME_PC)) continue;
    same = false;
    if (!noteRaw(both, i0 + k, j0 + k)) break;
  }
  return same;
}

// Whether two items are raw bytes of one attribute of unknown layout (noted if so).
function noteRaw(both, i, j) {
  const { L, R } = both;
  const name = L.unreadAttribute(i);
  if (name === null || name !== R.unreadAttribute(j)) return false;
  L.rawDiffer.add(name);
  return true;
}

// Entries aligned by their first items (their start pcs, mapped), then the items of each pair
// one for one: an entry whose pc stands is not changed where only its line moved.
function compareByStart(both, tl, tr) {
  const { L, R, leftToken, rightToken } = both;
  const [le, re] = [L.entriesOf(tl), R.entriesOf(tr)];
  const steps = [];
  const items = (side, e) => side.itemsWithin(e.first, e.last);
  const only = (op, side, e) => items(side, e).forEach((i) => steps.push(op === "added" ? { op, l: -1, r: i } : { op, l: i, r: -1 }));
  for (const { op, l, r } of align(le.map((e) => L.keyOf(e.item, leftToken)), re.map((e) => R.keyOf(e.item, rightToken)))) {
    if (op === "removed") only(op, L, le[l]);
    else if (op === "added") only(op, R, re[r]);
    else {
      const [li, ri] = [items(L, le[l]), items(R, re[r])];
      for (let k = 0; k < Math.max(li.length, ri.length); k++) {
        if (k >= ri.length) steps.push({ op: "removed", l: li[k], r: -1 });
        else if (k >= li.length) steps.push({ op: "added", l: -1, r: ri[k] });
        else steps.push({ op: L.keyOf(li[k], leftToken) === R.keyOf(ri[k], rightToken) ? "same" : "changed", l: li[k], r: ri[k] });
      }
    }
  }
  return steps;
}

function entryNode(both, kind, side, e, op) {
  return wholeNode(() => side.entryLabel(kind, e), kind, side, side.itemsWithin(e.first, e.last), op);
}

// Items aligned in order. A code is aligned with its branches masked; the instructions it pairs
// then map the left's pcs to the right's, and a branch is the same where its targets pair.
function compareSequence(both, kind, tl, tr) {
  const { L, R, pcMap, leftToken, rightToken } = both;
  const li = L.itemsOf(tl);
  const ri = R.itemsOf(tr);
  const code = kind === TABLE.code;
  // A block of instructions added or removed starts where a source line starts, where it can.
  const startsLine = (side, items, t) => (k) => k < items.length && side.run.itemDepth[items[k]] === side.structure.tableWord(t, "depth") &&
    side.startsLine(side.structure.tableWord(t, "first"), side.run.itemCounter[items[k]]);
  const steps = align(li.map((i) => L.keyOf(i, code ? MASKED : leftToken)),
    ri.map((i) => R.keyOf(i, code ? MASKED : rightToken)),
    code ? { startA: startsLine(L, li, tl), startB: startsLine(R, ri, tr) } : {});
  if (code) {
    const d = L.structure.tableWord(tl, "depth");
    const map = new Map();
    for (const { l: i, r: j } of steps) {
      if (i >= 0 && j >= 0 && L.run.itemDepth[li[i]] === d && R.run.itemDepth[ri[j]] === d) {
        map.set(L.run.itemCounter[li[i]], R.run.itemCounter[ri[j]]);
      }
    }
    pcMap.set(L.structure.tableWord(tl, "first"), map);
  }
  // Each step's places become the items they stand for, in the step itself.
  for (const step of steps) {
    step.l = step.l >= 0 ? li[step.l] : -1;
    step.r = step.r >= 0 ? ri[step.r] : -1;
    // Paired as the same with their targets masked, they are the same where their targets are.
    if (code && step.op === "same" && !sameNumbers(targetsOf(L, step.l, leftToken), targetsOf(R, step.r, rightToken))) {
      step.op = "changed";
    }
  }
  return steps;
}

// The comparison of two sides: its nodes, the header first.
function compareSides(L, R) {
  // The instructions matched in each pair of codes: by the left code's first line, left pc to right pc.
  const pcMap = new Map();
  // A target's number: on the right its pc; on the left the right pc of the instruction it pairs
  // with, or past every pc where it pairs with none; masked, one number for all. A pc that starts
  // no instruction is one number on either side (further past), so that two such targets at one pc
  // are the same.
  const NOWHERE = 2 * UNPAIRED;
  const leftToken = (code, pc) => pcMap.get(code)?.get(pc) ??
    (L.startsInstruction(code, pc) ? UNPAIRED + pc : NOWHERE + pc);
  const rightToken = (code, pc) => (R.startsInstruction(code, pc) ? pc : NOWHERE + pc);
  // What every step of the comparison reads: the two sides, and how their codes' pcs pair.
  const both = { L, R, pcMap, leftToken, rightToken };
  const lastLine = (side) => side.run.lineCount - 1;
  // The header: the items before the pool and after it, changed too where the interfaces are.
  const steps = compareSpan(both, 0, [0, lastLine(L)], [0, lastLine(R)]);
  const header = makeNode("header", -1, steps.filter((s) => !s.node));
  const tables = steps.filter((s) => s.node).map((s) => s.node);
  if (tables.some((n) => n.kind === TABLE.interfaces && n.change !== "same")) header.change = "changed";
  return [header, ...tables];
}

// What a keyed table in another order is said to have changed.
const ORDER = { [TABLE.pool]: "the pool's order", [TABLE.fields]: "the fields' order",
  [TABLE.methods]: "the methods' order", [TABLE.attributes]: "the attributes' order" };

const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

// "2 methods changed, 1 added", "methods the same".
function membersSaid(node, word) {
  if (!node) return null;
  const counts = ["changed", "added", "removed"].map((c) => [c, node.children.filter((n) => n.change === c).length])
    .filter(([, n]) => n > 0);
  if (counts.length === 0) return `${word}s the same`;
  return counts.map(([c, n], k) => (k === 0 ? `${plural(n, word)} ${c}` : `${n} ${c}`)).join(", ");
}

function poolSaid(pool) {
  if (!pool) return null;
  const count = (c) => pool.children.filter((n) => n.change === c).length;
  const added = count("added");
  const removed = count("removed");
  const renumbered = pool.children.some((n) => n.renumbered);
  const before = pool.children.length - added;
  const after = pool.children.length - removed;
  if (added === 0 && removed === 0) return renumbered ? "constant pool the same, renumbered" : "constant pool the same";
  const counts = [[added, "added"], [removed, "removed"]].filter(([n]) => n > 0).map(([n, c]) => `${n} ${c}`);
  return `constant pool ${before} → ${after} entries: ${counts.join(", ")}${renumbered ? ", the rest renumbered" : ""}`;
}

// The two files' names as the comparison says them, told apart where they are alike: by their
// paths where those differ, else as the first and the second chosen, with their sizes.
function sideNames(left, right) {
  const base = (run) => run.name.split("/").pop();
  const [l, r] = [left.run, right.run];
  if (base(l) !== base(r) || l.name !== r.name) return [visibleText(l.name), visibleText(r.name)];
  return [[l, "first"], [r, "second"]].map(([run, which]) => `${visibleText(run.name)} (the ${which}, ${run.bytes.length} bytes)`);
}

// Where a run stopped, if it stopped at an error: "the second file, new/A.class, stopped at error
// 15 : … (byte 0x00c7)".
function stopSaid(side, name, which) {
  const run = side.run;
  if (!run.endedInError || !run.reportError) return null;
  const later = laterLayoutMeets(run.end.location) && run.majorVersion > 45
    ? `, a file of a later layout (version ${run.majorVersion})` : "";
  const at = run.end.judged >= 0 ? ` (byte 0x${run.end.judged.toString(16).padStart(4, "0")})` : "";
  return `the ${which} file, ${name}${later}, stopped at ${visibleText(run.reportError[0])}${at}; compared up to there`;
}

// The summary's words for what changed: members, attributes, the pool and the header.
function changesSaid(nodes, sameBytes) {
  const byKind = (kind) => nodes.find((n) => n.kind === kind);
  if (sameBytes) return "the same bytes";
  if (!nodes.some((n) => n.change !== "same")) {
    const moved = nodes.filter((n) => n.children.some((c) => c.renumbered)).map((n) => ORDER[n.kind]);
    return moved.length ? `no change but ${moved.join(" and ")}` : "no change in meaning; the bytes differ";
  }
  const attributes = byKind(TABLE.attributes);
  return [membersSaid(byKind(TABLE.methods), "method"), membersSaid(byKind(TABLE.fields), "field"),
    attributes && attributes.change !== "same" ? membersSaid(attributes, "attribute") : null,
    poolSaid(byKind(TABLE.pool)), `header ${nodes[0].change === "same" ? "the same" : "changed"}`]
    .filter(Boolean).join("; ");
}

// The comparison of two runs shown ({ run, names, structure } each): { nodes, summary, names (the
// two files' as said), left, right }. Where a side stopped comes first, then what changed.
export function compareRuns(left, right) {
  const L = sideOf(left);
  const R = sideOf(right);
  const nodes = compareSides(L, R);
  const sameBytes = left.run.bytes.length === right.run.bytes.length && left.run.bytes.every((b, k) => b === right.run.bytes[k]);
  const names = sideNames(left, right);
  const parts = [L, R].map((side, k) => stopSaid(side, names[k], ["first", "second"][k])).filter(Boolean);
  parts.push(changesSaid(nodes, sameBytes));
  if (L.rawDiffer.size + R.rawDiffer.size > 0) {
    parts.push(`raw bytes of ${[...new Set([...L.rawDiffer, ...R.rawDiffer])].map(visible).join(", ")} differ`);
  }
  const [leftClass, rightClass] = [L.structure.thisClass(), R.structure.thisClass()];
  if (leftClass && rightClass && leftClass !== rightClass) {
    parts.push(`different classes: ${visibleText(leftClass)} and ${visibleText(rightClass)}, compared anyway`);
  }
  return { nodes, summary: parts.join("; "), names, left: L, right: R };
}

// The nodes whose rows the export and the walk of changes take one by one: the header, the pool,
// each member and each attribute of the class, and any other table whole.
export function sections(cmp) {
  const out = [];
  for (const node of cmp.nodes) {
    if ([TABLE.fields, TABLE.methods, TABLE.attributes].includes(node.kind)) out.push(...node.children);
    else out.push(node);
  }
  return out;
}

// The comparison as text: the summary, then each changed section with its differing items, names
// resolved, the left's with "-" and the right's with "+".
export function comparisonText(cmp) {
  const { left: L, right: R } = cmp;
  const said = (side, item) => visibleText(side.meaning(item, null));
  const lines = [`--- ${visibleText(L.run.name)} (${L.run.bytes.length} bytes)`,
    `+++ ${visibleText(R.run.name)} (${R.run.bytes.length} bytes)`, cmp.summary];
  for (const node of sections(cmp)) {
    if (node.change === "same") continue;
    lines.push("", `@@ ${visibleText(node.label)}: ${node.change} @@`);
    for (const row of rowsOf(node)) {
      if (row.op === "same") continue;
      if (row.l >= 0) lines.push(`-${said(L, row.l)}`);
      if (row.r >= 0) lines.push(`+${said(R, row.r)}`);
    }
  }
  return `${lines.join("\n")}\n`;
}
