// Two class files compared by meaning: the alignment of sequences, and a table of javac-built
// pairs (tests/java/pairs, two versions of one source each) with what the comparison says of them.
// Run by node's test runner with KLASDUMP_WEB, the web build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { align } from "../../web/diff.js";
import { compareRuns, comparisonText, rowsOf, sections } from "../../web/compare.js";
import { TABLE } from "../../web/protocol.js";
import { memberChanges } from "./javap_oracle.mjs";
import { program, shownRun } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = process.env.KLASDUMP_WEB;
const skip = !web && "KLASDUMP_WEB is not set";
// The oracle's javap (JAVAP, or javap on the path), where it runs.
const noJavap = (() => {
  try {
    execFileSync(process.env.JAVAP || "javap", ["-version"], { stdio: "ignore" });
    return false;
  } catch {
    return "javap does not run here";
  }
})();

// The steps replayed: each side's keys in order, once each, and "same" only for equal keys.
function replayed(a, b) {
  const steps = align(a, b);
  let i = 0;
  let j = 0;
  for (const { op, l: si, r: sj } of steps) {
    if (si >= 0) assert.equal(si, i++);
    if (sj >= 0) assert.equal(sj, j++);
    if (op === "same") assert.equal(a[si], b[sj]);
  }
  assert.deepEqual([i, j], [a.length, b.length]);
  return steps.filter(({ op }) => op !== "same").map(({ op }) => op);
}

test("alignment: the fewest edits for small inputs, one insertion in a long run", () => {
  const keys = (text) => [...text].map((c) => c.charCodeAt(0));
  for (const [a, b, edits] of [
    ["abcdef", "abXcdef", ["added"]],
    ["abcdef", "abdef", ["removed"]],
    ["abcdef", "abXdef", ["changed"]],
    ["", "abc", ["added", "added", "added"]],
    ["abc", "abc", []],
    ["abcabba", "cbabac", null],
  ]) {
    const got = replayed(keys(a), keys(b));
    if (edits) assert.deepEqual(got, edits, `${a} → ${b}`);
  }
  let seed = 7;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 8;
  const long = Array.from({ length: 30000 }, random);
  const inserted = [...long.slice(0, 12345), 99, ...long.slice(12345)];
  assert.deepEqual(replayed(long, inserted), ["added"]);
  // Wholly different long runs still align, each key once.
  replayed(long, Array.from({ length: 20000 }, random));
});

// The fewest edits between two sequences, by the plain table of their longest common subsequence.
function fewestEdits(a, b) {
  let row = new Int32Array(b.length + 1);
  for (let i = 1; i <= a.length; i++) {
    const next = new Int32Array(b.length + 1);
    for (let j = 1; j <= b.length; j++) next[j] = a[i - 1] === b[j - 1] ? row[j - 1] + 1 : Math.max(row[j], next[j - 1]);
    row = next;
  }
  return a.length + b.length - 2 * row[b.length];
}
const editsOf = (ops) => ops.reduce((n, op) => n + (op === "changed" ? 2 : 1), 0);

test("alignment: as few edits as the reference over random and structured pairs", () => {
  let seed = 11;
  const random = (k) => (seed = (seed * 1103515245 + 12345) % 2147483648) % k;
  const pairs = [];
  for (let k = 0; k < 600; k++) {
    const letters = 1 + random(12);
    pairs.push([Array.from({ length: random(160) }, () => random(letters)), Array.from({ length: random(160) }, () => random(letters))]);
  }
  // Runs of one repeated block with a few keys changed, blocks moved, and runs read backwards.
  for (let k = 0; k < 60; k++) {
    const block = Array.from({ length: 1 + random(9) }, () => random(4));
    const a = Array.from({ length: 40 + random(200) }, (_, i) => block[i % block.length]);
    const b = a.slice();
    for (let e = random(6); e > 0; e--) b.splice(random(b.length), random(3), ...Array.from({ length: random(3) }, () => random(5)));
    pairs.push([a, b], [a, a.slice().reverse()], [a, [...a.slice(a.length >> 1), ...a.slice(0, a.length >> 1)]]);
  }
  for (const [a, b] of pairs) assert.ok(editsOf(replayed(a, b)) <= fewestEdits(a, b), `${a} → ${b}`);
  // Past the bound on edits, keys found once anchor the rest: 300 keys new at the start and 300
  // gone from the end of 20,000 are exactly those edits.
  const unique = Array.from({ length: 20000 }, (_, i) => i);
  const shifted = [...Array.from({ length: 300 }, (_, i) => -1 - i), ...unique.slice(0, 19700)];
  assert.equal(editsOf(replayed(unique, shifted)), 600);
  // The anchors rise in both: the second half moved before the first costs one half each way.
  assert.equal(editsOf(replayed(unique, [...unique.slice(10000), ...unique.slice(0, 10000)])), 20000);
  // A key found twice on either side anchors nothing: 99 is not paired with the other's only 99 across
  // 8,000 keys of four values, 1,000 of them changed (at most 2,002 edits).
  const high = (k) => (random(1 << 30) >> 10) % k;  // the generator's high bits: its low ones repeat soon
  const run = Array.from({ length: 8000 }, () => high(4));
  const edited = run.slice();
  for (let k = 0; k < 1000; k++) edited[high(edited.length)] = 4 + high(4);
  const [twice, once] = [[100, 99, ...run, 99], [99, ...edited]];
  for (const [a, b] of [[twice, once], [once, twice]]) assert.ok(editsOf(replayed(a, b)) <= 2002);
});

