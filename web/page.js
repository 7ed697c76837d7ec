// The page: hands a class file to the program in a worker, then shows an outline of the file's
// tables, its listing, its report and its bytes. Where each item, line and table is comes from the
// program's records, never from the listing's text. This is its entry: the views and tools are
// made in this order, and it opens the files chosen, dropped or the sample.
"use strict";

import { isArchive } from "./archive.js";
import { noteDrop, setState } from "./status.js";
import { failed, isLatest, list, newChoice, shown } from "./runs.js";
import { archiveShown, closeArchive, compareArchives, openArchive } from "./archive_view.js";
import { compareFiles } from "./compare_view.js";
// The archive's summary before the listing: the listing is shown again before it is scrolled to.
import "./summary.js";
import "./archive_search.js";
import "./listing.js";
import "./bytes.js";
import "./outline.js";
import "./panel.js";
import "./report.js";
import "./find.js";
import "./save.js";
import "./place_view.js";
import "./marks_view.js";
import "./listing_menu.js";
import "./splitter.js";
import "./rooms.js";
import { onUpdate } from "./updates.js";
import { warm } from "./workers.js";

const fileInput = document.getElementById("file");
const keysDialog = document.getElementById("keys");

async function open(name, bytes) {
  if (isArchive(name, bytes)) {
    openArchive(name, bytes);
    return;
  }
  closeArchive();
  await list(name, bytes);
}

// A file is read whole first; one chosen after it while it is read wins.
async function openFile(f) {
  if (!f) return;
  const choice = newChoice();
  try {
    const bytes = new Uint8Array(await f.arrayBuffer());
    if (isLatest(choice)) await open(f.name, bytes);
  } catch (error) {
    if (isLatest(choice)) failed(`${f.name} could not be read: ${error.message}`);
  }
}

fileInput.addEventListener("change", () => {
  noteDrop("");
  const f = fileInput.files[0];
  fileInput.value = "";  // so that choosing the same file again lists it again
  openFile(f);
});
document.getElementById("sample").addEventListener("click", () => {
  noteDrop("");
  const text = atob(document.getElementById("sample-data").textContent.trim());
  newChoice();
  closeArchive();
  list("Hello.class", Uint8Array.from(text, (c) => c.charCodeAt(0)));
});
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dropping");
  const files = event.dataTransfer.files;
  if (files.length === 2) {
    noteDrop("");
    compareDropped(files[0], files[1]);
    return;
  }
  noteDrop(files.length > 2
    ? ` (${files.length} files were dropped; the page lists one, or compares two: this is ${files[0].name}.)` : "");
  openFile(files[0]);
});

// ---- Comparing ------------------------------------------------------------------------------------

const compareButton = document.getElementById("compare");
const compareInput = document.getElementById("compare-file");

// Two files compared: two class files side by side, two archives by entry.
function compareTwo(left, right) {
  const archives = [left, right].filter((f) => isArchive(f.name, f.bytes)).length;
  if (archives === 2) compareArchives(left, right);
  else if (archives === 0) compareFiles(left, right);
  else setState("failed", `${left.name} and ${right.name} can't be compared: one is an archive and the other a ` +
    "class file. Compare two class files, or two archives (or open the archive and compare one of its classes).");
}

async function compareDropped(a, b) {
  const choice = newChoice();
  try {
    const [left, right] = await Promise.all([a, b].map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
    if (isLatest(choice)) compareTwo(left, right);
  } catch (error) {
    if (isLatest(choice)) failed(`The files could not be read: ${error.message}`);
  }
}

// The file chosen is compared with what is shown: the class listed (a file or an archive's
// entry), or the archive open when none of its classes is.
compareButton.addEventListener("click", () => {
  warm(2);
  compareInput.click();
});
compareInput.addEventListener("change", async () => {
  const f = compareInput.files[0];
  compareInput.value = "";
  if (!f) return;
  const left = shown.value;
  const archive = archiveShown();
  const choice = newChoice();
  let bytes;
  try {
    bytes = new Uint8Array(await f.arrayBuffer());
  } catch (error) {
    if (isLatest(choice)) failed(`${f.name} could not be read: ${error.message}`);
    return;
  }
  if (!isLatest(choice)) return;
  const right = { name: f.name, bytes };
  if (left) compareTwo({ value: left, name: left.run.name, bytes: left.run.bytes }, right);
  else if (archive) compareTwo(archive, right);
});
onUpdate(({ what }) => {
  if (what === "run" || what === "archive") compareButton.classList.toggle("idle", !shown.run && !archiveShown());
});

function showKeys() {
  if (!keysDialog.open) keysDialog.showModal();
}
document.getElementById("help").addEventListener("click", showKeys);
document.getElementById("keys-close").addEventListener("click", () => keysDialog.close());
// Single-key shortcuts act only while the focus is in the outline, the listing or the bytes, so
// that speech input and typing elsewhere never trigger them (WCAG 2.1.4); the archive's tree takes
// letters for its typeahead.
document.addEventListener("keydown", (event) => {
  const view = event.target.closest?.(".view");
  if (!view || view.id === "entries" || event.defaultPrevented || event.ctrlKey || event.metaKey ||
      event.altKey) return;
  if (event.key === "?") showKeys();
  else if (event.key === "/") document.getElementById("search").focus();
  else if (event.key === "g") document.getElementById("goto").focus();
  else return;
  event.preventDefault();
});

setState("ready", "Open a class file or a jar, drop one here, or try the sample.");
