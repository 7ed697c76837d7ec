// What leaves the page: the listing's download and the structure's, the selected lines copied or
// saved as lines or as their bytes in hex, and the print of the selected lines.

import { ARCHIVE_SUFFIX, classStem, isClassFile } from "./archive.js";
import { MAX_STRUCTURE } from "./bounds.js";
import { hex2 } from "./hex.js";
import { shown } from "./runs.js";
import { selectedBytes, selectedText, selection } from "./selection.js";
import { say } from "./status.js";
import { structureParts } from "./structure_json.js";
import { forFile } from "./untrusted.js";
import { onUpdate } from "./updates.js";

const MAX_NAME = 200;  // download names are cut to what every browser accepts

const download = document.getElementById("download");
const downloadStructure = document.getElementById("download-structure");
const copyButton = document.getElementById("copy");
const saveLines = document.getElementById("save-lines");
const saveBytes = document.getElementById("save-bytes");

// The listing's download name: the class file's name with .lst for .class, cut to MAX_NAME; a
// class from an archive inside the archive ("lib/inner.jar!pkg/A.class") after the name of that
// archive ("inner-A.lst").
function downloadName(name) {
  const stems = name.split("!").map((part) => part.split("/").pop())
    .map((part) => (isClassFile(part) ? classStem(part) : part.replace(ARCHIVE_SUFFIX, "")));
  return `${forFile(stems.join("-")).slice(0, MAX_NAME - 4)}.lst`;
}

// The download's file is made when it is asked for, not with every listing; the one made before
// is let go.
let downloadUrl = null;
function dropDownload() {
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  for (const anchor of [download, downloadStructure, saveLines, saveBytes]) anchor.href = "#";
}

onUpdate(({ what }) => {
  if (what !== "run") return;
  dropDownload();
  // Kept in their place while idle, so that the views don't move when a file is listed.
  for (const control of [download, downloadStructure, copyButton, saveLines, saveBytes]) {
    control.classList.toggle("idle", !shown.run);
  }
  if (shown.run) download.download = downloadName(shown.run.name);
  if (shown.run) downloadStructure.download = downloadName(shown.run.name).replace(/\.lst$/, ".json");
});

// The names beside the listing are on, or hidden.
const showNames = document.getElementById("show-names");
showNames.addEventListener("change", () => {
  document.body.dataset.names = showNames.checked ? "on" : "off";
});

download.addEventListener("click", (event) => {
  if (!shown.run) {
    event.preventDefault();
    return;
  }
  dropDownload();
  downloadUrl = URL.createObjectURL(new Blob(shown.run.listing.chunks, { type: "text/plain" }));
  download.href = downloadUrl;
});

// The structure is made from the run's records when it is asked for.
downloadStructure.addEventListener("click", (event) => {
  if (!shown.run) {
    event.preventDefault();
    return;
  }
  if (shown.run.bytes.length > MAX_STRUCTURE) {
    event.preventDefault();
    say(`The structure is made for class files of ${MAX_STRUCTURE >> 20} MiB at most: this one has ` +
      `${shown.run.bytes.length} bytes.`);
    return;
  }
  dropDownload();
  downloadUrl = URL.createObjectURL(new Blob(structureParts(shown.value), { type: "application/json" }));
  downloadStructure.href = downloadUrl;
});

// Puts text on the clipboard (by the older way where the newer is refused) and says what it was.
export async function copyText(text, said) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.createElement("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
  say(said);
}

export async function copySelection() {
  const text = selectedText();
  if (text) await copyText(text, `Copied ${text.split("\n").length} listing line${text.includes("\n") ? "s" : ""}.`);
}
copyButton.addEventListener("click", copySelection);

// The selected bytes in hex, sixteen to a line.
function bytesText() {
  const [from, to] = selectedBytes();
  const lines = [];
  for (let at = Math.max(from, 0); at < to; at += 16) {
    lines.push(Array.from(shown.run.bytes.subarray(at, Math.min(at + 16, to)), hex2).join(" "));
  }
  return lines.length ? `${lines.join("\n")}\n` : "";
}

// The selection saved: its listing lines as text, or its bytes in hex.
function saveSelection(anchor, asBytes) {
  dropDownload();
  const lines = selectedText();
  const text = asBytes ? bytesText() : lines && `${lines}\n`;
  downloadUrl = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  anchor.href = downloadUrl;
  const stem = downloadName(shown.run.name).replace(/\.lst$/, "");
  const first = selection.range ? selection.range.first : selection.line;
  anchor.download = `${stem}-line-${first}.${asBytes ? "hex" : "lst"}`;
}
for (const [anchor, asBytes] of [[saveLines, false], [saveBytes, true]]) {
  anchor.addEventListener("click", (event) => {
    if (!shown.run || selection.line < 0) event.preventDefault();
    else saveSelection(anchor, asBytes);
  });
}

// Printing prints the selected lines (a node's or an item's), else the lines in view.
window.addEventListener("beforeprint", () => {
  const lines = [...document.querySelectorAll("#listing .line")].map((l) => shown.run.lineText(Number(l.dataset.line)));
  document.getElementById("print").textContent = shown.run ? selectedText() || lines.join("\n") : "";
});
window.addEventListener("afterprint", () => {
  document.getElementById("print").textContent = "";
});