test("alignment: a block that could stand in several places starts where it is preferred", () => {
  // "x y" inserted after "x y": it may stand at 1 or at 3, and is preferred at 3. Where the first
  // keys differ the block is found at its first place, and moves down to the first preferred.
  for (const [a, b, at, prefer] of [
    [[9, 1, 2, 8], [9, 1, 2, 1, 2, 8], 1, [1]],
    [[9, 1, 2, 8], [9, 1, 2, 1, 2, 8], 3, [3]],
    [[9, 1, 2, 8], [9, 1, 2, 1, 2, 8], 3, [3, 1]],
    [[1, 2, 8], [1, 2, 1, 2, 8], 0, [0]],
    [[7, 9, 1, 2, 8], [9, 1, 2, 1, 2, 8], 3, [3]],
    [[7, 9, 1, 2, 1, 2, 8], [9, 1, 2, 1, 2, 1, 2, 8], 3, [5, 3]],
  ]) {
    const steps = align(a, b, { startB: (j) => prefer.includes(j) });
    assert.deepEqual(steps.filter((s) => s.op === "added").map((s) => s.r), [at, at + 1], `${b} ${prefer}`);
  }
  const steps = align([9, 1, 2, 1, 2, 8], [9, 1, 2, 8], { startA: (i) => i === 3 });
  assert.deepEqual(steps.filter((s) => s.op === "removed").map((s) => s.l), [3, 4]);
});

// The pairs, each version a class of its own folder; the error pair's new version is the old one
// cut short.
const PAIRS = [
  ["inserted", "Counter", "1 method changed; constant pool the same; header the same"],
  ["method_added", "Greeter", "1 method added; constant pool 27 → 30 entries: 3 added, the rest renumbered; header the same"],
  ["field_removed", "Point", "methods the same; 1 field removed; constant pool 16 → 15 entries: 1 removed, the rest renumbered; header the same"],
  ["field_added", "Box", "methods the same; 1 field added; constant pool 62 → 64 entries: 2 added, the rest renumbered; header the same"],
  ["inner", "Outer", "1 method added; constant pool 27 → 30 entries: 3 added, the rest renumbered; header the same"],
  ["annotated", "Marked", "1 method changed; 1 field added; constant pool 31 → 33 entries: 2 added, the rest renumbered; header the same"],
  ["beyond_latin", "Words", "1 method changed, 1 added, 1 removed; constant pool 21 → 21 entries: 3 added, 3 removed; header the same"],
  ["blanks", "Message", "2 methods changed; constant pool 22 → 22 entries: 4 added, 4 removed; header the same"],
  ["constant_changed", "Limits", "1 method changed; fields the same; constant pool the same; header the same"],
  ["reordered", "Shelf", "no change but the fields' order"],
  ["identical", "Counter", "the same bytes"],
  ["different", "Counter", /; different classes: Counter and Limits, compared anyway$/],
  ["stopped", "Counter",
    /^the second file, new\/Counter.class, stopped at error 15 : .* \(byte 0x00c7\); compared up to there; 1 method changed, 1 removed; .*$/],
];

