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
  for (let k = 0; k < 300; k++) replayed(Array.from({ length: random() * 5 }, random), Array.from({ length: random() * 5 }, random));
  // Wholly different long runs still align, each key once.
  replayed(long, Array.from({ length: 20000 }, random));
});

// The pairs, each version a class of its own folder; the error pair's new version is the old one
// cut short.
const PAIRS = [
  ["inserted", "Counter", "1 method changed; constant pool the same; header the same"],
  ["method_added", "Greeter", "1 method added; constant pool 27 → 30 entries: 3 added, the rest renumbered; header changed"],
  ["field_removed", "Point", "methods the same; 1 field removed; constant pool 16 → 15 entries: 1 removed, the rest renumbered; header changed"],
  ["constant_changed", "Limits", "1 method changed; fields the same; constant pool the same; header the same"],
  ["reordered", "Shelf", "no change but the fields' order"],
  ["identical", "Counter", "the same bytes"],
  ["different", "Counter", /; different classes: Counter and Limits, compared anyway$/],
  ["stopped", "Counter", /^1 method changed, 1 removed; .*; new\/Counter.class stopped at error 15 : .*; compared up to there$/],
];

function pair(name, cls) {
  const file = (version) => path.join(here, "..", "java", "pairs", ["identical", "stopped", "different"].includes(name) ? "inserted" : name,
    version, `${cls}.class`);
  const run = program();
  const old = new Uint8Array(readFileSync(file("old")));
  const other = path.join(here, "..", "java", "pairs", "constant_changed", "old", "Limits.class");
  const young = name === "identical" ? old : name === "stopped" ? old.slice(0, 200)
    : new Uint8Array(readFileSync(name === "different" ? other : file("new")));
  return compareRuns(shownRun(run, `old/${cls}.class`, old), shownRun(run, `new/${cls}.class`, young));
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
    for (const member of node.children) out.push(`${kind} ${member.key.split("\u0000")[0]}: ${member.change}`);
  }
  return out.sort();
}

// Every class file of every pair, compared by the page with the listing in one piece, in the
// worker's own chunks and cut into chunks of 97 bytes: the same members marked each way, and each
// exactly as the oracle says.
test("every pair marks its members as the oracle does, however the listing is split", { skip }, () => {
  const pairs = path.join(here, "..", "java", "pairs");
  const runs = ["joined", "worker", 97].map((split) => program(web, split));
  for (const name of readdirSync(pairs)) {
    for (const file of readdirSync(path.join(pairs, name, "old")).filter((f) => f.endsWith(".class"))) {
      const [before, after] = ["old", "new"].map((v) => path.join(pairs, name, v, file));
      const expected = memberChanges(before, after);
      const [a, b] = [before, after].map((f) => new Uint8Array(readFileSync(f)));
      const said = runs.map((run) => {
        const cmp = compareRuns(shownRun(run, `old/${file}`, a), shownRun(run, `new/${file}`, b));
        return { summary: cmp.summary, changes: pageChanges(cmp) };
      });
      for (const each of said) assert.deepEqual(each, said[0], `${name}/${file}`);
      assert.deepEqual(said[0].changes, expected, `${name}/${file}`);
    }
  }
});
