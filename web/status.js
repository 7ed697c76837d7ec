// The status line: what the page says of the file shown, and passing messages (what was copied,
// found or refused) that give way to it when the selection moves.

import { shortened, visible } from "./untrusted.js";
import { onUpdate } from "./updates.js";

const statusLine = document.getElementById("status");
let summary = "";     // what the status says of the file shown
let passing = false;  // whether the status holds a passing message
let dropNote = "";    // said after each status of a run that began with several files dropped

// The status holds names from the files: it shows them visibly and cut, the whole text in its title.
function show(text) {
  statusLine.textContent = shortened(text);
  statusLine.title = statusLine.textContent === text ? "" : visible(text);
}

export function setState(state, text) {
  document.body.dataset.state = state;
  summary = text + dropNote;
  passing = false;
  show(summary);
}

export function say(text) {
  show(text);
  passing = true;
}

export function noteDrop(note) {
  dropNote = note;
}

onUpdate(({ what }) => {
  if (what !== "selection" || !passing) return;
  show(summary);
  passing = false;
});
