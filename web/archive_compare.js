// Two archives compared by entry: files paired by name (the nth of a name with the nth) and judged
// by their size and CRC-32, then, where those agree, by their bytes; folders paired apart.

import { CHANGES, CHANGE } from "./compare.js";

const isFolder = (entry) => entry.name.endsWith("/");

// Entries of two lists paired by name, in the left's order and then the right's own:
// { ...entry (the right's, or the left's where it has none), change, pair: { left, right } }, with
// judge(l, r) the change of a pair found in both.
function paired(left, right, judge) {
  const keyOf = (entries) => {
    const seen = new Map();
    return entries.map((e) => {
      const n = seen.get(e.name) ?? 0;
      seen.set(e.name, n + 1);
      return `${e.name}\u0000${n}`;
    });
  };
  const rightOf = new Map(keyOf(right).map((k, j) => [k, right[j]]));
  const merged = [];
  keyOf(left).forEach((k, i) => {
    const l = left[i];
    const r = rightOf.get(k);
    rightOf.delete(k);
    merged.push({ ...(r ?? l), change: r ? judge(l, r) : "removed", pair: { left: l, right: r ?? null } });
  });
  for (const r of rightOf.values()) merged.push({ ...r, change: "added", pair: { left: null, right: r } });
  merged.forEach((e, index) => Object.assign(e, { index }));
  return merged;
}

// The two archives' entries (as their directories give them) paired: { files, folders }, a file
// the same where its size and CRC-32 agree (until its bytes say otherwise), a folder where it is in
// both.
export function pairEntries(left, right) {
  const files = paired(left.filter((e) => !isFolder(e)), right.filter((e) => !isFolder(e)),
    (l, r) => (r.size === l.size && r.crc === l.crc ? "same" : "changed"));
  const folders = paired(left.filter(isFolder), right.filter(isFolder), () => "same");
  return { files, folders };
}

// "3 entries: 1 changed, 0 added, 0 removed, 2 the same; 2 folders: 0 changed, 1 added, 0 removed,
// 1 the same", the folders' only where there are folders.
export function pairsSaid({ files, folders }) {
  const said = (list) => CHANGES.map((c) => `${list.filter((e) => e.change === c).length} ${CHANGE[c].said}`).join(", ");
  const entries = `${files.length} entries: ${said(files)}`;
  return folders.length ? `${entries}; ${folders.length} folder${folders.length === 1 ? "" : "s"}: ${said(folders)}` : entries;
}

// The files judged the same by size and CRC-32, compared by their bytes: same(left, right)
// resolves to whether they are (a rejection counts as not), at most at once of them asked at a
// time; a file found to differ is changed, and found(entry) hears of it; progress(done, total)
// after each. Resolves to the files found changed, or null where stopped() says to stop.
export async function confirmBytes(files, same, { at: atOnce = 4, found = () => {}, progress = () => {}, stopped = () => false } = {}) {
  const asked = files.filter((e) => e.change === "same");
  const changed = [];
  let next = 0;
  let done = 0;
  async function lane() {
    while (next < asked.length && !stopped()) {
      const e = asked[next++];
      const alike = await same(e.pair.left, e.pair.right).catch(() => false);
      if (stopped()) return;
      if (!alike) {
        e.change = "changed";
        changed.push(e);
        found(e);
      }
      progress(++done, asked.length);
    }
  }
  await Promise.all(Array.from({ length: Math.min(atOnce, asked.length) }, lane));
  return stopped() ? null : changed;
}
