// The worker's growing buffers, run by node's test runner on the worker's built script: growing
// keeps every value, gives the values alone, and the limit is a refusal, not a wrong listing.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import vm from "node:vm";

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
