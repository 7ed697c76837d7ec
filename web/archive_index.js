// What a search of every class of an archive needs from one run, kept once the run is let go:
// its texts, its class's name, its members and the references to classes, fields and methods with
// the lines that use them; and the queries over those records.

import { FIELD, ROW_WIDTH, TABLE, TAG, TAGS, holdsText } from "./protocol.js";
import { classOfPath } from "./entries.js";
import { lowerBound } from "./run.js";

const NAMED = new Set([TAG.class, TAG.fieldref, TAG.methodref, TAG.interfaceMethodref]);
const KINDS = ["field", "method"];

// A record holds a class in two values, as thousands of them are kept at once and each object
// costs the engine more than the little it holds: text, every string of the class joined, and
// words, one array of every number. The strings are pieces of text, in order: the texts, then
// what each reference names, then each member's name, descriptor and declaration. words holds
// the counts of texts, references, members and users, then where each piece starts (and where
// the last ends), each text's line, each reference's tag and line, where each reference's users
// start (and where the last's end), the users' lines, and each member's first line, last line,
// kind and access flags, in the order of their lines. layout(words) says where each part starts.
const HEAD = 4;
const MEMBER_WORDS = 4;
function layout(words) {
  const [texts, refs, members, users] = words;
  const starts = HEAD;
  const textLines = starts + texts + refs + 3 * members + 1;
  const refRows = textLines + texts;
  const refUsers = refRows + 2 * refs;
  const userLines = refUsers + refs + 1;
  const memberRows = userLines + users;
  return { texts, refs, members, starts, textLines, refRows, refUsers, users: userLines, memberRows,
    length: memberRows + MEMBER_WORDS * members };
}

// The record of one class entry from its run shown ({ run, names, structure }): { entry, className,
// stopped (the report's error line, or null), size (about how many bytes it holds), text, words },
// every line a listing line.
export function indexRun({ run, names, structure }, entry) {
  const texts = [];
  const refs = [];
  const isInstruction = instructionLines(run);
  const rows = run.constant ?? new Uint32Array(0);
  const width = ROW_WIDTH.constant;
  for (let at = 0; at < rows.length; at += width) {
    const index = rows[at + FIELD.constant.index];
    const tag = rows[at + FIELD.constant.tag];
    const line = rows[at + FIELD.constant.line];
    if (holdsText(tag)) texts.push({ text: names.textOf(index) ?? "", line });
    else if (NAMED.has(tag)) {
      refs.push({ tag, said: nameOf(names, index), line, users: names.usedBy(index).filter(isInstruction) });
    }
  }
  const members = [];
  for (let t = 0; t < run.tableCount; t++) {
    const kind = run.tableWord(t, "kind");
    if ((kind !== TABLE.fields && kind !== TABLE.methods) || run.tableWord(t, "depth") !== 1) continue;
    for (const node of structure.entriesOf(t, 0)) {
      const member = names.member(node.first);
      members.push({ name: member?.name ?? node.label, descriptor: member?.descriptor ?? "",
        said: member?.decoded ?? node.label, first: node.first, last: node.last, kind: kind === TABLE.fields ? 0 : 1,
        flags: member?.flags ?? 0 });
    }
  }
  members.sort((a, b) => a.first - b.first);
  const pieces = [...texts.map((t) => t.text), ...refs.map((r) => r.said), ...members.flatMap((m) => [m.name, m.descriptor, m.said])];
  const text = pieces.join("");
  const head = [texts.length, refs.length, members.length, refs.reduce((n, r) => n + r.users.length, 0)];
  const words = new Uint32Array(layout(head).length);
  words.set(head);
  const at = layout(words);
  let start = 0;
  pieces.forEach((piece, k) => {
    words[at.starts + k] = start;
    start += piece.length;
  });
  words[at.starts + pieces.length] = start;
  texts.forEach((t, k) => { words[at.textLines + k] = t.line; });
  let user = 0;
  refs.forEach((r, k) => {
    words.set([r.tag, r.line], at.refRows + 2 * k);
    words[at.refUsers + k] = user;
    words.set(r.users, at.users + user);
    user += r.users.length;
  });
  words[at.refUsers + refs.length] = user;
  members.forEach((m, k) => words.set([m.first, m.last, m.kind, m.flags], at.memberRows + MEMBER_WORDS * k));
  const className = structure.thisClass();
  const stopped = run.endedInError ? run.reportError?.[0] ?? "an error" : null;
  return { size: sizeOf(text, words, className, stopped), entry, className, stopped, text, words };
}

