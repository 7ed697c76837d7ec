// Two archives' class entries judged for callers in the background, as they are compared by
// entry: a pool of workers lists both sides of each changed class, each entry's row takes its
// verdict, and a table of the packages stands before the entries; build metadata can be set aside.

import { extract, isClassFile } from "./archive.js";
import { archiveReportJson, archiveReportMarkdown, judgeEntries, onlyBuildNoise, packageTable } from "./archive_verdict.js";
import { JUDGING_WORKERS } from "./bounds.js";
import { prepare } from "./prepare.js";
import { forFile, visible } from "./untrusted.js";
import { VERDICT_WORDS } from "./verdict.js";
import { makePool } from "./workers.js";

const box = document.getElementById("packages-box");
const note = document.getElementById("packages-note");
const rows = document.getElementById("packages");
const asideMetadata = document.getElementById("aside-metadata");
const downloads = { md: document.getElementById("download-archives-md"), json: document.getElementById("download-archives-json") };
const urls = { md: null, json: null };

let job = null;       // the judging under way, or done: { cancelled, merged, files, redraw }

// Stops the judging under way and hides the table.
export function stopJudging() {
  if (job) job.cancelled = true;
  job = null;
  box.hidden = true;
  for (const [kind, a] of Object.entries(downloads)) {
    if (urls[kind]) URL.revokeObjectURL(urls[kind]);
    urls[kind] = null;
    a.href = "#";
  }
}

// Judges a comparison's merged entries (each with pair.left and pair.right, entries of their
// archives) of two files ({ name, size } each), each read within most(entry) bytes; redraw()
// draws the entries' rows again.
export async function judgeArchives(merged, files, redraw, most) {
  stopJudging();
  const mine = (job = { cancelled: false, merged, files, redraw });
  const stem = (f) => forFile(f.name.split("/").pop().replace(/\.(jar|war|ear|zip)$/i, ""));
  for (const [kind, a] of Object.entries(downloads)) a.download = `${stem(files[0])}-vs-${stem(files[1])}.${kind}`.slice(0, 200);
  box.hidden = false;
  drawTable(mine, "Judging the changed classes…");
  const pool = makePool(JUDGING_WORKERS);
  const read = (entry) => extract(entry.source.bytes, entry, { most: most(entry), cancelled: () => mine.cancelled });
  try {
    await markNoise(mine, read);
    const done = await judgeEntries(merged, isClassFile, { read, cancelled: () => mine.cancelled,
      side: async (bytes, name) => prepare(await pool.list(bytes), name, bytes),
      progress: (n, total) => n % 20 === 0 && drawTable(mine, `Judging the changed classes: ${n} of ${total}…`) });
    if (done) drawTable(mine, "");
  } catch (error) {
    if (!mine.cancelled) drawTable(mine, `The classes could not all be judged: ${error.message}`);
  } finally {
    pool.end();
  }
}

// Marks each changed manifest or pom.properties whose texts differ only in what every build writes.
async function markNoise(mine, read) {
  const decoder = new TextDecoder();
  for (const e of mine.merged) {
    if (mine.cancelled || e.change !== "changed" || !/(^|\/)(MANIFEST\.MF|pom\.properties)$/i.test(e.name)) continue;
    const [l, r] = await Promise.all([read(e.pair.left), read(e.pair.right)]);
    e.buildNoise = onlyBuildNoise(e.name, decoder.decode(l), decoder.decode(r));
  }
}

// Whether an entry is set aside as build metadata under the switch.
export const setAside = (entry) => Boolean(asideMetadata.checked && entry.buildNoise);

function drawTable(mine, said) {
  if (mine !== job) return;
  const aside = mine.merged.filter(setAside).length;
  note.textContent = [said, aside ? `${aside} ${aside === 1 ? "entry" : "entries"} changed only in build metadata, set aside` : ""]
    .filter(Boolean).join(" ");
  const cells = (row) => [visible(row.name || "(the unnamed package)"), row.added, row.removed, row.changed,
    row.verdict ? VERDICT_WORDS[row.verdict] : "not judged yet"];
  rows.tBodies[0].replaceChildren(...packageTable(mine.merged, isClassFile).map((row) => {
    const tr = document.createElement("tr");
    if (row.verdict) tr.dataset.verdict = row.verdict;
    for (const value of cells(row)) tr.insertCell().textContent = String(value);
    return tr;
  }));
  mine.redraw();
}

asideMetadata.addEventListener("change", () => job && drawTable(job, ""));

for (const [kind, a] of Object.entries(downloads)) {
  a.addEventListener("click", (event) => {
    if (!job) {
      event.preventDefault();
      return;
    }
    const make = kind === "md" ? archiveReportMarkdown : archiveReportJson;
    if (urls[kind]) URL.revokeObjectURL(urls[kind]);
    urls[kind] = URL.createObjectURL(new Blob([make(job.merged, job.files, isClassFile, setAside)],
      { type: kind === "md" ? "text/markdown" : "application/json" }));
    a.href = urls[kind];
  });
}
