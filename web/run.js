// A run as a value: what the program gave for one class file (its listing and report, where each
// line starts, its items, tables and other records, and where it ended) with the lookups that
// every view makes of it. It is made from the worker's result without writing onto it; several
// can live at once, and one that nothing holds is let go with its records.

import { FIELD, ROW_WIDTH, SUCCESS } from "./protocol.js";

// The first k of 0 to count - 1 for which before(k) is false, or count where there is none: the
// one search that every lookup of sorted records makes.
export function lowerBound(count, before) {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (before(mid)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

const SHORT = 4096;  // bytes decoded by one call of fromCharCode at most

// The text of bytes from from to to as ISO-8859-1, byte for byte: each byte the character of its
// value. (TextDecoder's "latin1" is windows-1252, which reads 0x80 to 0x9f as other characters.)
export function latin1(bytes, from = 0, to = bytes.length) {
  if (to - from <= SHORT) return String.fromCharCode.apply(null, bytes.subarray(from, to));
  const wide = new Uint16Array(to - from);
  wide.set(bytes.subarray(from, to));
  return new TextDecoder("utf-16le").decode(wide);
}

// The listing as the worker hands it over, in chunks (or as one array): its length, its chunks,
// the byte at an offset, the text of a span across chunks, and its bytes (a chunk's own where the
// span lies in one, else a copy).
export function chunkedListing(given) {
  const chunks = Array.isArray(given) ? given : [given];
  const starts = [0];
  for (const chunk of chunks) starts.push(starts[starts.length - 1] + chunk.length);
  const length = starts[chunks.length];
  const chunkOf = (offset) => lowerBound(chunks.length, (c) => starts[c + 1] <= offset);
  return Object.freeze({
    length,
    chunks,
    byteAt(offset) {
      const c = chunkOf(offset);
      return c < chunks.length ? chunks[c][offset - starts[c]] : undefined;
    },
    bytes(from, to) {
      const c = chunkOf(from);
      if (c < chunks.length && to <= starts[c + 1]) return chunks[c].subarray(from - starts[c], to - starts[c]);
      const copy = new Uint8Array(Math.max(to - from, 0));
      for (let k = c; k < chunks.length && starts[k] < to; k++) {
        const part = chunks[k].subarray(Math.max(from - starts[k], 0), Math.min(to, starts[k + 1]) - starts[k]);
        copy.set(part, Math.max(starts[k] - from, 0));
      }
      return copy;
    },
    text(from, to) {
      let text = "";
      for (let c = chunkOf(from); c < chunks.length && starts[c] < to; c++) {
        text += latin1(chunks[c], Math.max(from - starts[c], 0), Math.min(to, starts[c + 1]) - starts[c]);
      }
      return text;
    },
  });
}

// result is what the worker sent for the class file bytes, listed under name.
export function makeRun(result, name, bytes) {
  const { lineStarts, itemStart, itemLength, itemLine, itemLines, table, stop } = result;
  const listing = chunkedListing(result.listing);
  const lineCount = lineStarts.length - 1;
  const tableCount = table.length / ROW_WIDTH.table;
  const tableWord = (t, field) => table[t * ROW_WIDTH.table + FIELD.table[field]];

  // A line's text without its newline.
  function lineText(line) {
    const start = lineStarts[line];
    let end = lineStarts[line + 1];
    if (end > start && listing.byteAt(end - 1) === 10) end--;
    return listing.text(start, end);
  }

  // The first item whose first line is at or after line.
  const itemFrom = (line) => lowerBound(itemLine.length, (i) => itemLine[i] < line);

  // The item whose lines hold line, or -1.
  function itemOfLine(line) {
    const i = itemFrom(line + 1) - 1;
    return i >= 0 && line < itemLine[i] + itemLines[i] ? i : -1;
  }

  // The item that holds a file offset, or -1: the last one with bytes that starts at or before it,
  // where the offset lies within it.
  function itemAt(offset) {
    let found = lowerBound(itemStart.length, (i) => itemStart[i] <= offset) - 1;
    while (found >= 0 && itemLength[found] === 0) found--;
    if (found >= 0 && offset >= itemStart[found] + itemLength[found]) return -1;
    return found;
  }

  // The tables in line order, outer before inner.
  const tablesByLine = Array.from({ length: tableCount }, (_, t) => t)
    .sort((a, b) => tableWord(a, "first") - tableWord(b, "first") || tableWord(a, "depth") - tableWord(b, "depth"));

  const reportText = latin1(result.report);
  const endedInError = reportText.length > 0 && stop.location !== SUCCESS;

  // The last line with text: where a run that ended in an error stopped.
  function lastListedLine() {
    let line = lineCount - 1;
    while (line > 0 && lineText(line) === "") line--;
    return line;
  }
  const judged = Math.min(stop.judged, bytes.length) - 1;

  return Object.freeze({
    name, bytes, listing, lineStarts, itemStart, itemLength, itemLine, itemLines,
    itemDepth: result.itemDepth, itemCounter: result.itemCounter,
    table, reference: result.reference, target: result.target, constant: result.constant, member: result.member,
    lineCount, lineText, itemFrom, itemOfLine, itemAt, tableCount, tableWord, tablesByLine,
    // The end: where the run stopped, the message, and the byte the error judged (-1: none read).
    end: Object.freeze({ location: stop.location, message: stop.message, offset: stop.offset, judged }),
    reportText,
    endedInError,
    // The report's error line, as a match (its text and index), or null.
    reportError: /^error \d+ : .*$/m.exec(reportText),
    lastListedLine,
    // What the views start with: after an error, its last listed line selected and the byte it
    // judged in sight; null otherwise.
    start: endedInError && lineCount > 0 ? Object.freeze({ line: lastListedLine(), byteAt: judged }) : null,
    majorVersion: bytes.length >= 8 ? bytes[6] * 256 + bytes[7] : 0,
  });
}