// What a Class or member reference names, as the class file writes it, unquoted:
// "java/lang/Object.<init>:()V", "[Ljava/lang/String;"; "?" for a part not listed.
function nameOf(names, index) {
  const e = names.entry(index);
  const text = (ref) => (ref ? names.textOf(ref.index) : null) ?? "?";
  const classOf = (ref) => text(ref ? names.entry(ref.index)?.refs[0] : null);
  if (e.tag === TAG.class) return text(e.refs[0]);
  const type = e.refs[1] ? names.entry(e.refs[1].index) : null;
  return `${classOf(e.refs[0])}.${text(type?.refs[0])}:${text(type?.refs[1])}`;
}

// Whether a line is an instruction's, one at its code's depth: a use is an instruction's, not a
// constant's, a throws clause's or an exception handler's.
function instructionLines(run) {
  // The code tables in line order, each with the one it lies in (a Code attribute of a Code
  // attribute), or -1.
  const codes = [];
  for (const t of run.tablesByLine) {
    if (run.tableWord(t, "kind") !== TABLE.code) continue;
    const code = { first: run.tableWord(t, "first"), last: run.tableWord(t, "last"), depth: run.tableWord(t, "depth"), outer: codes.length - 1 };
    while (code.outer >= 0 && codes[code.outer].last < code.first) code.outer = codes[code.outer].outer;
    codes.push(code);
  }
  return (line) => {
    const item = run.itemOfLine(line);
    if (item < 0 || run.itemLine[item] !== line) return false;
    for (let k = lowerBound(codes.length, (c) => codes[c].first <= line) - 1; k >= 0; k = codes[k].outer) {
      if (line <= codes[k].last && run.itemDepth[item] === codes[k].depth) return true;
    }
    return false;
  };
}

// About how many bytes a record holds: its strings at a byte a character (two where wider), its
// words, and its object, string and array at the size an engine gives them.
const OBJECT = 64;
function sizeOf(text, words, className, stopped) {
  const chars = (s) => (s === null ? 0 : (/[^\0-\xff]/.test(s) ? 2 : 1) * s.length);
  return 5 * OBJECT + chars(text) + words.byteLength + chars(className) + chars(stopped);
}

// The kth piece of a record's text.
const piece = (record, at, k) => record.text.slice(record.words[at.starts + k], record.words[at.starts + k + 1]);

// A record's kth member: { name, descriptor, said, first, last, kind }.
function memberAt(record, at, k) {
  const first = at.texts + at.refs + 3 * k;
  const row = at.memberRows + MEMBER_WORDS * k;
  return { name: piece(record, at, first), descriptor: piece(record, at, first + 1), said: piece(record, at, first + 2),
    first: record.words[row], last: record.words[row + 1], kind: KINDS[record.words[row + 2]], flags: record.words[row + 3] };
}

// A record's members, in the order of their lines.
export function membersOf(record) {
  const at = layout(record.words);
  return Array.from({ length: at.members }, (_, k) => memberAt(record, at, k));
}

// A record's texts ({ text, line }) and references ({ kind, name, line, users: the lines of the
// instructions that use it }), in the order of the pool.
export function partsOf(record) {
  const at = layout(record.words);
  const { words } = record;
  const texts = Array.from({ length: at.texts }, (_, k) => ({ text: piece(record, at, k), line: words[at.textLines + k] }));
  const refs = Array.from({ length: at.refs }, (_, r) => ({ kind: TAGS[words[at.refRows + 2 * r]],
    name: piece(record, at, at.texts + r), line: words[at.refRows + 2 * r + 1],
    users: Array.from(words.subarray(at.users + words[at.refUsers + r], at.users + words[at.refUsers + r + 1])) }));
  return { texts, refs };
}

