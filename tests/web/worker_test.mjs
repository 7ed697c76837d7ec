// The worker's growing buffers, run by node's test runner on the worker's built script: growing
// keeps every value, gives the values alone, and the limit is a refusal, not a wrong listing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import os from "node:os";
import { FIRST_LINES } from "../../web/protocol.js";
import { lister } from "./program.mjs";

// The worker's script as the page's build makes it: KLASDUMP_WEB is the web build's folder.
const web = process.env.KLASDUMP_WEB;
const skip = !web && "KLASDUMP_WEB is not set";
const source = web ? readFileSync(path.join(web, "worker.js"), "utf8") : "";

// The worker's script in a realm of its own.
function worker() {
  const context = vm.createContext({ self: {} });
  vm.runInContext(source, context);
  return (name) => vm.runInContext(name, context);  // a name of that realm's
}

// Values pushed one by one, then blocks larger than any doubling.
test("growing keeps every value", { skip }, () => {
  const realm = worker();
  const Words = realm("Uint32Array");
  const values = realm("growing")(Words, 1 << 22, 1000);
  const expected = [];
  for (let i = 0; i < 10000; i++) {
    values.push(i * 7);
    expected.push(i * 7);
  }
  for (const count of [(512 << 10) / 4, 200000]) {
    const block = Words.from({ length: count }, (_, i) => (i * 2654435761) >>> 0);
    values.append(block);
    for (const v of block) expected.push(v);
  }
  const done = values.done();
  assert.equal(done.length, expected.length);
  assert.equal(done.buffer.byteLength, expected.length * 4);  // the values alone
  const wrong = expected.findIndex((v, i) => done[i] !== v);
  assert.equal(wrong, -1, `value ${wrong} is ${done[wrong]}, not ${expected[wrong]}`);
});

test("growing refuses past its limit", { skip }, () => {
  const realm = worker();
  const bytes = realm("growing")(realm("Uint8Array"), 5000, 64);
  bytes.append(new (realm("Uint8Array"))(5000));
  assert.throws(() => bytes.push(1), (error) => error.constructor.name === "TooLarge");
  assert.equal(bytes.done().length, 5000);
});

// The listing in chunks: writes of every size across the chunks' bounds keep every byte, in order,
// and the limit is a refusal.
test("chunked keeps every byte across its chunks, and refuses past its limit", { skip }, () => {
  const realm = worker();
  const Bytes = realm("Uint8Array");
  const listing = realm("chunked")(100000, 4096);
  const expected = [];
  for (const n of [1, 4095, 4096, 4097, 10000, 3]) {
    const values = Bytes.from({ length: n }, (_, i) => (i * 31 + n) & 255);
    listing.append(values);
    for (const v of values) expected.push(v);
  }
  const chunks = listing.done();
  assert.ok(chunks.slice(0, -1).every((c) => c.length === 4096));
  const joined = Array.from(chunks).flatMap((c) => Array.from(c));
  assert.equal(listing.size, expected.length);
  assert.deepEqual(joined, expected);
  assert.throws(() => listing.append(new Bytes(100000)), (error) => error.constructor.name === "TooLarge");
  // From a small first chunk, each next one twice the last, up to the size.
  const growing = realm("chunked")(100000, 4096, 1024);
  growing.append(new Bytes(9000).fill(7));
  const sizes = Array.from(growing.done(), (c) => c.length);
  assert.deepEqual(sizes, [1024, 2048, 4096, 9000 - 7168]);
});

// The listing's first lines go ahead of it where its first write is not its last: once, before the
// listing, as its own text; a short listing comes whole at once.
test("the first lines are sent ahead of a long listing, as it holds them", { skip }, async () => {
  const here = path.dirname(new URL(import.meta.url).pathname);
  const long = path.join(mkdtempSync(path.join(os.tmpdir(), "klasdump-first-")), "Long.class");
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "0.1", long]);
  const list = lister();
  const kinds = (said) => said.map((m) => m.type).filter((t) => t !== "progress").join();
  const short = await list(new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class"))));
  assert.equal(kinds(short), "listed");
  const said = await list(new Uint8Array(readFileSync(long)));
  assert.equal(kinds(said), "first,listed");
  const { text, starts } = said.find((m) => m.type === "first");
  const { listing, lineStarts } = said.find((m) => m.type === "listed");
  assert.ok(listing.length > 1, "the listing takes more than one chunk");
  assert.equal(starts.length, FIRST_LINES + 1);
  assert.deepEqual(Array.from(starts), Array.from(lineStarts.subarray(0, FIRST_LINES + 1)));
  assert.ok(Buffer.from(text).equals(Buffer.from(listing[0].subarray(0, starts[FIRST_LINES]))));
});
