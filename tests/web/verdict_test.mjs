// The compatibility verdicts: javac-built pairs (tests/java/verdicts: a class Api, and one change of it each)
// judged by the rules, each with its verdict and reason. Run by node's test runner with
// KLASDUMP_WEB, the web build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { archiveReportJson, archiveReportMarkdown, judgeEntries, onlyBuildNoise, packageOf, packageTable }
  from "../../web/archive_verdict.js";
import { acceptedOf, assess, reportJson, reportMarkdown, verdictSaid } from "../../web/assess.js";
import { compareRuns, comparisonText } from "../../web/compare.js";
import { TABLE } from "../../web/protocol.js";
import { classModel, judge, judgeAlone, worst } from "../../web/verdict.js";
import { program, shownRun } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const skip = !process.env.KLASDUMP_WEB && "KLASDUMP_WEB is not set";

// Each pair: what the rules find, as [verdict, reason].
const PAIRS = [
  ["method_removed", [["breaks", "public method `int f(int)` removed"]]],
  ["access_narrowed", [["breaks", "public method `void g()` made package-private"]]],
  ["descriptor_changed", [["breaks", "public method `int f(int)`: its descriptor (I)I became (I)J (`long f(int)`)"]]],
  ["static_swapped", [["breaks", "public method `void h()` made an instance method"]]],
  ["final_added", [["breaks", "public method `void k()` made final"]]],
  ["interface_dropped", [["breaks", "interface java/lang/Runnable dropped"]]],
  ["exception_added", [["source", "public method `void io()` throws java/io/IOException as well"]]],
  ["constant_changed", [["inlined", "public field `int MAX`: its constant 10 became 20, which compiled callers keep"]]],
  ["private_removed", [["compatible", "private method `void p()` removed"]]],
  ["method_added", [["compatible", "public method `void n()` added"]]],
  ["lines_only", []],
];

// The class Api before a change (old) and after it (new).
const api = (name, version) => path.join(here, "..", "java", "verdicts", version === "old" ? "base" : name, "Api.class");

let run = null;
function model(name, version) {
  run ??= program();
  const bytes = new Uint8Array(readFileSync(api(name, version)));
  const side = shownRun(run, `${version}/Api.class`, bytes);
  return classModel(side.run, side.names, side.structure);
}

test("each pair's change is judged by the rule it meets, and by no other", { skip }, () => {
  for (const [name, found] of PAIRS) {
    const changes = judge(model(name, "old"), model(name, "new"));
    assert.deepEqual(changes.map((c) => [c.verdict, c.reason]), found, name);
  }
});

test("a class's model: its flags, superclass, interfaces and members with their constants", { skip }, () => {
  const api = model("lines_only", "old");
  assert.deepEqual([api.name, api.flags, api.superName, api.interfaces], ["Api", 0x21, "java/lang/Object", ["java/lang/Runnable"]]);
  assert.deepEqual([...api.members.keys()], ["field int MAX", "method void <init>()", "method int f(int)", "method void g()",
    "method void h()", "method void k()", "method void io()", "method void p()", "method void run()"]);
  assert.equal(api.members.get("field int MAX").constant, "10");
  assert.deepEqual(model("exception_added", "new").members.get("method void io()").exceptions, ["java/io/IOException"]);
});

test("a class on one side only, and the worst of several verdicts", { skip }, () => {
  const api = model("lines_only", "old");
  assert.deepEqual(judgeAlone(api, "removed").map((c) => c.verdict), ["breaks"]);
  assert.deepEqual(judgeAlone(api, "added").map((c) => c.verdict), ["compatible"]);
  assert.equal(worst([]), "compatible");
  assert.equal(worst(["compatible", "source", "inlined"]), "source");
  assert.equal(worst(["inlined", "breaks"]), "breaks");
});

// A pair compared as the page compares it, then assessed.
function assessed(name, options = {}) {
  run ??= program();
  const side = (version) => shownRun(run, `${version}/Api.class`, new Uint8Array(readFileSync(api(name, version))));
  const sides = [side("old"), side("new")];
  const cmp = compareRuns(sides[0], sides[1]);
  return { cmp, sides, assessed: assess(cmp, sides, options) };
}

