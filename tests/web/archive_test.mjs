// The page's archive reader, by node's test runner, over archives made by Python's zipfile
// (archives.py), which is the oracle for names, sizes and contents.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ArchiveError, extract, isArchive, isClassFile, nothingToList, readDirectory } from "../../web/archive.js";
import { buildTree, classOfPath, label, nestedSource, visibleRows } from "../../web/entries.js";
import { forFile, shortened, visible, visibleText } from "../../web/untrusted.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..", "..");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "klasdump-archives-"));
const hello = path.join(root, "examples", "Hello.class");
execFileSync("python3", [path.join(here, "archives.py"), work, hello, path.join(root, "tests", "java", "Shapes.class")]);
const read = (name) => new Uint8Array(fs.readFileSync(path.join(work, name)));

// What Python's zipfile reads of an archive: each entry's name, size and bytes, in directory order.
function oracle(name) {
  const script = "import json, sys, zipfile\n" +
    "z = zipfile.ZipFile(sys.argv[1])\n" +
    "print(json.dumps([[i.filename, i.file_size, z.read(i).hex()] for i in z.infolist()]))";
  return JSON.parse(execFileSync("python3", ["-c", script, path.join(work, name)], { maxBuffer: 1 << 28 }));
}

const refused = (pattern) => (error) => error instanceof ArchiveError && pattern.test(error.message);

test("entries and contents are zipfile's: stored, deflated, twins of one name, a class in capitals", async () => {
  for (const name of ["stored.jar", "deflated.zip", "extra.jar", "twins.jar", "machine.jar"]) {
    const bytes = read(name);
    const { entries, note } = readDirectory(bytes);
    const expected = oracle(name);
    assert.equal(note, "");
    assert.deepEqual(entries.map((e) => [e.name, e.size, e.index]), expected.map(([n, s], i) => [n, s, i]));
    for (const entry of entries.slice(0, 50)) {
      const out = await extract(bytes, entry);
      assert.equal(Buffer.from(out).toString("hex"), expected[entry.index][2], `${name}: ${entry.name}`);
    }
  }
  const twins = readDirectory(read("twins.jar")).entries;
  assert.notEqual((await extract(read("twins.jar"), twins[0])).length, (await extract(read("twins.jar"), twins[1])).length);
  assert.deepEqual(twins.filter((e) => isClassFile(e.name)).map((e) => e.name), ["A.class", "A.class", "Upper.CLASS"]);
});

test("a deflate bomb is refused at its declared size, fast and in bounded memory", async () => {
  const bytes = read("bomb.zip");
  const [entry] = readDirectory(bytes).entries;
  const started = Date.now();
  const before = process.memoryUsage().arrayBuffers;
  await assert.rejects(extract(bytes, entry), refused(/inflates to more than the 726 bytes its directory gives/));
  assert.ok(Date.now() - started < 1000, `${Date.now() - started} ms`);
  assert.ok(process.memoryUsage().arrayBuffers - before < 16 << 20);
});

// The inflater as a browser's: each write is taken whole before the first read returns. The
// reader is fed a piece at a time, so a bomb is refused after a few pieces, not the whole entry.
test("a bomb fed as the browsers feed it is refused within a few pieces", async () => {
  const Real = globalThis.DecompressionStream;
  const written = [];
  globalThis.DecompressionStream = class {
    constructor(format) {
      const real = new Real(format);
      const writer = real.writable.getWriter();
      this.readable = real.readable;
      this.writable = { getWriter: () => ({
        get ready() {
          return writer.ready;
        },
        write: (chunk) => {
          written.push(chunk.length);
          return writer.write(chunk);
        },
        close: () => writer.close(),
      }) };
    }
  };
  try {
    const bytes = read("bomb.zip");
    const [entry] = readDirectory(bytes).entries;
    await assert.rejects(extract(bytes, entry), refused(/inflates to more than the 726 bytes/));
    assert.ok(Math.max(...written) <= 1 << 16, `pieces of ${Math.max(...written)} bytes`);
    assert.ok(written.length < Math.ceil(entry.compressed / (1 << 16)), `${written.length} pieces of ${entry.compressed} bytes`);
  } finally {
    globalThis.DecompressionStream = Real;
  }
});

