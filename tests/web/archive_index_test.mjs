// The archive's index and its queries, over the classes of tests/java/search (a string in three
// classes, a method used from four places, a class named from two) and one cut short.
// Run by node's test runner with KLASDUMP_WEB, the web build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { indexJsonLines, resultsJsonLines, resultsText } from "../../web/archive_export.js";
import { callersOf, countSaid, indexRun, makeQuery, membersOf } from "../../web/archive_index.js";
import { deflateRawSync } from "node:zlib";
import { crc32, entryAlone } from "../../web/archive.js";
import { indexer, inflater, program, shownRun } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = process.env.KLASDUMP_WEB;

function records() {
  const run = program();
  const bytes = (name) => new Uint8Array(readFileSync(path.join(here, "..", "java", "search", "p", `${name}.class`)));
  const files = ["A", "B", "C", "Mark", "Util", "Uses"].map((name) => [`p/${name}.class`, bytes(name)]);
  files.push(["p/Cut.class", bytes("A").slice(0, 150)]);
  return files.map(([name, b]) => indexRun(shownRun(run, name, b), { name }));
}

test("each query kind finds what it names, by class, member and line", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const all = records();
  const found = (query) => all.flatMap((r) => makeQuery(query)(r).map((row) => `${r.entry.name} ${row.member ?? "-"} ${row.what}`));
  for (const [query, expected] of [
    // The class cut short holds A's string before its stop.
    ["needle", ['p/A.class - text "needle in A"', 'p/B.class - text "needle in B"', 'p/C.class - text "needle in C"',
      'p/Cut.class - text "needle in A"']],
    ["uses:p/Util.tag", ["p/A.class String a() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/B.class String b() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/C.class String d() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/C.class String d() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;"]],
    // A Class constant only the Methodref names, and one cut short before its code: no instruction.
    ["uses:p.Util", ["p/A.class String a() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/B.class String b() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/C.class String d() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;",
      "p/C.class String d() uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;"]],
    ["uses:tag", null],
    ["uses:p.Mark", null],
    ["TAG(Ljava/lang/String;)", ["p/Util.class - method String tag(String)"]],
    ["class p.mark", null],
  ]) {
    if (expected) assert.deepEqual(found(query), expected, query);
  }
  assert.equal(found("uses:tag").length, 4);
  assert.deepEqual(found("uses:p.Mark").filter((r) => r.includes("uses Class")).map((r) => r.split(" ")[0]), ["p/B.class", "p/C.class"]);
  assert.deepEqual(found("mark").filter((r) => r.includes(" class ")), ["p/Mark.class - class p.Mark"]);
  // The lines are the listing's: a use is an instruction inside its member.
  const c = all.find((r) => r.entry.name === "p/C.class");
  const d = membersOf(c).find((m) => m.name === "d");
  assert.ok(makeQuery("uses:p/Util.tag")(c).every((row) => row.line > d.first && row.line <= d.last));
  // A member's name is its own, blanks and all: Util's "tag" made "t g".
  const util = readFileSync(path.join(here, "..", "java", "search", "p", "Util.class"));
  const blank = new Uint8Array(Buffer.from(util.toString("latin1").replace("\x01\x00\x03tag", "\x01\x00\x03t g"), "latin1"));
  const spaced = indexRun(shownRun(program(), "p/Util.class", blank), { name: "p/Util.class" });
  assert.deepEqual(membersOf(spaced).filter((m) => m.name === "t g").map((m) => m.descriptor), ["(Ljava/lang/String;)Ljava/lang/String;"]);
  // A class cut short is indexed up to its stop, and says where it stopped.
  const cut = all.find((r) => r.entry.name === "p/Cut.class");
  assert.match(cut.stopped, /^error 15 : /);
  assert.equal(all.filter((r) => r.stopped).length, 1);
});

