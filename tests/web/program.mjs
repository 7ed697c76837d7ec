// The program as the page runs it, in node: the web build's glue and the worker's script (both in
// KLASDUMP_WEB) in a realm of their own, runs of it as the page makes them, and the inputs they run.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";
import { deflateRawSync } from "node:zlib";
import { crc32 } from "../../web/archive.js";
import { prepare } from "../../web/prepare.js";

const here = path.dirname(new URL(import.meta.url).pathname);

// Every golden input, every javac-built class and the sample, as files, in name order.
export function goldenInputs() {
  const dir = mkdtempSync(path.join(os.tmpdir(), "klasdump-records-"));
  const golden = path.join(here, "..", "golden");
  execFileSync("python3", [path.join(here, "..", "golden.py"), "--inputs", dir,
    ...readdirSync(golden).filter((f) => f.endsWith(".txt")).map((f) => path.join(golden, f))]);
  const files = readdirSync(dir).map((f) => path.join(dir, f));
  const java = path.join(here, "..", "java");
  for (const f of readdirSync(java, { recursive: true })) {
    if (String(f).endsWith(".class")) files.push(path.join(java, String(f)));
  }
  files.push(path.join(here, "..", "..", "examples", "Hello.class"));
  return files.sort();
}

// The worker's script in a realm of its own, handed the program's module.
function workerRealm(web) {
  const context = vm.createContext({ self: { postMessage() {}, location: { href: "file:///worker.js" } },
    importScripts() {}, console, performance, crypto, TextDecoder, DecompressionStream, setTimeout });
  vm.runInContext(readFileSync(path.join(web, "klasdump_web.js"), "utf8"), context);
  vm.runInContext(readFileSync(path.join(web, "worker.js"), "utf8"), context);
  const module = new WebAssembly.Module(readFileSync(path.join(web, "klasdump_web.wasm")));
  context.self.onmessage({ data: { type: "module", module } });
  return context;
}

// The worker asked for the index's record of a class file stored under name in an archive,
// deflated where deflate is set, as the page asks it: what it answers, the indexed message's
// record or the failed message's reason.
export function indexer(web = process.env.KLASDUMP_WEB) {
  const context = workerRealm(web);
  return async (bytes, name, deflate = false) => {
    const data = deflate ? deflateRawSync(bytes) : bytes;
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    const entry = { name, size: bytes.length, flags: 0, compressed: data.length, method: deflate ? 8 : 0, crc: crc32(bytes), header: 0 };
    let answer = null;
    context.self.postMessage = (message) => { if (message.type !== "progress") answer = message; };
    await context.self.onmessage({ data: { type: "index", bytes: new Uint8Array(Buffer.concat([header, data])), entry,
      most: 1 << 26, name, id: 1 } });
    return answer.record ?? answer.reason;
  };
}

// The worker asked to inflate an entry given alone (entryAlone's bytes and entry) within most
// bytes, as the page asks it for a large entry chosen: its bytes, or the failed message's reason.
export function inflater(web = process.env.KLASDUMP_WEB) {
  const context = workerRealm(web);
  return async (bytes, entry, most) => {
    let answer = null;
    context.self.postMessage = (message) => { if (message.type !== "progress") answer = message; };
    await context.self.onmessage({ data: { type: "inflate", bytes, entry, most, id: 1 } });
    return answer.bytes ?? answer.reason;
  };
}

// The worker asked whether two archives' entries, each given alone (entryAlone's), hold the same
// bytes, as the page asks it: its answer, true or false. Questions asked at once are answered one
// after another, as a worker takes its messages.
export function comparer(web = process.env.KLASDUMP_WEB) {
  const context = workerRealm(web);
  let last = Promise.resolve();
  return (left, right) => (last = last.then(async () => {
    let answer = null;
    context.self.postMessage = (message) => { if (message.type !== "progress") answer = message; };
    await context.self.onmessage({ data: { type: "compare", left, right, most: 1 << 26, id: 1 } });
    return answer.same;
  }));
}

// The worker asked to list a class file as the page asks it: the messages it answers with, in order.
export function lister(web = process.env.KLASDUMP_WEB) {
  const context = workerRealm(web);
  return async (bytes) => {
    const said = [];
    context.self.postMessage = (message) => said.push(message);
    await context.self.onmessage({ data: { type: "list", bytes, id: 1, ahead: true } });
    return said;
  };
}

// The worker's run(bytes), with the listing's chunks joined, as checks read it whole; with split
// "worker" the chunks as the worker gives them, or with a number cut anew into chunks of that size.
export function program(web = process.env.KLASDUMP_WEB, split = "joined") {
  const context = workerRealm(web);
  return (bytes) => {
    const result = vm.runInContext("run", context)(bytes);
    if (split === "worker") return result;
    const whole = new Uint8Array(Buffer.concat(result.listing.map((c) => Buffer.from(c))));
    if (split === "joined") return { ...result, listing: whole };
    const chunks = [];
    for (let at = 0; at < whole.length; at += split) chunks.push(whole.slice(at, at + split));
    return { ...result, listing: chunks };
  };
}

// A run shown, as the page prepares it: { run, names, structure } for the bytes, listed under name.
export const shownRun = (run, name, bytes) => prepare(run(bytes), name, bytes);
