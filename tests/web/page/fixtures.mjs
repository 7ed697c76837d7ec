// The files the page's cases open, written once under the run's folder: the golden inputs, the
// archives, class files made for a case, and the program's listings of them.
import fs from "node:fs";
import path from "node:path";
import { generated, goldenInputs, hello, makeArchives, nativeRunner, top } from "./harness.mjs";

export function makeFixtures(work, program) {
  const native = nativeRunner(program, work);
  const inputs = goldenInputs(work);
  const input = (name) => path.join(inputs, `${name}.class`);
  const written = (name, bytes) => {
    const file = path.join(work, name);
    fs.writeFileSync(file, bytes);
    return file;
  };
  const later = (from) => {  // major version 52, a later layout's
    const bytes = fs.readFileSync(from);
    bytes.writeUInt16BE(52, 6);
    return bytes;
  };
  // Four Utf8 constants of 500 U+0080 each (c2 80), which the listing shows as the byte 0x80.
  const text = Buffer.from("c280".repeat(500), "hex");
  const constant = Buffer.concat([Buffer.from([1, text.length >> 8, text.length & 255]), text]);
  const pairs = path.join(top, "tests", "java", "pairs");
  return {
    work, native, inputs, input, hello,
    // The listing's lines of the program's listing of file.
    nativeLines: (file) => native(file).listing.toString("latin1").split("\n"),
    // A copy of from under another name.
    named: (name, from) => written(name, fs.readFileSync(from)),
    archive: makeArchives(work, inputs),
    java: (name) => path.join(top, "tests", "java", name),
    version: (pair, side, name) => path.join(pairs, pair, side, `${name}.class`),
    // A side of a pair that changes the class Api in one way the verdicts judge.
    verdictPair: (pair, side) => path.join(top, "tests", "java", "verdicts", side === "old" ? "base" : pair, "Api.class"),
    big: generated(work, "Big.class", 2),
    huge: generated(work, "Huge.class", 30),  // its listing is past 512 MiB: more than one string holds
    used: generated(work, "Used.class", 5),  // a method invoked from some 250 places
    trailing: written("Trailing.class", Buffer.concat([fs.readFileSync(hello), Buffer.from([1, 2, 3, 4])])),
    newer: written("Newer.class", later(input("pool_tag_13"))),
    newer16: written("Newer16.class", later(input("attr_unknown_1024"))),
    noMagic: written("NoMagic.class", Buffer.from("00febabe0003002d0000", "hex")),
    // Ends in the first method's code: 1 of 2 methods listed.
    cut: written("Cut.class", fs.readFileSync(hello).subarray(0, 0x250)),
    // The 2 MB class cut short: thousands of lines, then an error.
    cutLong: written("CutLong.class", fs.readFileSync(path.join(work, "Big.class")).subarray(0, 40000)),
    c1: written("C1.class", Buffer.concat([Buffer.from("cafebabe0003002d0005", "hex"), constant, constant, constant,
      constant, Buffer.from("00010000000000000000000000000000", "hex")])),
  };
}
