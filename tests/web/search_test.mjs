// The page's search against grep -o -b (byte offsets, no two matches overlapping) over the
// program's own listings, in pieces of every size; ISO-8859-1 byte for byte; and hex: patterns
// against the class file's bytes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { writeFileSync } from "node:fs";
import { KEPT } from "../../web/bounds.js";
import { bytePattern, lineOfOffset, makeSearch } from "../../web/search.js";
import { chunkedListing } from "../../web/run.js";

const here = path.dirname(new URL(import.meta.url).pathname);
// The program whose listings are searched: a command, its words parted by "|".
const program = process.env.KLASDUMP?.split("|");
const work = mkdtempSync(path.join(os.tmpdir(), "klasdump-search-"));

function listingOf(file) {
  const out = path.join(work, "out.lst");
  try {
    execFileSync(program[0], [...program.slice(1), file, out]);
  } catch {
    // an error report exits with 1; the listing is written up to it
  }
  return out;
}

// Every match, searched to the end.
function all(listing, file, query, piece) {
  const search = makeSearch(listing, file, query, Infinity, piece);
  while (search.step());
  return search.matches;
}

// grep's byte offsets of each match, case folded as the page folds ASCII; the query's bytes are
// its characters' (ISO-8859-1), written to a file as an argument would be UTF-8.
function grep(file, query) {
  const pattern = path.join(work, "pattern");
  writeFileSync(pattern, Buffer.from(query, "latin1"));
  try {
    const out = execFileSync("grep", ["-o", "-b", "-i", "-F", "-f", pattern, file], { env: { LC_ALL: "C" } });
    return out.toString("latin1").split("\n").filter(Boolean).map((l) => Number(l.split(":")[0]));
  } catch {
    return [];  // grep exits with 1 for no match
  }
}

const classes = ["examples/Hello.class", "tests/java/Switches.class", "tests/java/Members.class"];
const queries = ["0000", "00", "invoke", "[0001] [0000]", "Ljava/lang/String;", "a", "no such text"];

test("text: grep -o's matches, in pieces of any size", { skip: !program && "KLASDUMP is not set" }, () => {
  for (const name of classes) {
    const lst = listingOf(path.join(here, "..", "..", name));
    const listing = new Uint8Array(readFileSync(lst));
    for (const query of queries) {
      const expected = grep(lst, query);
      for (const piece of [5, 64, 4096, undefined]) {
        assert.deepEqual(all(listing, null, query, piece), expected, `${name} "${query}" in pieces of ${piece}`);
      }
    }
  }
  // The sample's "0000": 141, where overlapping matches would be 193.
  const hello = new Uint8Array(readFileSync(listingOf(path.join(here, "..", "..", "examples", "Hello.class"))));
  assert.equal(all(hello, null, "0000").length, 141);
});

// A random listing's bytes: lines of hex, indices, labels and bytes without case beyond ASCII (C1
// controls, signs), where grep -i folds the letters the page folds.
function generated(random, lines) {
  const words = ["0000", "00", "0a0b", "[0001]", "[0000]", "invoke", "INVOKE", "aaa", "Aa", "ldc", "\x80\x9f", "\xd7\xf7", " ", " : "];
  const text = Array.from({ length: lines }, () =>
    Array.from({ length: 1 + Math.floor(random() * 12) }, () => words[Math.floor(random() * words.length)]).join("")).join("\n");
  return Buffer.from(text, "latin1");
}

// A seeded generator, so that a failure is met again.
function seeded(seed) {
  let x = seed >>> 0;
  return () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    return (x >>> 0) / 2 ** 32;
  };
}

test("text: grep -o's matches over generated listings, in pieces of any size", () => {
  const random = seeded(61);
  const file = path.join(work, "generated.lst");
  for (let round = 0; round < 12; round++) {
    const listing = generated(random, 1 + Math.floor(random() * 400));
    writeFileSync(file, listing);
    // Queries cut from the listing itself, and the kinds that overlap themselves.
    const cut = (n) => {
      const at = Math.floor(random() * Math.max(listing.length - n, 1));
      return listing.subarray(at, at + n).toString("latin1");
    };
    for (const query of [cut(1), cut(3), cut(9), "aa", "00", "aAa", "0000 00", "\x9f", "\xd7\xf7"].filter((q) => !q.includes("\n"))) {
      const expected = grep(file, query);
      for (const piece of [1, 7, 100, undefined]) {
        const search = makeSearch(new Uint8Array(listing), null, query, Infinity, piece);
        while (search.step());
        assert.deepEqual([search.matches, search.count], [expected, expected.length], `round ${round} "${query}" in pieces of ${piece}`);
      }
    }
  }
});