// A pair compared, listed under the names given (old/ and new/ by default).
function pair(name, cls, names = [`old/${cls}.class`, `new/${cls}.class`]) {
  const file = (version) => path.join(here, "..", "java", "pairs", ["identical", "stopped", "different"].includes(name) ? "inserted" : name,
    version, `${cls}.class`);
  const run = program();
  const old = new Uint8Array(readFileSync(file("old")));
  const other = path.join(here, "..", "java", "pairs", "constant_changed", "old", "Limits.class");
  const young = name === "identical" ? old : name === "stopped" ? old.slice(0, 200)
    : new Uint8Array(readFileSync(name === "different" ? other : file("new")));
  return compareRuns(shownRun(run, names[0], old), shownRun(run, names[1], young));
}

test("each pair is summed up in words", { skip }, () => {
  for (const [name, cls, said] of PAIRS) {
    const cmp = pair(name, cls);
    if (typeof said === "string") assert.equal(cmp.summary, said, name);
    else assert.match(cmp.summary, said, name);
  }
});

test("an inserted statement is its instructions added, and no later instruction changed", { skip }, () => {
  const cmp = pair("inserted", "Counter");
  const total = sections(cmp).find((n) => n.label === "method int total(int)");
  assert.equal(total.change, "changed");
  const code = [];
  const walk = (node) => node.steps.forEach((s) => (s.node ? (s.node.kind === TABLE.code ? code.push(...rowsOf(s.node)) : walk(s.node)) : 0));
  walk(total);
  const depth = cmp.left.run.itemDepth;
  const instructions = code.filter((row) => (row.l >= 0 ? depth[row.l] : cmp.right.run.itemDepth[row.r]) === 3);
  assert.deepEqual(instructions.filter((row) => row.op !== "same").map((row) => row.op), ["added", "added", "added", "added"]);
  // The branch over the loop and the jump back reach the instructions they did.
  assert.ok(instructions.some((row) => cmp.left.meaning(row.l).startsWith("if_icmpge") && row.op === "same"));
  assert.ok(instructions.some((row) => cmp.left.meaning(row.l).startsWith("goto") && row.op === "same"));
  // The line number entry of the new statement is added; the ones after it keep their pcs.
  assert.match(comparisonText(cmp), /\n\+start_pc : 000d\n\+line_nr : 0007\n/);
});

test("the comparison as text names what differs, and is the same each time", { skip }, () => {
  const text = comparisonText(pair("method_added", "Greeter"));
  assert.equal(text, comparisonText(pair("method_added", "Greeter")));
  assert.match(text, /^--- old\/Greeter.class \(453 bytes\)\n\+\+\+ new\/Greeter.class \(533 bytes\)\n1 method added;/);
  assert.match(text, /\n@@ method String part\(String\): added @@\n/);
  assert.match(text, /\n\+invokevirtual java\/lang\/StringBuilder.append:\(Ljava\/lang\/String;\)Ljava\/lang\/StringBuilder;\n/);
  assert.doesNotMatch(text, /@@ method String greet/);
  assert.equal(comparisonText(pair("identical", "Counter")).split("\n").length, 4);
});

test("a class with branches into no instruction is, against itself, the same in every row", { skip }, () => {
  const file = path.join(mkdtempSync(path.join(os.tmpdir(), "klasdump-compare-")), "Random.class");
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "0.05", file, "3000"]);
  const bytes = new Uint8Array(readFileSync(file));
  const run = program();
  const cmp = compareRuns(shownRun(run, "a/Random.class", bytes), shownRun(run, "b/Random.class", bytes));
  assert.equal(cmp.summary, "the same bytes");
  for (const node of sections(cmp)) {
    assert.equal(node.change, "same", node.label);
    assert.ok(rowsOf(node).every((row) => row.op === "same"), node.label);
  }
});

// Each member of a comparison with how it changed, as the oracle says it.
function pageChanges(cmp) {
  const out = [];
  for (const node of cmp.nodes.filter((n) => n.kind === TABLE.fields || n.kind === TABLE.methods)) {
    const kind = node.kind === TABLE.fields ? "field" : "method";
    for (const member of node.children) out.push(`${kind} ${member.key}: ${member.change}`);
  }
  return out.sort();
}