test("an entry larger than the page takes is refused before a byte is inflated", async () => {
  const bytes = read("deflated.zip");
  const [entry] = readDirectory(bytes).entries;
  await assert.rejects(extract(bytes, entry, { most: entry.size - 1 }),
    refused(new RegExp(`is ${entry.size} bytes, by its directory; the page takes at most ${entry.size - 1} bytes$`)));
  for (const [most, said] of [[64 << 20, "64 MiB"], [(64 << 20) + 1, "67,108,865 bytes"], [1000, "1,000 bytes"]]) {
    await assert.rejects(extract(bytes, { ...entry, size: 4294967294 }, { most }),
      refused(new RegExp(`is 4,294,967,294 bytes, by its directory; the page takes at most ${said}$`)));
  }
  assert.equal((await extract(bytes, entry, { most: entry.size })).length, entry.size);
});

test("a claim of 4 GiB is refused by what the entry truly holds, in bounded memory", async () => {
  const bytes = read("claim.zip");
  const [entry] = readDirectory(bytes).entries;
  const before = process.memoryUsage().arrayBuffers;
  await assert.rejects(extract(bytes, entry), refused(/has 726 bytes, not the 4,294,967,294 its directory gives/));
  assert.ok(process.memoryUsage().arrayBuffers - before < 16 << 20);
});

test("an entry whose data runs past the archive's end is cut off", async () => {
  const bytes = read("stored.jar");
  const { entries } = readDirectory(bytes);
  const last = entries.reduce((a, b) => (b.header > a.header ? b : a));
  await assert.rejects(extract(bytes, { ...last, compressed: bytes.length }), refused(/is cut off$/));
});

