// What is selected in the run shown: a listing line, the item that holds it, and the lines
// selected with it (the item's, or a node's). This module alone changes it, and tells every change
// as a "selection" update with how it was made. Each showing of a run starts afresh with the
// selection the run starts with (its last listed line after an error), which the "run" update
// carries: any view reads it the same, whichever hears the update first.

import { shown } from "./runs.js";
import { update } from "./updates.js";

// The selection of one showing of a run; range: { first, last } lines, or null.
let state = { showing: -1, line: -1, item: -1, range: null };

// The line selected with its item and the item's lines, in run.
function lineOf(run, line, range = null) {
  const item = line >= 0 ? run.itemOfLine(line) : -1;
  const own = item >= 0 ? { first: run.itemLine[item], last: run.itemLine[item] + run.itemLines[item] - 1 } : null;
  return { showing: shown.showing, line, item, range: range ?? own };
}

function now() {
  if (state.showing !== shown.showing) {
    state = shown.run ? lineOf(shown.run, shown.run.start ? shown.run.start.line : -1)
      : { showing: shown.showing, line: -1, item: -1, range: null };
  }
  return state;
}

// The selection as the views read it.
export const selection = Object.freeze({
  get line() {
    return now().line;
  },
  get item() {
    return now().item;
  },
  get range() {
    return now().range;
  },
});

// Selects a line, and with it its item's lines, or the lines of range (a node's) where given. how
// tells the views where it came from: { fromOutline, keepBytes (the bytes view stays where it is),
// byteAt (the offset the bytes view shows) }.
export function selectLine(line, how = {}, range = null) {
  const { run } = shown;
  if (!run || line < 0 || line >= run.lineCount) return;
  state = lineOf(run, line, range);
  update("selection", how);
}

// Selects the item that holds a file offset.
export function selectByte(offset, how = { keepBytes: true }) {
  const { run } = shown;
  const item = run ? run.itemAt(offset) : -1;
  if (item >= 0) selectLine(run.itemLine[item], how);
}

// The bytes of the selected lines: from the first byte of their first item to the end of their
// last; [-1, -1] for none.
export function selectedBytes() {
  const { run } = shown;
  const { range } = now();
  if (!run || range === null) return [-1, -1];
  const first = run.itemFrom(range.first);
  const last = run.itemFrom(range.last + 1) - 1;
  if (first > last) return [-1, -1];
  return [run.itemStart[first], run.itemStart[last] + run.itemLength[last]];
}

// The selected lines' text, one line each.
export function selectedText() {
  const { line: at, range } = now();
  if (at < 0 || !shown.run) return "";
  const { first, last } = range ?? { first: at, last: at };
  const lines = [];
  for (let line = first; line <= last; line++) lines.push(shown.run.lineText(line));
  return lines.join("\n");
}

