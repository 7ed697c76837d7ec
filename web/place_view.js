// Links to a place: the address's fragment follows the selection, a link opened says what it
// points into and goes there once its file is chosen, and Copy link puts the place on the
// clipboard. The fragment is only read, compared and shown: it never makes the page ask for
// anything, and a file's bytes never go into it.

import { crc32 } from "./archive.js";
import { archiveLeaves, archiveShown, listEntry, toggleFolder } from "./archive_view.js";
import { findPlace, identity, placeOf, readPlace, writePlace } from "./place.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { copyText } from "./save.js";
import { shortened } from "./untrusted.js";
import { onUpdate } from "./updates.js";

const WRITE_MS = 150;  // the fragment is written this long after the selection last moved
const CRC_SLICE = 4 << 20;  // bytes of a file's CRC-32 computed between two turns of the page

const note = document.getElementById("place-note");
const copyButtons = ["copy-link", "copy-link-panel"].map((id) => document.getElementById(id));
let pending = null;        // the place of a link opened, until the next file listed
let writing = 0;           // the timer of the fragment's next writing
const crcs = new WeakMap();  // each file's CRC-32 (a promise of it), by its bytes

function say(text) {
  note.textContent = text;
  note.hidden = text === "";
}

// A file's CRC-32, made a slice at a time so that a large archive does not hold the page.
function crcOf(bytes) {
  if (!crcs.has(bytes)) {
    crcs.set(bytes, (async () => {
      let crc = 0;
      for (let at = 0; at < bytes.length; at += CRC_SLICE) {
        if (at > 0) await new Promise((resolve) => setTimeout(resolve));
        crc = crc32(bytes.subarray(at, at + CRC_SLICE), crc);
      }
      return crc;
    })());
  }
  return crcs.get(bytes);
}

// The file shown as a place names it: the archive open with the entry listed from it, or the
// class file itself; null where another is shown by the time its CRC-32 is known.
export async function fileShown() {
  const { run } = shown;
  const archive = archiveShown();
  const outer = archive ?? run;
  const crc = await crcOf(outer.bytes);
  return shown.run === run ? { file: identity(outer.name, outer.bytes.length, crc), entry: archive ? run.name : null } : null;
}

// The place of what is selected, or of the file alone; null as fileShown gives it.
async function placeShown() {
  const shownFile = await fileShown();
  if (!shownFile) return null;
  const { file, entry } = shownFile;
  if (selection.line < 0) return { ...file, entry: entry ?? undefined };
  return placeOf(shown.value, selection.line, selection.range, file, entry);
}

const address = (place) => `${location.href.split("#")[0]}#${writePlace(place)}`;

async function writeFragment() {
  writing = 0;
  if (pending || !shown.run) return;
  const place = await placeShown();
  if (!place || pending) return;
  try {
    history.replaceState(history.state, "", `#${writePlace(place)}`);
  } catch {
    // (an engine may refuse writes to the address that come too often: the next one is taken)
  }
}

const isFile = (shownFile, place) => shownFile !== null && shownFile.file.size === place.size &&
  shownFile.file.crc === place.crc && (shownFile.entry ?? undefined) === place.entry;

const bytesSaid = (n) => `${n.toLocaleString("en")} byte${n === 1 ? "" : "s"}`;
const where = (place) => `${place.entry ? `${place.entry} in ` : ""}${place.file}`;

// A link read from the address: its file is asked for, or, where it is the file shown, gone to.
async function readLink() {
  const { place, refused } = readPlace(location.hash);
  if (refused) {
    pending = null;
    say(`This address's fragment is not a place this page writes (${refused}); it is ignored.`);
    return;
  }
  if (!place) return;
  pending = place;
  if (shown.run && isFile(await fileShown(), place)) {
    if (pending === place) goTo(place, true);
    return;
  }
  say(shortened(`This link points into ${where(place)}, ${bytesSaid(place.size)}: choose ${place.file} to go there.`));
}

// The pending place in the run just shown, in the file it was made in or in another.
function goTo(place, same) {
  pending = null;
  const found = findPlace(shown.value, place, same);
  if (found.line >= 0) selectLine(found.line, {}, found.range ?? null);
  if (same) say(found.said ? `This link's place can't be shown: ${found.said}.` : "");
  else say(shortened(`This file is not the one the link was made in (${where(place)}, ${bytesSaid(place.size)}: ` +
    `its size or CRC-32 differs): ${found.said}.`));
}

// The entry a link names, listed from the archive just opened where it is there, the archives
// inside it that hold it opened on the way.
async function openLinkedEntry() {
  const wanted = pending.entry;
  const path = (node) => `${node.entry.source.within}${node.entry.name}`;
  let leaves = archiveLeaves();
  for (;;) {
    const leaf = leaves.find((node) => path(node) === wanted);
    if (leaf) {
      listEntry(leaf.entry);
      return;
    }
    const outer = leaves.find((node) => node.nested && wanted.startsWith(`${path(node)}!`));
    if (!outer) break;
    await toggleFolder(outer, true);
    if (pending?.entry !== wanted || !outer.children) return;
    leaves = archiveLeaves(outer);
  }
  say(shortened(`This archive has no entry ${wanted}: choose a class in it.`));
}

// The pending place, in the run just shown once its file's CRC-32 is known: after the run's own
// handlers have selected what they select.
async function arrived() {
  const { run } = shown;
  const place = pending;
  const shownFile = await fileShown();
  if (shownFile && pending === place && shown.run === run) goTo(place, isFile(shownFile, place));
}

onUpdate(({ what, open, side }) => {
  if (what === "archive" && open && pending?.entry) setTimeout(openLinkedEntry);
  if (what === "run") {
    for (const button of copyButtons) button.classList.toggle("idle", !shown.run);
    if (shown.run && pending && !side) {
      setTimeout(arrived);
      return;
    }
    if (!side && !pending) say("");  // what was said of a link was of the file before
  }
  if ((what === "run" || what === "selection") && !writing) writing = setTimeout(writeFragment, WRITE_MS);
});

for (const button of copyButtons) {
  button.addEventListener("click", async () => {
    const place = shown.run ? await placeShown() : null;
    if (place) copyText(address(place), "Copied a link to this place.");
  });
}

window.addEventListener("hashchange", readLink);
readLink();