test("regular expressions, whole words and letter case, over texts and names", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const all = records();
  const found = (query, switches) => all.flatMap((r) => makeQuery(query, switches)(r).map((row) => `${r.entry.name} ${row.what}`));
  const needles = ['p/A.class text "needle in A"', 'p/B.class text "needle in B"', 'p/C.class text "needle in C"',
    'p/Cut.class text "needle in A"'];
  for (const [query, switches, expected] of [
    ["re:needle in [BC]", {}, needles.slice(1, 3)],
    ["needle in [BC]", { regex: true }, needles.slice(1, 3)],
    ["needle in [BC]", {}, []],
    ["re:^p\\.Ma", {}, ["p/Mark.class class p.Mark"]],
    ["re:^TAG\\(", {}, ["p/Util.class method String tag(String)"]],
    ["NEEDLE", { matchCase: true }, []],
    ["needle", { matchCase: true }, needles],
    ["needl", { word: true }, []],
    ["in A", { word: true }, [needles[0], needles[3]]],
    ["in a", { word: true, matchCase: true }, []],
    // The name of the method, as a text of the pool and as the member.
    ["tag", { word: true }, ['p/A.class text "tag"', 'p/B.class text "tag"', 'p/C.class text "tag"', 'p/Util.class text "tag"',
      "p/Util.class method String tag(String)", 'p/Cut.class text "tag"']],
    ["ta", { word: true }, []],
    // The query's own characters, not a pattern's, without the switch.
    ["needle.in", { word: true }, []],
  ]) assert.deepEqual(found(query, switches), expected, `${query} ${JSON.stringify(switches)}`);
  // Kept to a package: its classes and its packages' (a package alone lists its classes).
  for (const [query, expected] of [["in:p needle", needles], ["in:p. re:in [BC]$", needles.slice(1, 3)], ["in:pp needle", []],
    ["in:q needle", []], ["in:p", all.map((r) => `${r.entry.name} class ${r.entry.name.replace("/", ".").replace(".class", "")}`)], ["in:p.A", []]]) {
    assert.deepEqual(found(query, {}), expected, query);
  }
  // Kept to members by their access flags: the member found, or the one whose code holds the line.
  for (const [query, expected] of [["is:static tag", ["p/Util.class method String tag(String)"]],
    ["is:public in:p tag", ["p/Util.class method String tag(String)"]], ["in:p is:static", ["p/Util.class method String tag(String)"]],
    ["is:static uses:p/Util.tag", []], ["is:private needle", []],
    // Every public constructor calls Object's; Uses' own is not public.
    ["is:public uses:java.lang.Object.<init>", ["A", "B", "C", "Mark", "Util"].map((c) => `p/${c}.class uses Methodref java/lang/Object.<init>:()V`)],
    ["IS:STATIC re:^t", ["p/Util.class method String tag(String)"]]]) {
    assert.deepEqual(found(query, {}), expected, query);
  }
  assert.match(makeQuery("is:publik tag").error, /^no access flag is named "publik"/);
  const broken = makeQuery("re:(needle");
  assert.match(broken.error, /^that is no regular expression: /);
  assert.deepEqual([broken(all[0]), broken(all[0], false), makeQuery("needle").error], [[], 0, ""]);
});

test("a text is found within one text, in any letter case", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const bytes = new Uint8Array(readFileSync(path.join(here, "..", "java", "search", "p", "Text.class")));
  const record = indexRun(shownRun(program(), "p/Text.class", bytes), { name: "p/Text.class" });
  const texts = (query, switches) => makeQuery(query, switches)(record).map((row) => row.what).filter((what) => what.startsWith("text "));
  for (const [query, expected, switches] of [
    // "xxAB" and "CDyy" stand side by side: a find across the two is none.
    ["xxab", ['text "xxAB"']],
    ["\u0130 dot", ['text "\u0130 dotted"']],
    ["abcd", []],
    ["bcdy", []],
    ["cdyy", ['text "CDyy"']],
    ["stra\u00dfe \u00e4r", ['text "Stra\u00dfe \u00c4rger"']],
    ["java/lang/string", ['text "java/lang/String"', 'text "()[Ljava/lang/String;"']],
    // A whole word stands between characters no name holds: a dollar is one a name holds.
    ["day", [], { word: true }],
    ["pay$day", ['text "pay$day"'], { word: true }],
  ]) assert.deepEqual(texts(query, switches), expected, query);
});

