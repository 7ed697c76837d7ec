// The pools' workers, run by node's test runner against stand-in workers: a worker serves runs until
// its runs are made, then another takes its place; one that crashed or was stopped mid-run is never
// handed another run; the workers a pool leaves are kept for the next pool.
import { test } from "node:test";
import assert from "node:assert/strict";

// A stand-in for the browser's Worker: it answers each run as told by the first byte of the class
// file (0: the run's answer, 1: an error in the worker, 2: no answer until stopped, 3: the program's
// refusal).
const started = [];
class StandIn {
  constructor() {
    this.served = 0;
    this.ended = false;
    started.push(this);
  }
  postMessage(message) {
    if (message.type === "module") return;
    assert.equal(this.ended, false, "a run was handed to a worker that was let go");
    this.served++;
    const how = message.bytes[0];
    setImmediate(() => {
      if (how === 0) this.onmessage({ data: { type: message.type === "list" ? "listed" : "indexed", by: this } });
      else if (how === 1) this.onerror({ preventDefault() {}, message: "crashed" });
      else if (how === 3) this.onmessage({ data: { type: "failed", reason: "refused" } });
    });
  }
  terminate() {
    this.ended = true;
  }
}
globalThis.Worker = StandIn;
globalThis.navigator ??= { hardwareConcurrency: 4 };
globalThis.document = { getElementById: (id) => ({ textContent: id === "module-data" ? "AGFzbQEAAAA=" : "" }) };
const { KEPT_MOST, RUNS_MOST } = await import("../../web/bounds.js");
const { makePool, warm } = await import("../../web/workers.js");

const run = (how) => new Uint8Array([how]);
const live = () => started.filter((w) => !w.ended);

test("a worker serves its runs, then another takes its place", async () => {
  const pool = makePool(1);
  const first = (await pool.list(run(0))).by;
  for (let i = 1; i < RUNS_MOST; i++) assert.equal((await pool.list(run(0))).by, first, `run ${i}`);
  assert.equal(first.ended, true, "the worker is let go once its runs are made");
  const next = (await pool.list(run(0))).by;
  assert.notEqual(next, first);
  assert.equal(first.served, RUNS_MOST);
  pool.end();
});

test("a worker that crashed, or was stopped mid-run, takes no other run", async () => {
  const pool = makePool(1);
  const before = (await pool.list(run(0))).by;
  await assert.rejects(pool.list(run(1)), /crashed/);
  assert.equal(before.ended, true);
  const after = (await pool.list(run(0))).by;
  assert.notEqual(after, before);
  // A refusal the program reports is no crash: the worker goes on.
  await assert.rejects(pool.list(run(3)), /refused/);
  assert.equal((await pool.list(run(0))).by, after);
  const hung = pool.list(run(2));
  await new Promise((resolve) => setImmediate(resolve));
  pool.end();
  await assert.rejects(hung, /stopped/);
  assert.equal(after.ended, true);
  const again = makePool(1);
  assert.notEqual((await again.list(run(0))).by, after);
  again.end();
});

test("a pool runs at most its size at once, the rest in the order asked", async () => {
  const runs = () => started.reduce((n, w) => n + w.served, 0);
  const before = runs();
  const pool = makePool(2);
  const hung = [pool.list(run(2)), pool.list(run(2)), pool.list(run(2))];
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(runs() - before, 2);
  pool.end();
  for (const list of hung) await assert.rejects(list, /stopped/);
  const one = makePool(1);
  const done = [];
  await Promise.all([0, 1, 2].map((k) => one.list(run(0)).then(() => done.push(k))));
  assert.deepEqual(done, [0, 1, 2]);
  one.end();
});

test("a kept worker that fails while it waits is let go, not handed the next run", async () => {
  const pool = makePool(1);
  const kept = (await pool.list(run(0))).by;
  pool.end();
  kept.onerror({ preventDefault() {}, message: "crashed while idle" });
  assert.equal(kept.ended, true);
  const next = makePool(1);
  assert.notEqual((await next.list(run(0))).by, kept);
  next.end();
});

test("the workers a pool leaves serve the next pool, as many as are kept", async () => {
  const wide = makePool(KEPT_MOST + 2);
  const used = new Set((await Promise.all(Array.from({ length: KEPT_MOST + 2 }, () => wide.list(run(0))))).map((m) => m.by));
  wide.end();
  const count = started.length;
  const next = makePool(2);
  const served = await Promise.all([next.list(run(0)), next.list(run(0))]);
  assert.equal(started.length, count, "no worker started for the next pool");
  assert.ok(served.every((m) => used.has(m.by)));
  assert.equal(live().length, KEPT_MOST, "the workers past those kept are let go");
  next.end();
});

test("workers warmed ahead serve the pool that comes, and no more are started", async () => {
  const page = await import("../../web/workers.js?warmed");  // a page whose pools have kept none yet
  const count = started.length;
  page.warm(2);
  page.warm(2);
  const warmed = started.slice(count);
  assert.equal(warmed.length, 2);
  const pool = page.makePool(2);
  const served = await Promise.all([pool.list(run(0)), pool.list(run(0))]);
  assert.equal(started.length, count + 2);
  assert.deepEqual(new Set(served.map((m) => m.by)), new Set(warmed));
  pool.end();
});
