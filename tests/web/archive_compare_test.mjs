// Two archives compared by entry: files paired by name and judged by size and CRC-32, then by their
// bytes in the worker (a CRC-32 that is forged, or one that two other contents share, found out),
// folders counted apart. Run by node's test runner with KLASDUMP_WEB, the web build's folder.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { entryAlone, readDirectory } from "../../web/archive.js";
import { confirmBytes, pairEntries, pairsSaid } from "../../web/archive_compare.js";
import { comparer } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const skip = !process.env.KLASDUMP_WEB && "KLASDUMP_WEB is not set";

test("entries are paired by name, judged by size and CRC-32 and then by their bytes; folders apart", { skip }, async () => {
  const work = mkdtempSync(path.join(os.tmpdir(), "klasdump-archive-compare-"));
  execFileSync("python3", [path.join(here, "archives.py"), work, path.join(here, "..", "..", "examples", "Hello.class"),
    path.join(here, "..", "java", "Shapes.class")]);
  const entries = (name) => {
    const bytes = new Uint8Array(readFileSync(path.join(work, name)));
    return readDirectory(bytes).entries.map((e) => Object.assign(e, { bytes }));
  };
  const sameBytes = comparer();
  const same = (l, r) => sameBytes(entryAlone(l.bytes, l), entryAlone(r.bytes, r));
  for (const [other, before, after, found] of [
    ["crc-old.jar", "2 entries: 0 changed, 0 added, 0 removed, 2 the same; 1 folder: 0 changed, 0 added, 0 removed, 1 the same",
      null, []],
    ["crc-lying.jar", "2 entries: 0 changed, 0 added, 0 removed, 2 the same; 2 folders: 0 changed, 1 added, 0 removed, 1 the same",
      "2 entries: 1 changed, 0 added, 0 removed, 1 the same; 2 folders: 0 changed, 1 added, 0 removed, 1 the same",
      ["p/data.bin"]],
    ["crc-forged.jar", "2 entries: 0 changed, 0 added, 0 removed, 2 the same; 1 folder: 0 changed, 0 added, 0 removed, 1 the same",
      "2 entries: 1 changed, 0 added, 0 removed, 1 the same; 1 folder: 0 changed, 0 added, 0 removed, 1 the same",
      ["p/data.bin"]],
    ["new.jar", "5 entries: 1 changed, 3 added, 1 removed, 0 the same; 1 folder: 0 changed, 0 added, 1 removed, 0 the same",
      null, []],
  ]) {
    const pairs = pairEntries(entries("crc-old.jar"), entries(other));
    assert.equal(pairsSaid(pairs), before, other);
    const progress = [];
    const changed = await confirmBytes(pairs.files, same, { progress: (done, total) => progress.push(`${done}/${total}`) });
    assert.deepEqual(changed.map((e) => e.name), found, other);
    assert.equal(pairsSaid(pairs), after ?? before, other);
    // Each entry alike by size and CRC-32 is asked once, and its progress told.
    const alike = Number(before.match(/^\d+ entries: .*?(\d+) the same/)[1]);
    assert.deepEqual(progress, Array.from({ length: alike }, (_, k) => `${k + 1}/${alike}`), other);
  }
});

test("the comparison by bytes stops when told, and a failed question counts as a difference", async () => {
  const files = Array.from({ length: 6 }, (_, k) => ({ name: `e${k}`, change: "same", pair: { left: k, right: k } }));
  let asked = 0;
  const stoppedAt = await confirmBytes(files, async () => ++asked < 3, { at: 1, stopped: () => asked >= 3 });
  assert.equal(stoppedAt, null);
  assert.equal(asked, 3);
  const again = files.map((e) => ({ ...e, change: "same" }));
  const changed = await confirmBytes(again, async (l) => {
    if (l === 2) throw new Error("no worker");
    return l !== 4;
  });
  assert.deepEqual(changed.map((e) => e.name).sort(), ["e2", "e4"]);
});
