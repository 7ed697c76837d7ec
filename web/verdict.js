// What a change between two builds of a class means for the code compiled against the old one, by
// the rules of binary compatibility: the class and its members read from the program's records,
// and each difference between them with its verdict and its reason in words.

import { ENTRY_WORDS, TABLE } from "./protocol.js";

// The verdicts, mildest first: a list of changes is as bad as its worst.
export const VERDICTS = ["compatible", "inlined", "source", "breaks"];
export const VERDICT_WORDS = { compatible: "compatible", inlined: "callers keep the old value",
  source: "breaks compiling callers only", breaks: "breaks callers" };
export const worst = (verdicts) => VERDICTS[Math.max(0, ...verdicts.map((v) => VERDICTS.indexOf(v)))];

// The access flags the rules read.
export const ACC = { public: 0x0001, private: 0x0002, protected: 0x0004, static: 0x0008, final: 0x0010,
  interface: 0x0200, abstract: 0x0400, synthetic: 0x1000 };
const has = (flags, flag) => (flags & ACC[flag]) !== 0;

// Access from widest to narrowest; package-private where none of the three is set.
const ACCESS = ["public", "protected", "package-private", "private"];
const accessOf = (flags) => ["public", "protected", "private"].find((a) => has(flags, a)) ?? "package-private";
const narrower = (before, after) => ACCESS.indexOf(accessOf(after)) > ACCESS.indexOf(accessOf(before));

// Exceptions no caller must catch or declare: throws clauses of these never break compiling.
const UNCHECKED = new Set(["java/lang/RuntimeException", "java/lang/Error", "java/lang/IllegalArgumentException",
  "java/lang/IllegalStateException", "java/lang/NullPointerException", "java/lang/UnsupportedOperationException",
  "java/lang/IndexOutOfBoundsException", "java/lang/ArrayIndexOutOfBoundsException", "java/lang/ClassCastException",
  "java/lang/ArithmeticException", "java/lang/NumberFormatException", "java/lang/SecurityException",
  "java/util/NoSuchElementException", "java/util/ConcurrentModificationException", "java/io/UncheckedIOException"]);

// Attributes that only debuggers read.
export const DEBUG_ATTRIBUTES = new Set(["LineNumberTable", "LocalVariableTable", "LocalVariableTypeTable", "SourceFile"]);

const u2 = (bytes, at) => (bytes[at] << 8) | bytes[at + 1];

// A member's attributes by name: { name, item, end } for each entry of its attribute table.
function attributesOf(run, structure, entry) {
  const [table] = structure.tablesWithin(structure.tableWord(entry.table, "depth") + 1, entry.first, entry.last)
    .filter((t) => structure.tableWord(t, "kind") === TABLE.attributes);
  if (table === undefined) return [];
  return structure.entriesOf(table, 0).map((a) => ({ name: structure.firstNamed(a.item), item: a.item }));
}

// The classes an Exceptions attribute names (its layout: name, length, count, then Class indices),
// read from the class file's bytes at the attribute's offset.
function thrown(run, names, item) {
  const at = run.itemStart[item];
  const bytes = run.bytes;
  if (at + 8 > bytes.length) return [];
  const count = u2(bytes, at + 6);
  const out = [];
  for (let k = 0; k < count && at + 10 + 2 * k <= bytes.length; k++) out.push(names.describe(u2(bytes, at + 8 + 2 * k)) ?? "?");
  return out.sort();
}

// One member of a field or method table, as the rules read it.
function memberOf(run, names, structure, kind, table, e) {
  const m = names.member(e.first);
  const label = `${ENTRY_WORDS[kind]} ${m ? m.decoded ?? m.label : e.label}`;
  const attributes = attributesOf(run, structure, { table, first: e.first, last: e.last });
  const named = (name) => attributes.find((a) => a.name === name);
  const constant = named("ConstantValue");
  const exceptions = named("Exceptions");
  const flags = m ? m.flags : u2(run.bytes, run.itemStart[e.item]);
  return { kind: ENTRY_WORDS[kind], label, name: m?.name ?? null, descriptor: m?.descriptor ?? null, flags,
    constant: constant ? structure.firstNamed(constant.item + 2) : null,
    exceptions: exceptions ? thrown(run, names, exceptions.item) : [],
    synthetic: has(flags, "synthetic") || Boolean(named("Synthetic")) };
}

// The class as the rules read it: { name, flags, superName, interfaces, members (by label) }, from
// a run shown; null where the run holds no class header.
export function classModel(run, names, structure) {
  const header = {};
  for (let i = 0; i < run.itemLine.length; i++) {
    if (run.itemDepth[i] !== 0) continue;
    const label = structure.itemLabel(i);
    for (const word of ["access_flags", "this_class", "super_class"]) {
      if (label.startsWith(word) && !(word in header)) header[word] = i;
    }
  }
  if (header.this_class === undefined) return null;
  const tables = structure.tablesWithin(1, 0, run.lineCount - 1);
  const ofKind = (kind) => tables.filter((t) => structure.tableWord(t, "kind") === kind);
  const members = new Map();
  for (const kind of [TABLE.fields, TABLE.methods]) {
    for (const t of ofKind(kind)) {
      for (const e of structure.entriesOf(t, 0)) {
        const m = memberOf(run, names, structure, kind, t, e);
        if (!members.has(m.label)) members.set(m.label, m);
      }
    }
  }
  const interfaces = ofKind(TABLE.interfaces).flatMap((t) => structure.entriesOf(t, 0)
    .map((e) => structure.firstNamed(e.item))).filter(Boolean).sort();
  return { name: structure.firstNamed(header.this_class), flags: u2(run.bytes, run.itemStart[header.access_flags]),
    superName: header.super_class === undefined ? null : structure.firstNamed(header.super_class), interfaces, members,
    complete: run.endedInError !== true };
}

