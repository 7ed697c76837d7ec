// The marks file: written and read back onto the same file, and refused, with its reason, for
// another file or anything that is not a marks file of this page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { marksText, readMarks } from "../../web/marks.js";

const file = { file: "Hello.class", size: 726, crc: "aeb86b37" };
const marks = new Map([[14, "a note\nof two lines"], [5, ""], [183, "the last line, \u202e kept"]]);
const saved = marksText(file, null, marks);

test("marks are read back as they were written, by line", () => {
  const { marks: back, refused } = readMarks(saved, file, null, 184);
  assert.equal(refused, undefined);
  assert.deepEqual([...back].sort((a, b) => a[0] - b[0]), [...marks].sort((a, b) => a[0] - b[0]));
  assert.deepEqual(JSON.parse(saved).marks.map((m) => m.line), [6, 15, 184]);
  assert.equal(marksText(file, null, back), saved);
});

test("marks for another file, or of another form, are refused with the reason", () => {
  const doc = JSON.parse(saved);
  const edited = (change) => {
    const d = structuredClone(doc);
    change(d);
    return JSON.stringify(d);
  };
  const cases = [
    ["another CRC-32", saved, { ...file, crc: "aeb86b38" }, null, /for Hello.class, 726 bytes with CRC-32 aeb86b37/],
    ["another size", saved, { ...file, size: 727 }, null, /this file differs/],
    ["an entry of an archive", saved, file, "p/Hello.class", /this file differs/],
    ["not JSON", "{", file, null, /not JSON/],
    ["another schema", edited((d) => { d.schema = "x"; }), file, null, /no marks file/],
    ["a later version", edited((d) => { d.version = 2; }), file, null, /version 2/],
    ["a line past the listing", saved, file, null, /not a line of this listing/, 100],
    ["line 0", edited((d) => { d.marks[0].line = 0; }), file, null, /not a line/],
    ["a note that is no text", edited((d) => { d.marks[0].note = 5; }), file, null, /not a line of this listing with a note/],
    ["a control character", edited((d) => { d.marks[0].note = "a\u0007"; }), file, null, /control characters/],
    ["a line twice", edited((d) => { d.marks[1].line = 6; }), file, null, /marked twice/],
    ["too long", " ".repeat((1 << 20) + 1), file, null, /larger than/],
  ];
  for (const [what, text, f, entry, why, lines = 184] of cases) {
    assert.match(readMarks(text, f, entry, lines).refused ?? "", why, what);
  }
});
