// The program's workers: its module compiled once for the page, a worker started with it, and
// pools of workers that list class files side by side for the runs no view is waiting on (the two
// sides of a comparison, the classes of an archive's index), drawn from workers kept warm for the
// page's life.

import { ArchiveError } from "./archive.js";
import { KEPT_MOST, RUNS_MOST } from "./bounds.js";
import { MESSAGE } from "./protocol.js";

const moduleBytes = Uint8Array.from(atob(document.getElementById("module-data").textContent.trim()),
  (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([document.getElementById("worker-source").textContent],
  { type: "text/javascript" }));

// Settles once the module is compiled: a worker's list message is posted after it, so that the
// worker has the module first.
export const ready = compiled;

// A worker that is handed the compiled module as soon as it is compiled.
export function startWorker() {
  const worker = new Worker(workerUrl);
  compiled.then((module) => worker.postMessage({ type: MESSAGE.module, module }));
  return worker;
}

const COPY_PIECE = 16 << 20;  // bytes the page copies between two frames to hand to a worker

// Inflates an entry given alone (entryAlone's bytes and entry) in a worker of its own, so that no
// entry stops the page's frames: its span copied a piece a frame, then inflated and checked there.
// Resolves to its bytes; rejects with why the worker refused it, or once cancelled() holds.
// progress(n) hears how many bytes are inflated.
export async function inflateApart(bytes, entry, most, { progress, cancelled } = {}) {
  const stop = new ArchiveError(`${entry.name}: cancelled while it was inflated`);
  const copy = new Uint8Array(bytes.length);
  for (let at = 0; at < bytes.length; at += COPY_PIECE) {
    copy.set(bytes.subarray(at, at + COPY_PIECE), at);
    await new Promise((resolve) => setTimeout(resolve));
    if (cancelled?.()) throw stop;
  }
  await ready;
  const worker = startWorker();
  let watch = null;
  try {
    return await new Promise((resolve, reject) => {
      worker.onmessage = ({ data }) => {
        if (data.type === MESSAGE.progress) progress?.(data.done);
        else if (data.type === MESSAGE.inflated) resolve(data.bytes);
        else if (data.type === MESSAGE.failed) reject(new ArchiveError(data.reason));
      };
      worker.onerror = (event) => {
        event.preventDefault();
        reject(new ArchiveError(`${entry.name} could not be inflated: ${event.message || "its worker failed"}`));
      };
      watch = setInterval(() => cancelled?.() && reject(stop), 50);
      worker.postMessage({ type: MESSAGE.inflate, bytes: copy, entry, most, id: 1 }, [copy.buffer]);
    });
  } finally {
    clearInterval(watch);
    worker.terminate();
  }
}

// What a worker answers to what send() sends it: its message of type answer, or a rejection with
// why it failed (or "stopped", by the worker's stop()); broken() hears of a worker that failed in
// itself.
function answered(worker, answer, send, broken) {
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (data.type === answer) resolve(data);
      else if (data.type === MESSAGE.failed) reject(new Error(data.reason));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      broken();
      reject(new Error(`The program failed: ${event.message || "an error in its worker"}`));
    };
    worker.onmessageerror = () => reject(new Error("The program's result could not be received."));
    worker.stop = () => reject(new Error("stopped"));
    send();
  });
}

// The pools' workers that no run holds, each ready for the next; one that fails while it waits is
// let go.
const idle = [];
function keep(worker) {
  worker.onmessage = null;
  worker.onmessageerror = null;
  worker.stop = null;
  worker.onerror = (event) => {
    event.preventDefault();
    idle.splice(idle.indexOf(worker), 1);
    worker.terminate();
  };
  if (idle.length < KEPT_MOST) idle.push(worker);
  else worker.terminate();
}

// Starts workers until n are kept ready (as many as are kept at most), for a pool about to come:
// a comparison whose file is being chosen.
export function warm(n) {
  while (idle.length < Math.min(n, KEPT_MOST)) keep(Object.assign(startWorker(), { runs: 0 }));
}

// A pool of at most size workers. list(bytes) resolves to what the worker sent for them (the
// listed message), index(bytes, entry, most, name) to the index's record of an archive's entry of
// at most most bytes, given alone (entryAlone's bytes and entry; the indexed message),
// compare(left, right, most) to whether two entries given alone hold the same bytes, or each
// rejects with why it failed; end() stops the runs still made, and the lists waiting, and keeps
// the pool's other workers for the next pool.
export function makePool(size) {
  const waiting = [];
  const busy = new Set();
  let ended = false;

  function claim() {
    const worker = idle.pop() ?? Object.assign(startWorker(), { runs: 0 });
    busy.add(worker);
    return worker;
  }
  const take = () => (busy.size < size ? claim() : new Promise((resolve) => waiting.push(resolve)));
  // A worker done with a run: kept, or let go (broken, stopped, or its runs made) and a fresh one
  // kept in its place; then the next list waiting takes one.
  function give(worker, broken) {
    busy.delete(worker);
    if (broken || worker.stopped || ++worker.runs >= RUNS_MOST) {
      worker.terminate();
      keep(Object.assign(startWorker(), { runs: 0 }));
    } else {
      keep(worker);
    }
    if (!ended && waiting.length) waiting.shift()(claim());
  }

  // The listing of a class (list), or the record of the archive's index for it (index).
  const list = (bytes) => ask(bytes, MESSAGE.listed, (worker, copy) =>
    worker.postMessage({ type: MESSAGE.list, bytes: copy, id: 0 }, [copy.buffer]));
  const index = (bytes, entry, most, name) => ask(bytes, MESSAGE.indexed, (worker, copy) =>
    worker.postMessage({ type: MESSAGE.index, bytes: copy, entry, most, name, id: 0 }, [copy.buffer]));
  // Whether two archives' entries, each given alone, hold the same bytes (the compared message's).
  const compare = (left, right, most) => ask(left.bytes, MESSAGE.compared, (worker, copy) => {
    const other = right.bytes.slice();
    worker.postMessage({ type: MESSAGE.compare, left: { bytes: copy, entry: left.entry },
      right: { bytes: other, entry: right.entry }, most, id: 0 }, [copy.buffer, other.buffer]);
  }).then((answer) => answer.same);

  async function ask(bytes, answer, post) {
    if (ended) throw new Error("stopped");
    const worker = await take();
    if (!worker) throw new Error("stopped");
    let broken = false;
    try {
      await ready;
      if (ended) throw new Error("stopped");
      return await answered(worker, answer, () => post(worker, bytes.slice()), () => {
        broken = true;
      });
    } finally {
      give(worker, broken);
    }
  }

  // A run still made is stopped with its worker: nothing else ends it.
  function end() {
    ended = true;
    for (const worker of busy) {
      worker.stopped = true;
      worker.terminate();
      worker.stop?.();
    }
    for (const resolve of waiting.splice(0)) resolve(null);
  }
  return { list, index, compare, end };
}
