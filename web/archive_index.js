// What a search of every class of an archive needs from one run, kept once the run is let go:
// its texts, its class's name, its members and the references to classes, fields and methods with
// the lines that use them; and the queries over those records.

import { FIELD, ROW_WIDTH, TABLE, TAG, TAGS, holdsText } from "./protocol.js";
import { lowerBound } from "./run.js";

const NAMED = new Set([TAG.class, TAG.fieldref, TAG.methodref, TAG.interfaceMethodref]);

// The record of one class entry from its run shown ({ run, names, S }): { entry, className,
// stopped (the report's error line, or null), texts, members, refs, size (about how many bytes it
// holds) }, every line a listing line.
export function indexRun({ run, names, S }, entry) {
  const texts = [];
  const refs = [];
  const rows = run.constant ?? new Uint32Array(0);
  const width = ROW_WIDTH.constant;
  for (let at = 0; at < rows.length; at += width) {
    const index = rows[at + FIELD.constant.index];
    const tag = rows[at + FIELD.constant.tag];
    const line = rows[at + FIELD.constant.line];
    if (holdsText(tag)) texts.push({ text: names.textOf(index) ?? "", line });
    else if (NAMED.has(tag)) {
      const said = names.describe(index) ?? "";
      refs.push({ kind: TAGS[tag], said, line, users: Uint32Array.from(names.usedBy(index)), ...namesOf(tag, dotted(said)) });
    }
  }
  const members = [];
  for (let t = 0; t < run.tableCount; t++) {
    const kind = run.tableWord(t, "kind");
    if ((kind !== TABLE.fields && kind !== TABLE.methods) || run.tableWord(t, "depth") !== 1) continue;
    for (const node of S.entriesOf(t, 0)) {
      const member = names.member(node.first);
      const [name, descriptor] = member ? member.label.split(" ") : [node.label, ""];
      members.push({ name, descriptor, said: member?.decoded ?? node.label, first: node.first, last: node.last,
        kind: kind === TABLE.fields ? "field" : "method" });
    }
  }
  members.sort((a, b) => a.first - b.first);
  return { size: sizeOf(texts, members, refs), entry, className: S.thisClass(), stopped: run.endedInError ? run.reportError?.[0] ?? "an error" : null,
    texts, members, refs };
}

// About how many bytes a record holds: its strings at a byte a character (two where wider), and
// each object and line at the size an engine gives them.
const OBJECT = 64;
function sizeOf(texts, members, refs) {
  const chars = (text) => (/[^\0-\xff]/.test(text) ? 2 : 1) * text.length;
  let size = OBJECT;
  for (const t of texts) size += OBJECT + chars(t.text);
  for (const m of members) size += OBJECT + chars(m.name) + chars(m.descriptor) + chars(m.said);
  for (const r of refs) size += 3 * OBJECT + chars(r.said) + chars(r.dotted) + 4 * r.users.length;
  return size;
}

// The member whose lines hold line, or null.
export function memberOf(record, line) {
  const k = lowerBound(record.members.length, (m) => record.members[m].first <= line) - 1;
  return k >= 0 && line <= record.members[k].last ? record.members[k] : null;
}

const dotted = (name) => name.replaceAll("/", ".");

// What a uses: query may name a reference by: its name dotted ("java.lang.String",
// "java.io.PrintStream.println:(Ljava.lang.String;)V"), and for a member's its name alone and its
// name with its descriptor.
function namesOf(tag, said) {
  if (tag === TAG.class) return { dotted: said, member: null, typed: null };
  const colon = said.indexOf(":");
  const name = colon < 0 ? said : said.slice(0, colon);
  const member = name.slice(name.lastIndexOf(".") + 1);
  return { dotted: said, member, typed: `${member}${said.slice(name.length)}` };
}

// A query made once for every record it is asked of: ask(record) gives the rows that answer it
// (ask(record, false) their count),
// each { line, member (its said), what }. For "uses:X" every line that uses a reference to X;
// else every text that holds the query, the class if its name holds it, and every member whose
// name or name and descriptor holds it (in any letter case).
export function makeQuery(query) {
  const uses = /^uses:\s*(.+)$/i.exec(query.trim());
  const wanted = uses ? dotted(uses[1].trim()) : query.trim().toLowerCase();
  // A reference names what a uses: query names: a class ("java.lang.String" or with slashes,
  // or a package), a member of one ("java/lang/String.length"), with its descriptor or not, or a
  // member's name alone.
  const [dot, colon] = [`${wanted}.`, `${wanted}:`];
  const refNames = (ref) => ref.dotted === wanted || ref.dotted.startsWith(dot) || ref.dotted.startsWith(colon) ||
    ref.member === wanted || ref.typed === wanted;
  // With keep false, the rows are only counted: what each says is not made.
  return (record, keep = true) => {
    const rows = [];
    let count = 0;
    const add = (line, what, inside = true) => {
      count++;
      if (keep) rows.push({ line, member: inside ? memberOf(record, line)?.said ?? null : null, what: what() });
    };
    if (uses) {
      for (const ref of record.refs) {
        // A class naming itself (its this_class) does not use itself.
        if (!refNames(ref) || (ref.kind === TAGS[TAG.class] && ref.said === record.className)) continue;
        const lines = ref.users.filter((line) => memberOf(record, line));
        if (lines.length === 0) add(ref.line, () => `${ref.kind} ${ref.said}`);
        for (const line of lines) add(line, () => `uses ${ref.kind} ${ref.said}`);
      }
      return keep ? rows : count;
    }
    if (!wanted) return keep ? rows : count;
    if (record.className && dotted(record.className).toLowerCase().includes(wanted)) add(0, () => `class ${dotted(record.className)}`);
    for (const m of record.members) {
      if (m.name.toLowerCase().includes(wanted) || `${m.name} ${m.descriptor}`.toLowerCase().includes(wanted) ||
          `${m.name}${m.descriptor}`.toLowerCase().includes(wanted)) add(m.first, () => `${m.kind} ${m.said}`, false);
    }
    for (const t of record.texts) if (t.text.toLowerCase().includes(wanted)) add(t.line, () => `text "${t.text}"`);
    return keep ? rows : count;
  };
}
