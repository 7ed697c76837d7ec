// A place in a link's fragment: what is read and what is refused, written and read back the same;
// every line of every golden input found again from its place; and a place in a changed file.
// Run by node's test runner; the runs need KLASDUMP_WEB, the web build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { crc32 } from "../../web/archive.js";
import { findPlace, identity, placeOf, readPlace, writePlace } from "../../web/place.js";
import { goldenInputs, program, shownRun } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = process.env.KLASDUMP_WEB;
const file = "file=Foo.jar;size=1043756;crc=9a3b5c2e";

test("a fragment is read strictly, and refused with its reason", () => {
  const read = [
    ["", {}],
    ["#", {}],
    [`#${file};entry=p/Foo.class;m=main(%5BLjava/lang/String%3B)V;pc=12`, { place: { file: "Foo.jar", size: 1043756,
      crc: "9a3b5c2e", entry: "p/Foo.class", m: "main([Ljava/lang/String;)V", pc: 0x12 } }],
    [`${file};t=pool;i=1f`, { place: { file: "Foo.jar", size: 1043756, crc: "9a3b5c2e", t: "pool", i: 0x1f } }],
    [`${file};L=35-42`, { place: { file: "Foo.jar", size: 1043756, crc: "9a3b5c2e", L: "35-42", lines: { first: 34, last: 41 } } }],
    // A format character is kept, to be shown visibly; a control character is refused.
    ["file=a%E2%80%AEb.class;size=1;crc=00000000", { place: { file: "a\u202eb.class", size: 1, crc: "00000000" } }],
  ];
  for (const [fragment, expected] of read) assert.deepEqual(readPlace(fragment), expected, fragment);
  const refused = [
    [`${file};at=`.padEnd(10000, "0"), "10000 characters long"],
    ["file=a%0Ab;size=1;crc=00000000", "control characters"],
    ["L14", "no part of a place"],
    [`${file};x=1`, "no part of a place"],
    [`${file};size=2`, "size twice"],
    [`${file};at=1;at=2`, "at twice"],
    ["file=%E2%80;size=1;crc=00000000", "not properly escaped"],
    [`${file.replace("9a3b5c2e", "9A3B5C2E")}`, "crc is not of the form"],
    ["file=a<b>;size=1;crc=00000000", "file is not of the form"],
    [`${file};pc=4`, "a pc outside any member"],
    [`${file};t=pool`, "a table without an index"],
    [`${file};L=9-3`, "backwards"],
    ["size=1;crc=00000000", "does not name a file"],
  ];
  for (const [fragment, why] of refused) assert.match(readPlace(fragment).refused ?? "", new RegExp(why), fragment.slice(0, 80));
});

test("a place written is read back as it was", () => {
  const place = { file: "a b;c=d.jar", size: 5, crc: "0000abcd", entry: "lib/x.jar!p/Q$1.class", m: "f:[I", at: "1c" };
  const { place: back } = readPlace(writePlace(place));
  assert.deepEqual(back, { ...place, at: 0x1c });
  assert.doesNotMatch(writePlace(place), /[ ;=]b|c=d/);
});

function identityOf(name, bytes) {
  return identity(name, bytes.length, crc32(bytes));
}

test("every line of every input is found again from its place", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const run = program();
  for (const f of goldenInputs()) {
    const bytes = new Uint8Array(readFileSync(f));
    const shown = shownRun(run, path.basename(f), bytes);
    const id = identityOf(path.basename(f), bytes);
    for (let line = 0; line < shown.run.lineCount; line++) {
      const item = shown.run.itemOfLine(line);
      const place = readPlace(writePlace(placeOf(shown, line, null, id))).place;
      const found = findPlace(shown, place, true);
      const expected = item >= 0 ? shown.run.itemLine[item] : line;
      assert.equal(found.line, expected, `${path.basename(f)}: line ${line} as ${writePlace(place)}`);
    }
  }
});

test("a place in a changed file goes to its member by name, or says it can't", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const run = program();
  const pair = (side) => path.join(here, "..", "java", "pairs", "inserted", side, "Counter.class");
  const [old, changed] = ["old", "new"].map((side) => {
    const bytes = new Uint8Array(readFileSync(pair(side)));
    return { shown: shownRun(run, "Counter.class", bytes), id: identityOf("Counter.class", bytes) };
  });
  const { run: r, names } = old.shown;
  const lines = [];
  for (let line = 0; line < r.lineCount; line++) {
    const place = placeOf(old.shown, line, null, old.id);
    if (place.pc !== undefined && !lines.some((p) => p.m === place.m)) lines.push(place);
    if (place.t === "pool" && !lines.some((p) => p.t)) lines.push(place);
  }
  assert.ok(lines.length >= 2, "a member's instruction and a constant");
  for (const place of lines) {
    const found = findPlace(changed.shown, readPlace(writePlace(place)).place, false);
    if (place.m === undefined) {
      assert.deepEqual([found.line, found.said], [-1, "its place can't be found in another file"]);
      continue;
    }
    const member = changed.shown.names.member(found.line);
    assert.equal(`${member.name}${member.descriptor}`, place.m.replace(":", ""), place.m);
    assert.match(found.said, /nearest place/);
  }
  const gone = findPlace(changed.shown, { ...old.id, m: "nothing()V" }, false);
  assert.deepEqual([gone.line, gone.said], [-1, "it has no member nothing"]);
  assert.ok(names.member !== undefined);
});
