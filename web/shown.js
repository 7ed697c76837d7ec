// The file and the run the page shows, and what is selected in them: what every view draws from.
// Each view hears when the run or the search's matches change, and listens to the selection; none
// calls another.

import { SUCCESS } from "./protocol.js";
import { makeSelection } from "./selection.js";

export const shown = {
  file: null,     // { name, bytes }: the class file listed, or being listed
  run: null,      // what the worker sent back for it
  names: null,    // the run's names (names.js)
  S: null,        // the run's structure (structure.js)
  archive: null,  // the archive shown (archive_view.js), while there is one
  search: null,   // the search for the query over the run (search.js), while there is one
  current: -1,    // the match selected, an index into search.matches
};

export const selection = makeSelection();

// "run": a run is shown, or the one shown is gone; "matches": the search's matches changed.
const hearers = { run: [], matches: [] };
export function hear(what, hearer) {
  hearers[what].push(hearer);
}
export function tell(what) {
  for (const hearer of hearers[what]) hearer();
}

export const lineCount = () => (shown.S ? shown.S.lineCount() : 0);

// Selects a line, and with it its item's lines, or the lines of range (a node's) where given. how
// tells the views where it came from: { fromOutline, keepBytes (the bytes view stays where it is),
// byteAt (the offset the bytes view shows) }.
export function selectLine(line, how = {}, range = null) {
  const { run, S } = shown;
  if (!run || line < 0 || line >= lineCount()) return;
  const item = S.itemOfLine(line);
  const own = item >= 0 ? { first: run.itemLine[item], last: run.itemLine[item] + run.itemLines[item] - 1 } : null;
  selection.set(line, item, range ?? own, how);
}

// Selects the item that holds a file offset.
export function selectByte(offset, how = { keepBytes: true }) {
  const item = shown.S.itemAt(offset);
  if (item >= 0) selectLine(shown.run.itemLine[item], how);
}

// The bytes of the selected lines: from the first byte of their first item to the end of their
// last; [-1, -1] for none.
export function selectedBytes() {
  const { run, S } = shown;
  if (!run || selection.range === null) return [-1, -1];
  const first = S.itemFrom(selection.range.first);
  const last = S.itemFrom(selection.range.last + 1) - 1;
  if (first > last) return [-1, -1];
  return [run.itemStart[first], run.itemStart[last] + run.itemLength[last]];
}

// The selected lines' text, one line each.
export function selectedText() {
  if (selection.line < 0) return "";
  const { first, last } = selection.range ?? { first: selection.line, last: selection.line };
  const lines = [];
  for (let line = first; line <= last; line++) lines.push(shown.S.lineText(line));
  return lines.join("\n");
}

// Whether the run shown ended in an error.
export const endedInError = () => Boolean(shown.run && shown.run.report.length && shown.run.stop.location !== SUCCESS);

// The error line of the run's report, as a match (its text and index), or null.
export const reportError = () => /^error \d+ : .*$/m.exec(String.fromCharCode.apply(null, shown.run.report));

// The byte the error judged, as the program names it, or -1 where none was read.
export function stopOffset() {
  return Math.min(shown.run.stop.judged, shown.file.bytes.length) - 1;
}

// The last line with text: where a run that ended in an error stopped.
export function lastListedLine() {
  let line = lineCount() - 1;
  while (line > 0 && shown.S.lineText(line) === "") line--;
  return line;
}
