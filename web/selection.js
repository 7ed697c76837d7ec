// What is selected in the run shown: a listing line, the item that holds it, and the lines
// selected with it (the item's, or a node's). This module alone changes it, and tells every change
// as a "selection" update with how it was made; a new run clears it, and a run that ended in an
// error selects its last listed line with the byte the error judged.

import { shown } from "./runs.js";
import { onUpdate, update } from "./updates.js";

const state = { line: -1, item: -1, range: null };  // range: { first, last } lines, or null

// The selection as the views read it.
export const selection = Object.freeze({
  get line() {
    return state.line;
  },
  get item() {
    return state.item;
  },
  get range() {
    return state.range;
  },
});

// Selects a line, and with it its item's lines, or the lines of range (a node's) where given. how
// tells the views where it came from: { fromOutline, keepBytes (the bytes view stays where it is),
// byteAt (the offset the bytes view shows) }.
export function selectLine(line, how = {}, range = null) {
  const { run } = shown;
  if (!run || line < 0 || line >= run.lineCount) return;
  const item = run.itemOfLine(line);
  const own = item >= 0 ? { first: run.itemLine[item], last: run.itemLine[item] + run.itemLines[item] - 1 } : null;
  Object.assign(state, { line, item, range: range ?? own });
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
  if (!run || state.range === null) return [-1, -1];
  const first = run.itemFrom(state.range.first);
  const last = run.itemFrom(state.range.last + 1) - 1;
  if (first > last) return [-1, -1];
  return [run.itemStart[first], run.itemStart[last] + run.itemLength[last]];
}

// The selected lines' text, one line each.
export function selectedText() {
  if (state.line < 0 || !shown.run) return "";
  const { first, last } = state.range ?? { first: state.line, last: state.line };
  const lines = [];
  for (let line = first; line <= last; line++) lines.push(shown.run.lineText(line));
  return lines.join("\n");
}

onUpdate(({ what }) => {
  if (what !== "run") return;
  Object.assign(state, { line: -1, item: -1, range: null });
  const { run } = shown;
  if (run && run.endedInError && run.lineCount > 0) {
    selectLine(run.lastListedLine(), { keepBytes: true, byteAt: run.end.judged });
  }
});