test("the verdict leads in words, and marks the tree's nodes", { skip }, () => {
  const { cmp, assessed: a } = assessed("method_removed");
  assert.equal(verdictSaid(a), "breaks callers: public method `int f(int)` removed");
  const methods = cmp.nodes.find((n) => n.kind === TABLE.methods);
  assert.equal(methods.verdict, "breaks");
  assert.equal(methods.children.find((n) => n.label === "method int f(int)").verdict, "breaks");
  assert.equal(methods.children.find((n) => n.label === "method void run()").verdict, "compatible");
  assert.equal(verdictSaid(assessed("private_removed").assessed), "compatible: private method `void p()` removed");
  assert.equal(verdictSaid(assessed("lines_only").assessed), "compatible: no change that callers see");
  assert.equal(cmp.nodes.find((n) => n.kind === -1).verdict, "compatible");
  assert.equal(assessed("interface_dropped").cmp.nodes.find((n) => n.kind === -1).verdict, "breaks");
});

test("debug information set aside is counted, and a rebuild that differs only there says so", { skip }, () => {
  const kept = assessed("lines_only").assessed;
  assert.ok(kept.changes.length > 0 && kept.changes.every((c) => c.verdict === "compatible"));
  const { cmp, assessed: a } = assessed("lines_only", { debug: true });
  assert.equal(a.changes.length, 0);
  assert.match(verdictSaid(a), /^compatible: no change but what is set aside; \d+ parts changed only in debug information, set aside$/);
  assert.ok(cmp.nodes.find((n) => n.kind === TABLE.methods).children.some((n) => n.aside === "debug"));
  const json = JSON.parse(reportJson(a, assessed("lines_only").sides, { debug: true }));
  assert.deepEqual([json.set_aside.debug, json.set_aside.synthetic, json.set_aside.debug_count > 0], [true, false, true]);
  // A change in code is no debug information.
  assert.equal(assessed("private_removed", { debug: true }).assessed.changes.some((c) => c.path === "Api#method void run()"), true);
});

