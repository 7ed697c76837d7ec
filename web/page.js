// The page: hands a class file to the program in a worker, then shows an outline of the file's
// tables, its listing, its report and its bytes. Where each item, line and table is comes from the
// program's records, never from the listing's text. This is its entry: the views and tools are
// made in this order, and it opens the files chosen, dropped or the sample.
"use strict";

import { isArchive } from "./archive.js";
import { noteDrop, setState } from "./status.js";
import { failed, isLatest, list, newChoice } from "./runs.js";
// The selection first: it hears each new run before the views, so that none draws the old one.
import "./selection.js";
import { closeArchive, openArchive } from "./archive_view.js";
import "./listing.js";
import "./bytes.js";
import "./outline.js";
import "./panel.js";
import "./report.js";
import "./find.js";
import "./save.js";
import "./splitter.js";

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
  noteDrop(files.length > 1
    ? ` (${files.length} files were dropped; the page lists one at a time: this is ${files[0].name}.)` : "");
  openFile(files[0]);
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