// Uses.class: constructors, arrays and the class itself used by instructions, a class named only
// by its throws clause and its catch, and texts beyond Latin-1.
test("uses: counts instructions, in every spelling of constructors and arrays", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const bytes = new Uint8Array(readFileSync(path.join(here, "..", "java", "search", "p", "Uses.class")));
  const record = indexRun(shownRun(program(), "p/Uses.class", bytes), { name: "p/Uses.class" });
  const found = (query) => makeQuery(query)(record).map((row) => `${row.member ?? "-"} ${row.what}`);
  const objectInit = ["void <init>() uses Methodref java/lang/Object.<init>:()V"];
  const selfInit = ["void run() uses Methodref p/Uses.<init>:()V"];
  const stringArray = ["void <init>() uses Class [Ljava/lang/String;", "void run() uses Class [Ljava/lang/String;",
    "void run() uses Methodref [Ljava/lang/String;.clone:()Ljava/lang/Object;"];
  for (const [queries, expected] of [
    [["uses:java.lang.Object.<init>", "uses:java/lang/Object.<init>", 'uses:java/lang/Object."<init>"',
      'uses:java/lang/Object."<init>":()V', "uses:java.lang.Object.<init>:()V"], objectInit],
    [["uses:<init>", 'uses:"<init>"'], [...objectInit, ...selfInit]],
    [["uses:p.Uses.<init>"], selfInit],
    [["uses:java.lang.String[]", "uses:[Ljava/lang/String;", 'uses:"[Ljava/lang/String;"', "uses:[Ljava.lang.String;"], stringArray],
    [["uses:java.lang.String[].clone", 'uses:"[Ljava/lang/String;".clone:()Ljava/lang/Object;'], stringArray.slice(2)],
    [["uses:int[][]", "uses:[[I"], ["void run() uses Class [[I"]],
    // The class itself, made and loaded as a constant, beside its own field.
    [["uses:p.Uses"], ["void <init>() uses Fieldref p/Uses.made:[Ljava/lang/Object;", "void run() uses Class p/Uses",
      "void run() uses Methodref p/Uses.<init>:()V", "void run() uses Fieldref p/Uses.made:[Ljava/lang/Object;",
      "void run() uses Class p/Uses", "void run() uses Fieldref p/Uses.made:[Ljava/lang/Object;",
      "void run() uses Fieldref p/Uses.made:[Ljava/lang/Object;"]],
    // Named by the throws clause, the catch and the interfaces: no instruction uses them.
    [["uses:java.io.IOException", "uses:java.io", "uses:java.lang.Runnable"], []],
    // A package or a class is whole between its dots.
    [["uses:java.lan", "uses:p.Use", "uses:java.lang.Obj", "uses:ava.lang.Object"], []],
    [["uses:java.lang"], [...objectInit, "void <init>() uses Class java/lang/String", "void run() uses Class java/lang/Object"]],
    // Texts read from the class file's bytes, each found once however often it holds the query.
    [["中文", "→ €"], ['- text "→ € 中文"']],
    [["twice"], ['- text "twice twice"']],
    [["LINE\nFEED"], ['- text "line\nfeed\u001b"']],
    [["p.uses", "P.Uses"], ["- class p.Uses"]],
    [["run ()V", "run()v"], ["- method void run()"]],
  ]) {
    for (const query of queries) assert.deepEqual(found(query), expected, query);
  }
});

test("results and the whole index leave as text and as JSON Lines, led by their format's version", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const all = records();
  const query = "uses:p/Util.tag";
  const found = all.map((r) => ({ path: r.entry.name, rows: makeQuery(query)(r) })).filter((f) => f.rows.length);
  const parsed = (lines) => lines.join("").split("\n").filter(Boolean).map((line) => JSON.parse(line));
  const [head, ...results] = parsed(resultsJsonLines(query, found, true));
  assert.deepEqual(head, { format: "klasdump-search-results", version: 1, query, count: 4, complete: true });
  assert.deepEqual(results.map((r) => `${r.entry}:${r.line} ${r.member}`),
    found.flatMap((f) => f.rows.map((row) => `${f.path}:${row.line + 1} ${row.member}`)));
  assert.deepEqual(results[0], { entry: "p/A.class", line: found[0].rows[0].line + 1, member: "String a()",
    what: "uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;" });
  const text = resultsText(query, found, false).join("").split("\n");
  assert.deepEqual(text.slice(0, 4), ['Search of "uses:p/Util.tag": 4 results in 3 classes (the index was not whole)', "", "p/A.class",
    `  line ${found[0].rows[0].line + 1}: String a(): uses Methodref p/Util.tag:(Ljava/lang/String;)Ljava/lang/String;`]);
  // The index: a line a class, the one cut short with its stop, and what the queries read of each.
  const skipped = [{ name: "p/Broken.class", why: "damaged" }];
  const [index, ...classes] = parsed(indexJsonLines("s.jar", { records: all, skipped, classes: 8, done: true }, (r) => r.entry.name));
  assert.deepEqual(index, { format: "klasdump-archive-index", version: 1, archive: "s.jar", classes: 8, indexed: 7, complete: true,
    skipped: [{ entry: "p/Broken.class", why: "damaged" }] });
  assert.deepEqual(classes.map((c) => [c.entry, c.class, c.stopped?.slice(0, 8) ?? null]), all.map((r) =>
    [r.entry.name, r.className, r.entry.name === "p/Cut.class" ? "error 15" : null]));
  const c = classes.find((k) => k.entry === "p/C.class");
  assert.deepEqual(c.references.filter((r) => r.name.startsWith("p/Util.tag")).map((r) => r.users.length), [2]);
  assert.deepEqual(c.references.find((r) => r.name.startsWith("p/Util.tag")).users,
    makeQuery(query)(all.find((r) => r.entry.name === "p/C.class")).map((row) => row.line + 1));
  assert.deepEqual(c.members.map((m) => m.declaration), membersOf(all[2]).map((m) => m.said));
  assert.ok(c.texts.some((t) => t.text === "needle in C"));
});