test("a changed byte, a broken deflate stream, a cancelled inflate are refused in words", async () => {
  const cases = [
    ["changed.jar", {}, /is damaged: its CRC-32 is [0-9a-f]{8}, not the [0-9a-f]{8} its directory gives/],
    ["bad-deflate.zip", {}, /can't be inflated: its deflated data is broken/],
    ["deflated.zip", { cancelled: () => true }, /cancelled while it was inflated/],
  ];
  for (const [name, options, pattern] of cases) {
    const bytes = read(name);
    await assert.rejects(extract(bytes, readDirectory(bytes).entries[0], options), refused(pattern), name);
  }
});

test("a 16-bit count that wrapped: every entry read, and the disagreement said", () => {
  const { entries, note } = readDirectory(read("wrapped.zip"));
  assert.equal(entries.length, 100000);
  assert.equal(entries[99999].name, "p/C99999.class");
  assert.match(note, /counts 34464 entries, a count that wrapped at 65,536; its directory holds 100000/);
});

test("a name 12,000 folders deep makes a tree of 12,000 levels, walked and filtered", () => {
  const { entries } = readDirectory(read("deep.zip"));
  const root = buildTree(entries, { name: "deep.zip" });
  const rows = visibleRows(root);
  const deepest = rows.find((r) => r.node.name === "Deep.class");
  assert.equal(deepest?.depth, 12000);
  assert.deepEqual(visibleRows(root, "deep.class").map((r) => r.node.name).slice(-1), ["Deep.class"]);
});

test("the tree: folders first, then by name; small archives open whole, large ones down their lone folders; filtered", () => {
  const tree = (names) => buildTree(names.map((name, index) => ({ name, index })), { name: "t.zip" });
  const rows = (root, filter) => visibleRows(root, filter).map(({ node, depth }) => `${"  ".repeat(depth)}${node.name}`);
  // A nested archive sorts among the files; a folder named by an empty piece shows as "/".
  assert.deepEqual(rows(tree(["b.txt", "lib/x.jar", "lib/a.class", "odd//C.class", "A.class"])),
    ["lib", "  a.class", "  x.jar", "odd", "  /", "    C.class", "A.class", "b.txt"]);
  const many = (n) => ["p/A.class", ...Array.from({ length: n - 1 }, (_, k) => `q/C${k}.class`)];
  assert.equal(rows(tree(many(500))).length, 502);
  assert.deepEqual(rows(tree(many(501))), ["p", "q"]);
  // Past that size, the lone folders open down to the first that holds more, or a nested archive.
  assert.deepEqual(rows(tree(["a/", "a/b/C0.class", ...many(500).map((n) => `a/b/${n}`)])).slice(0, 4),
    ["a", "  b", "    p", "    q"]);
  assert.deepEqual(rows(tree([...Array(500).fill("a/"), "a/x.jar"])), ["a", "  x.jar"]);
  // Filtered, a nested archive stays for its own name, and opens only where it was opened.
  const nested = tree(["lib/x.jar", "lib/a.class"]);
  nested.children[0].children.find((n) => n.nested).children = [{ name: "Inner.class", path: "lib/x.jar!Inner.class" }];
  assert.deepEqual([rows(nested, "X.JAR"), rows(nested, "inner")], [["lib", "  x.jar"], []]);
});

test("classes under BOOT-INF/classes/, WEB-INF/classes/ and META-INF/versions/N/ are named by their class", () => {
  const cases = [["BOOT-INF/classes/com/ex/App.class", "com.ex.App"], ["WEB-INF/classes/a/B.class", "a.B"],
    ["META-INF/versions/11/a/C.class", "a.C"], ["pkg/Hello.class", "pkg.Hello"], ["BOOT-INF/lib/x.jar", "x.jar"],
    ["web-inf/classes/a/D.CLASS", "a.D"], ["lib/BOOT-INF/classes/E.class", "lib.BOOT-INF.classes.E"]];
  for (const [path, named] of cases) {
    assert.equal(label({ path, name: path.split("/").pop() }), named, path);
    if (isClassFile(path)) assert.equal(classOfPath(path), named.replaceAll(".", "/"), path);
  }
});

test("a nested archive's source is named by its path from the archive shown, at any depth", () => {
  let source = { name: "app.jar", bytes: null, within: "" };
  for (const [name, within] of [["lib/a.jar", "lib/a.jar!"], ["b.jar", "lib/a.jar!b.jar!"], ["c/d.zip", "lib/a.jar!b.jar!c/d.zip!"]]) {
    const entries = [{ name: "X.class" }];
    source = nestedSource({ name, source }, null, entries);
    assert.deepEqual([source.name, source.within, source.entries], [`app.jar!${within}`, within, entries]);
  }
});

test("format characters in a name are shown visibly and kept from a download's name; long text is cut in its middle", () => {
  const { entries } = readDirectory(read("deep.zip"));
  const evil = entries.find((e) => e.name.includes("\u202e"));
  const shown = visible(label({ path: evil.name, name: evil.name }));
  assert.equal(shown, "evil⟨U+202E⟩gnp");
  assert.equal(forFile(evil.name), "evilgnp.class");
  // Each format character by its code point in four hex digits at least; a text's controls too.
  for (const [text, seen, asText] of [["soft\u00adhyphen", "soft⟨U+00AD⟩hyphen", "soft⟨U+00AD⟩hyphen"],
    ["tag\u{e0001}", "tag⟨U+E0001⟩", "tag⟨U+E0001⟩"], ["a\nb\u001b\u009f", "a\nb\u001b\u009f", "a⟨U+000A⟩b⟨U+001B⟩⟨U+009F⟩"],
    ["\u00e9\u4e2d", "\u00e9\u4e2d", "\u00e9\u4e2d"], ["del\u007f", "del\u007f", "del⟨U+007F⟩"]]) {
    assert.deepEqual([visible(text), visibleText(text)], [seen, asText], text);
  }
  // A download's name drops every format character, not the bidi controls alone.
  assert.equal(forFile("zero\u200bwidth\u00ad\u2066.class"), "zerowidth.class");
  // Running text of 300 characters is shown whole; a longer one keeps its first and last 150.
  const long = `${"a".repeat(150)}b${"c".repeat(150)}`;
  assert.deepEqual([shortened(long.slice(1)), shortened(long)], [long.slice(1), `${"a".repeat(150)}…${"c".repeat(150)}`]);
});

test("an archive is known by its first bytes, a local header's or an empty one's end, or by its name", () => {
  const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
  for (const [name, start, archive] of [["a.bin", "PK\x03\x04", true], ["a.bin", "PK\x05\x06", true],
    ["a.bin", "PK\x03\x05", false], ["a.bin", "PK\x05\x04", false], ["a.bin", "PK\x03", false],
    ["A.WAR", "\xca\xfe\xba\xbe", true], ["a.class", "PK\x01\x02", false]]) {
    assert.equal(isArchive(name, bytes(start)), archive, `${name} ${JSON.stringify(start)}`);
  }
});

test("archives with nothing to list say why", () => {
  const cases = [
    ["empty.zip", /^it holds no files$/],
    ["folders.zip", /^it holds no files$/],
    ["text.zip", /^it holds no class files among its 1 file$/],
    ["manifest.jar", /^it holds no class files, only META-INF\/MANIFEST\.MF$/],
    ["nested.jar", /^it holds no class files, only an archive inside it \(BOOT-INF\/lib\/inner\.jar\)/],
    ["stored.jar", /^$/],
  ];
  for (const [name, pattern] of cases) assert.match(nothingToList(readDirectory(read(name)).entries), pattern, name);
});

test("zip64: the counts of the zip64 end record, and sizes from an entry's extra field, as zipfile reads them", async () => {
  for (const name of ["zip64-count.zip", "zip64-entry.zip"]) {
    const bytes = read(name);
    const { entries, note } = readDirectory(bytes);
    const expected = oracle(name);
    assert.equal(note, "", name);
    assert.deepEqual(entries.map((e) => [e.name, e.size]), expected.map(([n, size]) => [n, size]), name);
    assert.equal(Buffer.from(await extract(bytes, entries[0])).toString("hex"), expected[0][2], name);
  }
});

test("archives the reader can't take are refused as before", async () => {
  assert.throws(() => readDirectory(read("zip64.zip")), refused(/zip64/));
  assert.throws(() => readDirectory(read("broken.jar")), refused(/end of central directory/));
  const encrypted = read("encrypted.zip");
  await assert.rejects(extract(encrypted, readDirectory(encrypted).entries[0]), refused(/encrypted/));
  const bzip2 = read("bzip2.jar");
  await assert.rejects(extract(bzip2, readDirectory(bzip2).entries[0]), refused(/method 12/));
});

// zipfile judges each archive of zip_cases.py: where it reads the directory the reader gives the
// same entries, and each entry's bytes where zipfile reads them whole; where zipfile refuses, the
// reader refuses (a directory whose every entry zipfile can't read may be refused whole), and
// where zipfile reads fewer bytes than the directory gives, the reader refuses the entry.
test("the reader reads what zipfile reads, and refuses what it refuses, over random and broken archives", async () => {
  const cases = path.join(work, "cases");
  execFileSync("python3", [path.join(here, "zip_cases.py"), cases]);
  const judged = JSON.parse(fs.readFileSync(path.join(cases, "cases.json"), "utf8"));
  for (const [name, expected] of Object.entries(judged)) {
    const bytes = new Uint8Array(fs.readFileSync(path.join(cases, name)));
    if (expected.refused) {
      assert.throws(() => readDirectory(bytes), ArchiveError, `${name}: ${expected.refused}`);
      continue;
    }
    const noneRead = expected.contents.length > 0 && expected.contents.every((c) => c.refused);
    let entries;
    try {
      ({ entries } = readDirectory(bytes));
    } catch (error) {
      assert.ok(noneRead && error instanceof ArchiveError, `${name}: ${error.message}`);
      continue;
    }
    assert.deepEqual(entries.map((e) => [e.name, e.size, e.compressed, e.crc, e.header]), expected.entries, name);
    for (const [k, e] of entries.entries()) {
      const want = expected.contents[k];
      const got = await extract(bytes, e).then((out) => Buffer.from(out).toString("hex"), (error) => error);
      if (want.refused || !want.whole) {
        assert.ok(got instanceof ArchiveError, `${name}: ${e.name} read, where zipfile says ${want.refused ?? "fewer bytes"}`);
      } else {
        assert.equal(got, want.hex, `${name}: ${e.name}`);
      }
    }
  }
});

test.after(() => fs.rmSync(work, { recursive: true, force: true }));