// Every class file of every pair, compared by the page with the listing in one piece, in the
// worker's own chunks and cut into chunks of 97 bytes: the same members marked each way, and each
// exactly as the oracle says.
test("every pair marks its members as the oracle does, however the listing is split", { skip: skip || noJavap }, () => {
  const folder = path.join(here, "..", "java", "pairs");
  const runs = ["joined", "worker", 97].map((split) => program(web, split));
  const pairs = readdirSync(folder).flatMap((name) => readdirSync(path.join(folder, name, "old"))
    .filter((f) => f.endsWith(".class")).map((file) => ["old", "new"].map((v) => path.join(folder, name, v, file))));
  const expected = memberChanges(pairs);
  pairs.forEach(([before, after], k) => {
    const [a, b] = [before, after].map((f) => new Uint8Array(readFileSync(f)));
    const said = runs.map((run) => {
      const cmp = compareRuns(shownRun(run, before, a), shownRun(run, after, b));
      return { summary: cmp.summary, changes: pageChanges(cmp) };
    });
    const pair = path.relative(folder, before);
    for (const each of said) assert.deepEqual(each, said[0], pair);
    assert.deepEqual(said[0].changes, expected[k], pair);
  });
});

// The code rows of a member's comparison: { op, l, r } of its instructions, with their pcs.
function codeRows(cmp, label) {
  const member = sections(cmp).find((n) => n.label === label);
  const rows = [];
  const walk = (node) => node.steps.forEach((s) => (s.node ? (s.node.kind === TABLE.code ? rows.push(...rowsOf(s.node)) : walk(s.node)) : 0));
  walk(member);
  const [L, R] = [cmp.left.run, cmp.right.run];
  return rows.map(({ op, l, r }) => ({ op, l: l >= 0 ? L.itemCounter[l] : -1, r: r >= 0 ? R.itemCounter[r] : -1 }));
}

test("code in repetitive statements aligns to its edits, and an inserted statement starts at its line", { skip }, () => {
  // Two of 400 alike statements changed: two instructions, no other row of the method.
  const repeat = pair("repetitive", "Repeat");
  const run = sections(repeat).find((n) => n.label === "method void run()");
  assert.deepEqual(rowsOf(run).filter((row) => row.op !== "same").map((row) => repeat.left.meaning(row.l)), ["iadd", "iadd"]);
  // "y = v;" inserted before "y = x;", both starting with aload_0: added at the new line's pcs,
  // 0x14 to 0x18, and its line number entry alone added.
  const fields = pair("aload_inserted", "Fields");
  assert.deepEqual(codeRows(fields, "method void set(int)").filter((row) => row.op !== "same").map((row) => [row.op, row.r]),
    [["added", 0x14], ["added", 0x15], ["added", 0x16]]);
  const text = comparisonText(fields);
  assert.match(text, /\n\+start_pc : 0014\n\+line_nr : 000a\n-line_nr : 000a\n/);
  assert.doesNotMatch(text, /-start_pc/);
});

test("the words say which side stopped first, name alike files apart and show format characters", { skip }, () => {
  const run = program();
  const bytes = new Uint8Array(readFileSync(path.join(here, "..", "java", "pairs", "inserted", "old", "Counter.class")));
  const text = new TextEncoder().encode("not a class file\n");
  for (const [names, sides, said] of [
    [["Counter.class", "Counter.class"], [bytes, bytes.slice(0, 300)],
      /^the second file, Counter.class \(the second, 300 bytes\), stopped at error 15 : .*; compared up to there; /],
    [["a/Counter.class", "b/Counter.class"], [text, bytes],
      /^the first file, a\/Counter.class, stopped at error 4 : .* \(byte 0x0000\); compared up to there; /],
    [["old/Co\u202Eunter.class", "new/Counter.class"], [bytes, bytes.slice(0, 300)],
      /^the second file, new\/Counter.class, stopped/],
    [["old/Co\u202Eunter.class", "new/Co\u202Eunter.class"], [bytes.slice(0, 300), bytes],
      /^the first file, old\/Co⟨U\+202E⟩unter.class, stopped/],
  ]) {
    const cmp = compareRuns(shownRun(run, names[0], sides[0]), shownRun(run, names[1], sides[1]));
    assert.match(cmp.summary, said);
    assert.doesNotMatch(comparisonText(cmp), /\u202E/);
  }
});
