// Search: text in the listing, piece by piece so that a listing of any size the page holds is
// searched, counted as grep -o counts (no two matches overlap); and a byte pattern in the class
// file ("hex:0009bb").

import { latin1, lowerBound } from "./run.js";

const PIECE = 1 << 20;  // bytes of listing one step of the search decodes, between two frames
const HEX = /^hex:\s*((?:[0-9a-f]{2}\s*)+)$/i;

// The bytes a "hex:" query names, or null for a text query.
export function bytePattern(query) {
  const m = HEX.exec(query.trim());
  if (!m) return null;
  const digits = m[1].replace(/\s+/g, "");
  return Uint8Array.from(digits.match(/../g), (pair) => parseInt(pair, 16));
}

// A search for query in data, the listing (text, any case) or the class file (a "hex:" pattern):
// step() searches the next piece and says whether any remain; count is how many matches it found
// so far, however many; matches holds their offsets in order, the first limit of them; length is
// what each covers. piece is the bytes one step searches.
export function makeSearch(listing, file, query, limit, piece = PIECE) {
  const pattern = bytePattern(query);
  const data = pattern ? file : listing;
  const text = pattern ? null : query.toLowerCase();
  const length = pattern ? pattern.length : text.length;
  // The text of a span of the listing: a chunked one (run.js), or one array of bytes.
  const textOf = (from, to) => (data.text ? data.text(from, to) : latin1(data, from, to));
  const matches = [];
  let at = 0;    // where the next piece starts
  let next = 0;  // the first offset a match may start at: after the last one's end
  // Each match found: kept while there is room, counted always.
  const found = (offset) => {
    if (matches.length < limit) matches.push(offset);
    search.count++;
    next = offset + length;
  };
  const search = {
    matches,
    count: 0,
    length,
    inFile: Boolean(pattern),
    get done() {
      return length === 0 || at >= data.length;
    },
    step() {
      if (search.done) return false;
      const end = Math.min(at + piece, data.length);
      // The piece and what a match starting in it can reach past its end.
      const reach = Math.min(end + length - 1, data.length);
      if (pattern) findBytes(data, pattern, Math.max(at, next), end, reach, found);
      else findText(textOf(at, reach).toLowerCase(), text, at, Math.max(next - at, 0), end - at, found);
      at = end;
      return !search.done;
    },
  };
  return search;
}

function findText(piece, text, base, from, end, found) {
  for (let i = piece.indexOf(text, from); i >= 0 && i < end; i = piece.indexOf(text, i + text.length)) found(base + i);
}

function findBytes(data, pattern, from, end, reach, found) {
  const first = pattern[0];
  for (let i = data.indexOf(first, from); i >= 0 && i < end; i = data.indexOf(first, i + 1)) {
    if (i + pattern.length > reach) break;
    let k = 1;
    while (k < pattern.length && data[i + k] === pattern[k]) k++;
    if (k === pattern.length) {
      found(i);
      i += pattern.length - 1;
    }
  }
}

// The index of the first match at or after offset, in matches sorted.
export const firstAtOrAfter = (matches, offset) => lowerBound(matches.length, (k) => matches[k] < offset);

// The line of a listing whose bytes hold offset: the last that starts at or before it.
export function lineOfOffset(lineStarts, lineCount, offset) {
  return Math.min(Math.max(firstAtOrAfter(lineStarts, offset + 1) - 1, 0), lineCount - 1);
}
