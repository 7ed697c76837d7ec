// A place in a file as a link's fragment: the file (its name, size and CRC-32), the archive entry
// where there is one, and a member with a pc, a table's entry, a file offset or a range of lines.
// A fragment is untrusted: it is read strictly, bounded, and only ever compared and shown, never
// used to ask for anything. No byte of a file goes into one.

import { TABLE } from "./protocol.js";

export const MAX_FRAGMENT = 2048;  // characters of a fragment read at most; a longer one is refused
const MAX_TEXT = 1024;             // characters of a name, entry or member, decoded

// The keys in the order they are written, each with the form its value must have.
const TEXT = /^[\w\-.~!$&'()*+,:@/%]*$/;  // a URI component's characters, without ; and =
const KEYS = [
  ["file", TEXT], ["size", /^\d{1,15}$/], ["crc", /^[0-9a-f]{8}$/], ["entry", TEXT], ["m", TEXT],
  ["pc", /^[0-9a-f]{1,8}$/], ["t", /^pool$/], ["i", /^[0-9a-f]{1,8}$/],
  ["at", /^[0-9a-f]{1,16}$/], ["L", /^\d{1,9}(-\d{1,9})?$/],
];
const FORM = new Map(KEYS);
const TEXT_KEYS = new Set(["file", "entry", "m"]);

// A member as a link names it: a method by its name and descriptor, a field by name:descriptor.
export const memberKey = (name, descriptor) => (descriptor.startsWith("(") ? name + descriptor : `${name}:${descriptor}`);
// The name within a member's key, for a file in which its descriptor changed.
export function memberName(key) {
  const paren = key.indexOf("(");
  if (paren > 0) return key.slice(0, paren);
  const colon = key.lastIndexOf(":");
  return colon > 0 ? key.slice(0, colon) : key;
}

const encode = (text) => encodeURIComponent(text).replace(/%2F/g, "/").replace(/%3A/g, ":");

// The fragment of a place (without its "#").
export function writePlace(place) {
  const parts = [];
  for (const [key] of KEYS) {
    const v = place[key];
    if (v === undefined || v === null) continue;
    parts.push(`${key}=${TEXT_KEYS.has(key) ? encode(v) : v}`);
  }
  return parts.join(";");
}

// A fragment (with or without its "#") read: { place } where it names one, { refused: why } where
// it is not a place this page writes, or {} where it is empty.
export function readPlace(fragment) {
  const text = fragment.startsWith("#") ? fragment.slice(1) : fragment;
  if (text === "") return {};
  if (text.length > MAX_FRAGMENT) return { refused: `it is ${text.length} characters long, more than ${MAX_FRAGMENT}` };
  const place = {};
  for (const part of text.split(";")) {
    const eq = part.indexOf("=");
    const key = eq < 0 ? part : part.slice(0, eq);
    const raw = part.slice(eq + 1);
    if (eq < 0 || !FORM.has(key)) return { refused: "it holds words that are no part of a place" };
    if (key in place) return { refused: `it names ${key} twice` };
    if (!FORM.get(key).test(raw)) return { refused: `its ${key} is not of the form a place has` };
    let value = raw;
    if (TEXT_KEYS.has(key)) {
      try {
        value = decodeURIComponent(raw);
      } catch {
        return { refused: `its ${key} is not properly escaped` };
      }
      if (value.length > MAX_TEXT) return { refused: `its ${key} is longer than ${MAX_TEXT} characters` };
      if (/\p{Cc}/u.test(value)) return { refused: `its ${key} holds control characters` };
    }
    place[key] = value;
  }
  return checked(place);
}

function checked(place) {
  if (place.file === undefined || place.size === undefined || place.crc === undefined) {
    return { refused: "it does not name a file by its name, size and CRC-32" };
  }
  if (place.pc !== undefined && place.m === undefined) return { refused: "it gives a pc outside any member" };
  if ((place.i === undefined) !== (place.t === undefined)) return { refused: "it gives a table without an index, or one without the other" };
  const out = { ...place, size: Number(place.size) };
  for (const key of ["pc", "i", "at"]) if (place[key] !== undefined) out[key] = parseInt(place[key], 16);
  if (place.L !== undefined) {
    const [first, last = first] = place.L.split("-").map(Number);
    if (first < 1 || last < first) return { refused: "its lines run backwards or from 0" };
    out.lines = { first: first - 1, last: last - 1 };
  }
  return { place: out };
}

// The file's identity, as a place names it, from its name, size and CRC-32.
export const identity = (name, size, crc) => ({ file: name.split("/").pop().split("!").pop() || name, size,
  crc: crc.toString(16).padStart(8, "0") });

const membersByRun = new WeakMap();  // each run's members, made at its first place

// The members of a run: { line, last, key, name } in line order, each reaching to the line before
// the next or its table's end.
function membersOf(run, names) {
  if (!membersByRun.has(run)) membersByRun.set(run, findMembers(run, names));
  return membersByRun.get(run);
}

function findMembers(run, names) {
  const found = [];
  for (let t = 0; t < run.tableCount; t++) {
    const kind = run.tableWord(t, "kind");
    if ((kind !== TABLE.fields && kind !== TABLE.methods) || run.tableWord(t, "depth") !== 1) continue;
    const first = run.tableWord(t, "first");
    const last = run.tableWord(t, "last");
    const starts = [];
    for (let i = run.itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
      if (run.itemDepth[i] === 1 && (starts.length === 0 || run.itemCounter[starts[starts.length - 1]] !== run.itemCounter[i])) starts.push(i);
    }
    starts.forEach((item, k) => {
      const line = run.itemLine[item];
      const m = names.member(line);
      if (m) found.push({ line, last: k + 1 < starts.length ? run.itemLine[starts[k + 1]] - 1 : last,
        key: memberKey(m.name, m.descriptor), name: m.name });
    });
  }
  return found.sort((a, b) => a.line - b.line);
}

// The instruction at pc within lines first..last, as its line, or -1.
function instructionLine(run, first, last, pc) {
  for (let t = 0; t < run.tableCount; t++) {
    if (run.tableWord(t, "kind") !== TABLE.code) continue;
    const from = run.tableWord(t, "first");
    if (from < first || from > last) continue;
    const depth = run.tableWord(t, "depth");
    for (let i = run.itemFrom(from); i < run.itemLine.length && run.itemLine[i] <= run.tableWord(t, "last"); i++) {
      if (run.itemDepth[i] === depth && run.itemCounter[i] === pc) return run.itemLine[i];
    }
  }
  return -1;
}

// The place of a selected line (and the lines selected with it, where they are more than its
// item's), within a file of the given identity and entry: the member that holds it and its pc, or
// the pool entry, or the item's offset; a range of lines as L.
export function placeOf({ run, names }, line, range, file, entry = null) {
  const place = { ...file, entry: entry ?? undefined };
  const item = run.itemOfLine(line);
  // An item by its offset; one of no bytes shares it with the next, and goes by its line.
  const byOffset = () => {
    if (run.itemLength[item] > 0) place.at = run.itemStart[item].toString(16);
    else place.L = String(run.itemLine[item] + 1);
  };
  const members = membersOf(run, names);
  const member = members.find((m) => m.line <= line && line <= m.last);
  const constant = item >= 0 ? names.constantOn(run.itemLine[item]) : -1;
  if (member) {
    place.m = member.key;
    // Of members of one name and descriptor, the place is the offset.
    if (item >= 0 && members.filter((m) => m.key === member.key).length > 1) {
      byOffset();
    } else if (item >= 0 && run.itemLine[item] !== member.line) {
      const pc = run.itemCounter[item];
      if (instructionLine(run, member.line, member.last, pc) === run.itemLine[item]) place.pc = pc.toString(16);
      else byOffset();
    }
  } else if (constant >= 0) {
    Object.assign(place, { t: "pool", i: constant.toString(16) });
  } else if (item >= 0) {
    byOffset();
  }
  const own = item >= 0 ? [run.itemLine[item], run.itemLine[item] + run.itemLines[item] - 1] : [line, line];
  if (item < 0 || (range && (range.first !== own[0] || range.last !== own[1]))) {
    const [first, last] = range && item >= 0 ? [range.first, range.last] : [line, line];
    place.L = first === last ? String(first + 1) : `${first + 1}-${last + 1}`;
  }
  return place;
}

// Where a place leads in a run: { line, range, exact, said }. In the file the place was made in
// (same) its lines, member and pc, pool entry or offset hold; in a changed one only a member,
// found by its name and descriptor or else by its name; line -1 where nothing is left.
export function findPlace({ run, names }, place, same) {
  const members = place.m === undefined ? [] : membersOf(run, names);
  const member = members.find((m) => m.key === place.m) ??
    (same ? undefined : members.find((m) => m.name === memberName(place.m)));
  if (same) {
    if (place.lines && place.lines.last < run.lineCount) {
      return { line: place.lines.first, range: place.lines, exact: true, said: "" };
    }
    if (member && place.pc !== undefined) {
      const line = instructionLine(run, member.line, member.last, place.pc);
      if (line >= 0) return { line, exact: true, said: "" };
    }
    if (place.at !== undefined) {
      const item = run.itemAt(place.at);
      if (item >= 0) return { line: run.itemLine[item], exact: true, said: "" };
    }
    if (member && place.pc === undefined) return { line: member.line, exact: true, said: "" };
    if (place.t === "pool") {
      const e = names.entry(place.i);
      if (e) return { line: e.line, exact: true, said: "" };
    }
    if (place.m === undefined && place.t === undefined && place.at === undefined && !place.lines) {
      return { line: -1, exact: true, said: "" };  // the file alone
    }
    return { line: -1, exact: false, said: "the place it names is not in this file" };
  }
  if (member) return { line: member.line, exact: false, said: `went to ${member.key}, the nearest place that is still there` };
  return { line: -1, exact: false, said: place.m === undefined ? "its place can't be found in another file"
    : `it has no member ${memberName(place.m)}` };
}