// The number of the member whose lines hold line, or -1.
function memberIndex(record, at, line) {
  const { words } = record;
  const k = lowerBound(at.members, (m) => words[at.memberRows + MEMBER_WORDS * m] <= line) - 1;
  return k >= 0 && line <= words[at.memberRows + MEMBER_WORDS * k + 1] ? k : -1;
}

const dotted = (name) => name.replaceAll("/", ".");

// A query made once for every record it is asked of: ask(record) gives the rows that answer it
// (ask(record, false) their count), each { line, member (its said), what }, in line order. For
// "uses:X" every instruction that uses a reference to X; else every text that holds the query,
// the class if its name holds it, and every member whose name or name and descriptor holds it
// (in any letter case). "in:PACKAGE" before any query keeps it to that package's classes.
// The switches: regex (also "re:" before the query) takes it as a regular expression, word finds it
// only between characters that can't stand in a name, matchCase in its own letter case; each
// holds for texts and names, not for uses:. A query that is no regular expression answers none,
// and ask.error says why.
export function makeQuery(query, switches = {}) {
  const scope = /^(in|is):\s*(\S+)\s*(.*)$/i.exec(query.trim());
  if (!scope) return answer(query, switches);
  const inner = scope[3] ? makeQuery(scope[3], switches) : null;
  return scope[1].toLowerCase() === "in" ? within(dotted(scope[2]).replace(/\.+$/, ""), inner) : flagged(scope[2], inner);
}

// The access flags an is: query names, as the class file writes them.
const FLAGS = { public: 0x1, private: 0x2, protected: 0x4, static: 0x8, final: 0x10, synchronized: 0x20,
  volatile: 0x40, transient: 0x80, native: 0x100, abstract: 0x400 };

// A query kept to the results of members that have an access flag ("is:static uses:…"), a
// member's own or the one whose code holds the line; a flag alone gives its members.
function flagged(name, inner) {
  const flag = FLAGS[name.toLowerCase()];
  const ask = (record, keep = true) => {
    if (!flag) return keep ? [] : 0;
    const rows = inner ? inner(record).filter((row) => row.flags !== null && row.flags & flag)
      : membersOf(record).filter((m) => m.flags & flag).map((m) => ({ line: m.first, member: null, what: `${m.kind} ${m.said}`, flags: m.flags }));
    return keep ? rows : rows.length;
  };
  ask.error = flag ? inner?.error ?? "" : `no access flag is named ${JSON.stringify(name)} (${Object.keys(FLAGS).join(", ")})`;
  return ask;
}

// A query kept to the classes of a package and the packages within it ("in:java.util uses:…"); a
// package alone gives its classes. A class that stopped before its name is placed by its path.
function within(wanted, inner) {
  const ask = (record, keep = true) => {
    const name = dotted(record.className ?? (record.entry ? classOfPath(record.entry.name) : ""));
    if (!name.startsWith(`${wanted}.`)) return keep ? [] : 0;
    if (inner) return inner(record, keep);
    return keep ? [{ line: 0, member: null, what: `class ${name}`, flags: null }] : 1;
  };
  ask.error = inner?.error ?? "";
  return ask;
}