test("a listing's search keeps its first million matches and counts them all", () => {
  const listing = new TextEncoder().encode("ab".repeat(KEPT + 5000));
  const search = makeSearch(listing, null, "b", KEPT);
  while (search.step());
  assert.deepEqual([search.matches.length, search.matches[KEPT - 1], search.count], [1000000, 2 * KEPT - 1, KEPT + 5000]);
});

test("a match's line is the line that holds its first byte, a line's first byte its own", () => {
  const lineStarts = Uint32Array.of(0, 10, 25);
  for (const [offset, line] of [[0, 0], [9, 0], [10, 1], [11, 1], [24, 1], [25, 2], [99, 2]]) {
    assert.equal(lineOfOffset(lineStarts, 3, offset), line, `offset ${offset}`);
  }
});

test("text is ISO-8859-1 byte for byte, any case", () => {
  const listing = Uint8Array.of(0x41, 0x80, 0x9f, 0x42, 0xc9, 0x61);  // A, two C1 controls, B, É, a
  assert.deepEqual(all(listing, null, "\u0080\u009f"), [1]);
  assert.deepEqual(all(listing, null, "€"), []);  // what windows-1252 would read 0x80 as
  assert.deepEqual(all(listing, null, "bé"), [3]);
  assert.deepEqual(all(listing, null, "aa"), []);
  assert.deepEqual(all(listing, null, "A"), [0, 5]);
});

test("hex: a byte pattern in the class file, across items, none overlapping", () => {
  const file = new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class")));
  assert.deepEqual(all(null, file, "hex:0009bb"), [0x282]);
  assert.deepEqual(all(null, file, "HEX: 00 09 bb"), [0x282]);
  assert.deepEqual(bytePattern("hex:ca\tfe \n ba  be"), Uint8Array.of(0xca, 0xfe, 0xba, 0xbe));  // any white space
  const zeros = Uint8Array.of(0, 0, 0, 0, 0, 1, 0, 0);
  for (const piece of [1, 2, 3, undefined]) assert.deepEqual(all(null, zeros, "hex:0000", piece), [0, 2, 6]);
  assert.equal(bytePattern("hex:0g"), null);
  assert.equal(bytePattern("hex:000"), null);
  assert.equal(bytePattern("cafe"), null);
});

test("a search keeps its first matches up to its limit and counts every one", () => {
  const listing = new TextEncoder().encode("ab".repeat(1000));
  const search = makeSearch(listing, null, "b", 10, 7);
  while (search.step());
  assert.deepEqual(search.matches, [1, 3, 5, 7, 9, 11, 13, 15, 17, 19]);
  assert.equal(search.count, 1000);
  assert.ok(search.done);
  const bytes = makeSearch(null, Uint8Array.from({ length: 100 }, () => 7), "hex:0707", 3, 9);
  while (bytes.step());
  assert.deepEqual([bytes.matches, bytes.count], [[0, 2, 4], 50]);
});


test("a listing in chunks reads and searches as the same bytes in one", () => {
  const whole = new TextEncoder().encode("0000 : 0a0b  invoke 0001\n".repeat(50));
  const chunks = [whole.subarray(0, 7), whole.subarray(7, 700), whole.subarray(700)];
  const listing = chunkedListing(chunks);
  assert.equal(listing.length, whole.length);
  assert.equal(listing.text(3, 705), new TextDecoder().decode(whole.subarray(3, 705)));
  assert.deepEqual([listing.byteAt(6), listing.byteAt(7), listing.byteAt(whole.length)], [whole[6], whole[7], undefined]);
  for (const piece of [5, 64, undefined]) {
    assert.deepEqual(all(listing, null, "invoke 0001", piece), all(whole, null, "invoke 0001", piece));
  }
});