// ---- The rules ---------------------------------------------------------------------------------

// A member as a reason names it: "public method `int f(int)`".
const said = (m) => `${accessOf(m.flags)} ${m.kind} \`${m.label.slice(m.kind.length + 1)}\``;
// Whether code outside the class's package can reach a member: a public class's public or
// protected member.
const visible = (cls, m) => has(cls.flags, "public") && (has(m.flags, "public") || has(m.flags, "protected"));

// The rules for a member on both sides: [verdict, reason(l, r, classes) or null], one row a rule.
const MEMBER_RULES = [
  ["breaks", (l, r) => (narrower(l.flags, r.flags) ? `${said(l)} made ${accessOf(r.flags)}` : null)],
  ["breaks", (l, r) => (has(l.flags, "static") !== has(r.flags, "static")
    ? `${said(l)} made ${has(r.flags, "static") ? "static" : "an instance " + l.kind}` : null)],
  ["breaks", (l, r, c) => (!has(l.flags, "final") && has(r.flags, "final") && !(l.kind === "method" && has(c.r.flags, "final"))
    ? `${said(l)} made final` : null)],
  ["breaks", (l, r) => (!has(l.flags, "abstract") && has(r.flags, "abstract") ? `${said(l)} made abstract` : null)],
  ["source", (l, r) => {
    const added = r.exceptions.filter((x) => !l.exceptions.includes(x) && !UNCHECKED.has(x));
    return added.length ? `${said(l)} throws ${added.join(", ")} as well` : null;
  }],
  ["inlined", (l, r) => (has(l.flags, "static") && has(l.flags, "final") && l.constant !== null && l.constant !== r.constant
    ? `${said(l)}: its constant ${l.constant} became ${r.constant ?? "no constant"}, which compiled callers keep` : null)],
];

// The rules for the class itself on both sides.
const CLASS_RULES = [
  ["breaks", (l, r) => (narrower(l.flags, r.flags) ? `class ${l.name} made ${accessOf(r.flags)}` : null)],
  ["breaks", (l, r) => (has(l.flags, "interface") !== has(r.flags, "interface")
    ? `${l.name} turned from ${has(l.flags, "interface") ? "an interface into a class" : "a class into an interface"}` : null)],
  ["breaks", (l, r) => (!has(l.flags, "final") && has(r.flags, "final") ? `class ${l.name} made final` : null)],
  ["breaks", (l, r) => (!has(l.flags, "abstract") && has(r.flags, "abstract") && !has(r.flags, "interface")
    ? `class ${l.name} made abstract` : null)],
  ["breaks", (l, r) => (l.superName !== r.superName ? `superclass ${l.superName} replaced by ${r.superName}` : null)],
  ["breaks", (l, r) => {
    const dropped = l.interfaces.filter((i) => !r.interfaces.includes(i));
    return dropped.length ? `interface ${dropped.join(", ")} dropped` : null;
  }],
];

// Members present on one side only: a visible one removed breaks callers, anything added is
// compatible, and a removed name that comes back with another descriptor is said as that.
function oneSided(cls, removed, added) {
  const changes = [];
  const addedByName = new Map();
  for (const m of added) addedByName.set(`${m.kind} ${m.name}`, [...(addedByName.get(`${m.kind} ${m.name}`) ?? []), m]);
  for (const m of removed) {
    const again = addedByName.get(`${m.kind} ${m.name}`);
    const visibleNow = visible(cls.l, m);
    if (again?.length === 1 && removed.filter((o) => o.kind === m.kind && o.name === m.name).length === 1) {
      const [n] = again;
      changes.push({ path: m.label, also: n.label, change: "descriptor", member: m,
        verdict: visibleNow ? "breaks" : "compatible",
        reason: `${said(m)}: its descriptor ${m.descriptor} became ${n.descriptor} (\`${n.label.slice(n.kind.length + 1)}\`)` });
      added.splice(added.indexOf(n), 1);
    } else {
      changes.push({ path: m.label, change: "removed", member: m, verdict: visibleNow ? "breaks" : "compatible",
        reason: `${said(m)} removed` });
    }
  }
  for (const m of added) changes.push({ path: m.label, change: "added", member: m, verdict: "compatible", reason: `${said(m)} added` });
  return changes;
}

// Every change between two class models that a rule judges: [{ path, change, verdict, reason,
// member }], path "" for the class itself; members changed only in their code are left to the
// comparison (they are compatible).
export function judge(l, r) {
  const cls = { l, r };
  const changes = [];
  for (const [verdict, rule] of CLASS_RULES) {
    const reason = rule(l, r);
    if (reason) changes.push({ path: "", change: "class", verdict: has(l.flags, "public") ? verdict : "compatible", reason });
  }
  const removed = [...l.members.values()].filter((m) => !r.members.has(m.label));
  const added = [...r.members.values()].filter((m) => !l.members.has(m.label));
  for (const m of l.members.values()) {
    const n = r.members.get(m.label);
    if (!n) continue;
    for (const [verdict, rule] of MEMBER_RULES) {
      const reason = rule(m, n, cls);
      if (reason) changes.push({ path: m.label, change: "changed", member: m, verdict: visible(l, m) ? verdict : "compatible", reason });
    }
  }
  return [...changes, ...oneSided(cls, removed, added)];
}

// The verdict of a class that is on one side only.
export function judgeAlone(model, op) {
  if (!model) return [];
  const visibleClass = has(model.flags, "public");
  const verdict = op === "removed" && visibleClass ? "breaks" : "compatible";
  return [{ path: "", change: op, verdict, reason: `${accessOf(model.flags)} class ${model.name} ${op}` }];
}