function answer(query, { regex = false, word = false, matchCase = false }) {
  const uses = /^uses:\s*(.+)$/i.exec(query.trim());
  const re = /^re:\s*(.+)$/i.exec(query.trim());
  const wanted = uses ? usesName(uses[1].trim()) : query.trim().toLowerCase();
  let test = null;
  let error = "";
  if (!uses && (re || regex || word || matchCase)) {
    try {
      test = matcher(re ? re[1] : query.trim(), { regex: Boolean(re) || regex, word, matchCase });
    } catch (thrown) {
      error = `that is no regular expression: ${thrown.message}`;
    }
  }
  const ask = (record, keep = true) => {
    const rows = [];
    let count = 0;
    const at = layout(record.words);
    // A row: its member named where the line is in one's code, its member's flags for is:.
    const add = (line, what, own = -1) => {
      count++;
      if (!keep) return;
      const k = own >= 0 ? own : memberIndex(record, at, line);
      const member = k < 0 ? null : memberAt(record, at, k);
      rows.push({ line, member: own >= 0 || !member ? null : member.said, what: what(), flags: member ? member.flags : null });
    };
    if (error) return keep ? rows : 0;
    if (uses) usesOf(record, at, wanted, add);
    else if (test) matching(record, at, test, add);
    else if (wanted) holding(record, at, wanted, add);
    return keep ? rows.sort((a, b) => a.line - b.line) : count;
  };
  ask.error = error;
  return ask;
}

// A test of a string for a query with switches: a regular expression (the query's own, or the
// query's text escaped), between non-name characters for word, in any case unless matchCase.
function matcher(query, { regex, word, matchCase }) {
  const source = regex ? query : query.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
  const bounded = word ? `(?<![\\p{L}\\p{N}_$])(?:${source})(?![\\p{L}\\p{N}_$])` : source;
  const re = new RegExp(bounded, matchCase ? "u" : "iu");
  return (text) => re.test(text);
}

// The rows of a query with switches, each string tested whole: the class, its members, its texts.
function matching(record, at, test, add) {
  const { words } = record;
  if (record.className && test(dotted(record.className))) add(0, () => `class ${dotted(record.className)}`);
  for (let k = 0; k < at.members; k++) {
    const m = memberAt(record, at, k);
    if (test(m.name) || test(`${m.name} ${m.descriptor}`) || test(`${m.name}${m.descriptor}`)) {
      add(m.first, () => `${m.kind} ${m.said}`, k);
    }
  }
  for (let k = 0; k < at.texts; k++) {
    const text = piece(record, at, k);
    if (test(text)) add(words[at.textLines + k], () => `text "${text}"`);
  }
}

const PRIMITIVES = { boolean: "Z", byte: "B", char: "C", short: "S", int: "I", long: "J", float: "F", double: "D" };

// What a uses: query names, dotted, as the references are read: javap's quotes ("<init>",
// "[Ljava/lang/String;") dropped, and an array written as in the source (java.lang.String[][],
// int[]) as its class file names it ([[Ljava.lang.String;, [I).
function usesName(asked) {
  const name = dotted(asked.replaceAll('"', ""));
  const array = /^([^[\]]+)((?:\[\])+)(.*)$/.exec(name);
  if (!array) return name;
  const [, element, brackets, rest] = array;
  return `${"[".repeat(brackets.length / 2)}${PRIMITIVES[element] ?? `L${element};`}${rest}`;
}

// The callers of a method, one level: each member of the records whose instructions use a
// reference to owner.name:descriptor (owner with slashes), { record, member, lines }, in the
// records' order; the callers' callers are asked of them in turn.
export function callersOf(records, owner, name, descriptor) {
  const ask = makeQuery(`uses:${owner}.${name}:${descriptor}`);
  const callers = [];
  for (const record of records) {
    const rows = ask(record);
    if (rows.length === 0) continue;
    for (const member of membersOf(record)) {
      const lines = rows.filter((row) => row.line >= member.first && row.line <= member.last).map((row) => row.line);
      if (lines.length) callers.push({ record, member, lines });
    }
  }
  return callers;
}