test("an accepted change leaves the verdict, and the reports say it with its reason", { skip }, () => {
  const accepted = acceptedOf(JSON.stringify({ accepted: [{ path: "Api#method int f(int)", reason: "gone since 2.0" }] }));
  const { sides, cmp, assessed: a } = assessed("method_removed", { accepted });
  assert.equal(a.verdict, "compatible");
  assert.equal(verdictSaid(a), "compatible: no change that callers see; 1 accepted");
  const json = JSON.parse(reportJson(a, sides, { accepted }));
  assert.deepEqual([json.format, json.version, json.left.name, json.right.size, json.verdict],
    ["klasdump-comparison", 1, "old/Api.class", sides[1].run.bytes.length, "compatible"]);
  const removed = json.changes.find((c) => c.path === "Api#method int f(int)");
  assert.deepEqual(removed, { path: "Api#method int f(int)", kind: "method", change: "removed", verdict: "breaks",
    reasons: ["public method `int f(int)` removed"], accepted: "gone since 2.0" });
  const md = reportMarkdown(a, sides, comparisonText(cmp));
  assert.match(md, /^# old\/Api.class → new\/Api.class\n\n\*\*compatible: no change that callers see; 1 accepted\*\*\n/);
  assert.match(md, /\| removed \| Api#method int f\(int\) \| breaks callers \(accepted: gone since 2.0\) \|/);
  assert.match(md, /## Api#method int f\(int\): removed\n\n```diff\n-flags/);
  assert.equal(reportJson(a, sides, { accepted }), reportJson(assessed("method_removed", { accepted }).assessed, sides, { accepted }));
  assert.throws(() => acceptedOf("{}"), /no list of accepted changes/);
});

test("no verdict where a side stops before the class's end", { skip }, () => {
  run ??= program();
  const bytes = new Uint8Array(readFileSync(api("method_removed", "old")));
  const sides = [shownRun(run, "old/Api.class", bytes), shownRun(run, "cut/Api.class", bytes.slice(0, 300))];
  const cmp = compareRuns(sides[0], sides[1]);
  const a = assess(cmp, sides);
  assert.equal(a.verdict, null);
  assert.equal(verdictSaid(a), "no verdict for callers: a side stops before the class's end");
  assert.ok(cmp.nodes.every((n) => n.verdict === null));
});

// Two archives' entries judged: a table of entry texts that differ only by the build, packages,
// and each changed class judged from its bytes.
test("metadata that every build changes is told apart from a real change", () => {
  const manifest = (built, extra = "") => `Manifest-Version: 1.0\r\nCreated-By: ${built}\r\nBuild-Jdk: 17.0.${built}\r\n` +
    `Main-Class: p.Main\r\n${extra}\r\nName: p/Main.class\r\nSHA-256-Digest: abc\r\n\r\n`;
  for (const [name, left, right, noise] of [
    ["META-INF/MANIFEST.MF", manifest(1), manifest(2), true],
    ["META-INF/MANIFEST.MF", manifest(1), manifest(1, "Class-Path: lib/a.jar\r\n"), false],
    ["META-INF/MANIFEST.MF", manifest(1), manifest(1).replace("p.Main", "p.Other"), false],
    ["META-INF/MANIFEST.MF", "Main-Class: p.Ma\r\n in\r\n", "Main-Class: p.Main\r\n", true],
    ["META-INF/maven/g/a/pom.properties", "#Generated by Maven\n#Tue Jan 05 10:00:00 UTC 2027\nversion=1.0\n",
      "#Generated by Maven\n#Wed Jan 06 11:00:00 UTC 2027\nversion=1.0\n", true],
    ["META-INF/maven/g/a/pom.properties", "version=1.0\n", "version=1.1\n", false],
    ["README.txt", "built 1\n", "built 2\n", false],
  ]) assert.equal(onlyBuildNoise(name, left, right), noise, `${name}: ${JSON.stringify(right)}`);
});

test("the classes by package, each changed class judged from both sides' bytes", { skip }, async () => {
  run ??= program();
  const file = (pair, version) => new Uint8Array(readFileSync(api(pair, version)));
  const entry = (name, bytes) => ({ name, bytes });
  const merged = [
    { name: "p/Api.class", change: "changed", pair: { left: entry("p/Api.class", file("method_removed", "old")),
      right: entry("p/Api.class", file("method_removed", "new")) } },
    { name: "p/q/Api.class", change: "changed", pair: { left: entry("p/q/Api.class", file("method_added", "old")),
      right: entry("p/q/Api.class", file("method_added", "new")) } },
    { name: "BOOT-INF/classes/p/q/Gone.class", change: "removed", pair: { left: entry("Gone.class", file("method_added", "old")), right: null } },
    { name: "Top.class", change: "added", pair: { left: null, right: entry("Top.class", file("method_added", "new")) } },
    { name: "p/README", change: "changed", pair: {} },
  ];
  const isClass = (name) => name.endsWith(".class");
  const seen = [];
  const done = await judgeEntries(merged, isClass, { read: async (e) => e.bytes, side: async (bytes, name) => shownRun(run, name, bytes),
    progress: (n, total) => seen.push(`${n}/${total}`) });
  assert.equal(done, true);
  assert.deepEqual(seen, ["1/3", "2/3", "3/3"]);
  assert.deepEqual(merged.map((e) => e.verdict), ["breaks", "compatible", "breaks", "compatible", "compatible"]);
  assert.deepEqual(merged[0].reasons, ["public method `int f(int)` removed"]);
  assert.deepEqual(packageTable(merged, isClass), [
    { name: "", added: 1, removed: 0, changed: 0, verdict: "compatible" },
    { name: "p", added: 0, removed: 0, changed: 1, verdict: "breaks" },
    { name: "p/q", added: 0, removed: 1, changed: 1, verdict: "breaks" },
  ]);
  assert.equal(packageOf("WEB-INF/classes/a/b/C.class"), "a/b");
  // The reports: the verdict, the packages and each entry not the same; a set-aside entry said so.
  const files = [{ name: "old.jar", size: 10 }, { name: "new.jar", size: 12 }];
  merged.push({ name: "META-INF/MANIFEST.MF", change: "changed", buildNoise: true, pair: {} });
  const aside = (e) => Boolean(e.buildNoise);
  const json = JSON.parse(archiveReportJson(merged, files, isClass, aside));
  assert.deepEqual([json.format, json.version, json.verdict, json.packages.length, json.entries.length],
    ["klasdump-archive-comparison", 1, "breaks", 3, 6]);
  assert.deepEqual(json.entries[2], { path: "BOOT-INF/classes/p/q/Gone.class", change: "removed", verdict: "breaks",
    reasons: ["public class Api removed"] });
  assert.equal(json.entries[5].set_aside, "build metadata");
  const md = archiveReportMarkdown(merged, files, isClass, aside);
  assert.match(md, /^# old\.jar → new\.jar\n\n\*\*breaks callers\*\*\n/);
  assert.match(md, /\n\| p\/q \| 0 \| 1 \| 1 \| breaks callers \|\n/);
  assert.match(md, /\n\| META-INF\/MANIFEST\.MF \| changed \| set aside: build metadata \|  \|\n/);
});