test("who calls a method, and who calls those, level by level", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const chain = new Uint8Array(readFileSync(path.join(here, "..", "java", "search", "p", "Chain.class")));
  const all = [...records(), indexRun(shownRun(program(), "p/Chain.class", chain), { name: "p/Chain.class" })];
  const said = (callers) => callers.map((c) => `${c.record.entry.name} ${c.member.said} x${c.lines.length}`);
  const tag = callersOf(all, "p/Util", "tag", "(Ljava/lang/String;)Ljava/lang/String;");
  assert.deepEqual(said(tag), ["p/A.class String a() x1", "p/B.class String b() x1", "p/C.class String d() x2",
    "p/Chain.class String middle() x1"]);
  const middle = tag.at(-1).member;
  const second = callersOf(all, "p/Chain", middle.name, middle.descriptor);
  assert.deepEqual(said(second), ["p/Chain.class String top() x2"]);
  assert.deepEqual(said(callersOf(all, "p/Chain", "top", second[0].member.descriptor)), []);
  // A method of another descriptor, or of another class, is another method.
  assert.deepEqual(said(callersOf(all, "p/Util", "tag", "()Ljava/lang/String;")), []);
  assert.deepEqual(said(callersOf(all, "p/Chain", "tag", "(Ljava/lang/String;)Ljava/lang/String;")), []);
});

test("the count of results says whether the index is whole, at work or cancelled", () => {
  const of = { indexed: 144, classes: 2040 };
  for (const [said, expected] of [
    [{ count: 0, entries: 0, shown: 0, done: true }, "No class holds it."],
    [{ count: 0, entries: 0, shown: 0, done: false, cancelled: true, ...of },
      "No class holds it among the 144 of 2040 classes indexed before the index was cancelled."],
    [{ count: 0, entries: 0, shown: 0, done: false, ...of }, "No class holds it among the 144 of 2040 classes indexed so far."],
    [{ count: 1, entries: 1, shown: 1, done: true }, "1 result in 1 class"],
    [{ count: 300, entries: 7, shown: 200, done: true }, "300 results in 7 classes; the first 200 shown"],
    [{ count: 3, entries: 2, shown: 3, done: false, cancelled: true, ...of },
      "3 results in 2 classes, among the 144 of 2040 classes indexed before the index was cancelled"],
  ]) assert.equal(countSaid(said), expected);
});

// A large entry chosen is inflated in a worker, given alone: its bytes come back checked, or why not.
test("the worker inflates an entry given alone, or says why it can't", { skip: !web && "KLASDUMP_WEB is not set" }, async () => {
  const inflate = inflater();
  const data = new Uint8Array(readFileSync(path.join(here, "..", "java", "Switches.class")));
  const packed = deflateRawSync(data);
  // An archive of one entry, as the directory gives it: its local header, then its data.
  const header = Buffer.alloc(30);
  header.writeUInt32LE(0x04034b50, 0);
  const archive = new Uint8Array(Buffer.concat([Buffer.alloc(7), header, packed]));
  const entry = { name: "p/S.class", size: data.length, flags: 0, compressed: packed.length, method: 8, crc: crc32(data), header: 7 };
  const alone = (changes) => entryAlone(archive, { ...entry, ...changes });
  const given = alone({});
  assert.equal(Buffer.from(await inflate(given.bytes, given.entry, 1 << 26)).toString("hex"), Buffer.from(data).toString("hex"));
  for (const [changes, most, reason] of [
    [{ crc: entry.crc ^ 1 }, 1 << 26, /^p\/S\.class is damaged: its CRC-32 is /],
    [{ size: data.length + 1 }, 1 << 26, /has [\d,]+ bytes, not the [\d,]+ its directory gives$/],
    [{}, data.length - 1, /the page takes at most/],
  ]) {
    const { bytes, entry: e } = alone(changes);
    assert.match(await inflate(bytes, e, most), reason);
  }
});

// The worker inflates each entry and indexes it on one memory and one set of buffers, written over
// run after run: each record is the one a run of its own gives, after a larger class, a class cut
// short and the same again.
test("the worker's records are those of runs of their own, run after run", { skip: !web && "KLASDUMP_WEB is not set" }, async () => {
  const run = program();
  const index = indexer();
  const bytes = (name) => new Uint8Array(readFileSync(path.join(here, "..", name)));
  const files = ["java/Switches.class", "java/search/p/A.class", "java/Members.class", "java/search/p/Text.class",
    "java/search/p/Util.class", "java/Switches.class"].map((name) => [name, bytes(name)]);
  files.splice(2, 0, ["cut", files[0][1].slice(0, 300)]);
  for (const [k, [name, b]] of files.entries()) {
    const own = indexRun(shownRun(run, name, b), null);
    const record = await index(b, name, k % 2 === 1);
    assert.deepEqual({ ...record, words: [...record.words] }, { ...own, words: [...own.words] }, name);
  }
});
