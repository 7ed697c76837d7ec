// Links to a place: the address's fragment follows the selection, a link opened says what it
// points into and goes there once its file is chosen, and Copy link puts the place on the
// clipboard. The fragment is only read, compared and shown: it never makes the page ask for
// anything, and a file's bytes never go into it.

import { crc32 } from "./archive.js";
import { archiveLeaves, archiveShown, listEntry } from "./archive_view.js";
import { findPlace, identity, placeOf, readPlace, writePlace } from "./place.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { copyText } from "./save.js";
import { shortened } from "./untrusted.js";
import { onUpdate } from "./updates.js";

const WRITE_MS = 150;  // the fragment is written this long after the selection last moved

const note = document.getElementById("place-note");
const copyButtons = ["copy-link", "copy-link-panel"].map((id) => document.getElementById(id));
let pending = null;        // the place of a link opened, until the next file listed
let writing = 0;           // the timer of the fragment's next writing
const crcs = new WeakMap();  // each file's CRC-32, by its bytes

function say(text) {
  note.textContent = text;
  note.hidden = text === "";
}

const crcOf = (bytes) => {
  if (!crcs.has(bytes)) crcs.set(bytes, crc32(bytes));
  return crcs.get(bytes);
};

// The file shown as a place names it: the archive open with the entry listed from it, or the
// class file itself.
function fileShown() {
  const archive = archiveShown();
  const outer = archive ?? shown.run;
  return { file: identity(outer.name, outer.bytes.length, crcOf(outer.bytes)), entry: archive ? shown.run.name : null };
}

// The place of what is selected, or of the file alone.
function placeShown() {
  const { file, entry } = fileShown();
  if (selection.line < 0) return { ...file, entry: entry ?? undefined };
  return placeOf(shown.value, selection.line, selection.range, file, entry);
}

const address = (place) => `${location.href.split("#")[0]}#${writePlace(place)}`;

function writeFragment() {
  writing = 0;
  if (pending || !shown.run) return;
  try {
    history.replaceState(history.state, "", `#${writePlace(placeShown())}`);
  } catch {
    // (an engine may refuse writes to the address that come too often: the next one is taken)
  }
}

const bytesSaid = (n) => `${n.toLocaleString("en")} byte${n === 1 ? "" : "s"}`;
const where = (place) => `${place.entry ? `${place.entry} in ` : ""}${place.file}`;

// A link read from the address: its file is asked for, or, where it is the file shown, gone to.
function readLink() {
  const { place, refused } = readPlace(location.hash);
  if (refused) {
    pending = null;
    say(`This address's fragment is not a place this page writes (${refused}); it is ignored.`);
    return;
  }
  if (!place) return;
  pending = place;
  if (shown.run) {
    const { file, entry } = fileShown();
    if (file.size === place.size && file.crc === place.crc && (entry ?? undefined) === place.entry) {
      goTo(place, true);
      return;
    }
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

// The entry a link names, listed from the archive just opened where it is there.
function openLinkedEntry() {
  const leaf = archiveLeaves().find((node) => `${node.entry.source.within}${node.entry.name}` === pending.entry);
  if (leaf) listEntry(leaf.entry);
  else say(shortened(`This archive has no entry ${pending.entry}: choose a class in it.`));
}

onUpdate(({ what, open, side }) => {
  if (what === "archive" && open && pending?.entry) setTimeout(openLinkedEntry);
  if (what === "run") {
    for (const button of copyButtons) button.classList.toggle("idle", !shown.run);
    if (shown.run && pending && !side) {
      const place = pending;
      const { file, entry } = fileShown();
      const same = file.size === place.size && file.crc === place.crc && (entry ?? undefined) === place.entry;
      // After the run's own handlers have selected what they select.
      setTimeout(() => {
        if (shown.run) goTo(place, same);
      });
      return;
    }
  }
  if ((what === "run" || what === "selection") && !writing) writing = setTimeout(writeFragment, WRITE_MS);
});

for (const button of copyButtons) {
  button.addEventListener("click", () => {
    if (shown.run) copyText(address(placeShown()), "Copied a link to this place.");
  });
}

window.addEventListener("hashchange", readLink);
readLink();