// What the results of a query come to, as the page says it: how many in how many classes, how many
// are shown, and whether the index is still at work or was cancelled before it was whole.
export function countSaid({ count, entries, shown, done, cancelled, indexed, classes }) {
  const of = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  const scope = done ? "" : cancelled ? `${indexed} of ${classes} classes indexed before the index was cancelled`
    : `${indexed} of ${classes} classes indexed so far`;
  if (count === 0) return done ? "No class holds it." : `No class holds it among the ${scope}.`;
  return `${of(count, "result", "results")} in ${of(entries, "class", "classes")}` +
    (count > shown ? `; the first ${shown} shown` : "") + (done ? "" : `, among the ${scope}`);
}

const [DOT, SLASH] = [46, 47];
// Whether text's character at k is a dot, read dotted: a slash is one.
const dotAt = (text, k) => text.charCodeAt(k) === DOT || text.charCodeAt(k) === SLASH;

// Whether text from from on reads as wanted, read dotted.
function readsAs(text, from, wanted) {
  for (let i = 0; i < wanted.length; i++) {
    const c = text.charCodeAt(from + i);
    if ((c === SLASH ? DOT : c) !== wanted.charCodeAt(i)) return false;
  }
  return true;
}

// The rows of a uses: query. A reference names what it names: a class ("java.lang.String" or with
// slashes, or a package), a member of one ("java/lang/String.length"), with its descriptor or not,
// or a member's name alone. The references' pieces are read dotted, where they stand.
function usesOf(record, at, wanted, add) {
  const { text, words } = record;
  const n = wanted.length;
  const equals = (from, to) => to - from === n && readsAs(text, from, wanted);
  for (let r = 0; r < at.refs; r++) {
    const from = words[at.starts + at.texts + r];
    const to = words[at.starts + at.texts + r + 1];
    const tag = words[at.refRows + 2 * r];
    let named = equals(from, to) ||
      (to - from > n && readsAs(text, from, wanted) && (dotAt(text, from + n) || text[from + n] === ":"));
    if (!named && tag !== TAG.class) {
      // A member's name runs from after the class's last dot to its descriptor's colon.
      let colon = text.indexOf(":", from);
      if (colon < 0 || colon > to) colon = to;
      let dot = colon - 1;
      while (dot >= from && !dotAt(text, dot)) dot--;
      named = equals(dot + 1, colon) || equals(dot + 1, to);
    }
    if (!named) continue;
    for (let u = words[at.refUsers + r]; u < words[at.refUsers + r + 1]; u++) {
      add(words[at.users + u], () => `uses ${TAGS[tag]} ${piece(record, at, at.texts + r)}`);
    }
  }
}

// The rows of a query for a text, lower-cased: the class, its members, its texts. The texts are
// searched in one string, each text found once; where lower-casing changes their length (İ is
// two units lower-cased) each text is searched alone.
function holding(record, at, wanted, add) {
  const { words } = record;
  if (record.className && dotted(record.className).toLowerCase().includes(wanted)) {
    add(0, () => `class ${dotted(record.className)}`);
  }
  for (let k = 0; k < at.members; k++) {
    const m = memberAt(record, at, k);
    if (m.name.toLowerCase().includes(wanted) || `${m.name} ${m.descriptor}`.toLowerCase().includes(wanted) ||
        `${m.name}${m.descriptor}`.toLowerCase().includes(wanted)) add(m.first, () => `${m.kind} ${m.said}`, k);
  }
  const texts = record.text.slice(0, words[at.starts + at.texts]);
  const lower = texts.toLowerCase();
  if (lower.length !== texts.length) {
    for (let k = 0; k < at.texts; k++) {
      const text = piece(record, at, k);
      if (text.toLowerCase().includes(wanted)) add(words[at.textLines + k], () => `text "${text}"`);
    }
    return;
  }
  for (let from = lower.indexOf(wanted); from >= 0;) {
    // The text the find starts in, which holds it unless it runs on into the next.
    const k = lowerBound(at.texts, (t) => words[at.starts + t + 1] <= from);
    const end = words[at.starts + k + 1];
    if (from + wanted.length <= end) {
      const text = piece(record, at, k);
      add(words[at.textLines + k], () => `text "${text}"`);
    }
    from = lower.indexOf(wanted, end);
  }
}
