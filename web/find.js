// Search and go-to: the boxes that find text in the listing or bytes in the file, a piece at a
// time between frames, and go to the item at an offset. The search and its current match are this
// module's alone, told as "matches" updates.

import { KEPT } from "./bounds.js";
import { lineOfOffset, makeSearch } from "./search.js";
import { shown } from "./runs.js";
import { selectByte, selectLine } from "./selection.js";
import { say } from "./status.js";
import { onUpdate, update } from "./updates.js";

const SLICE_MS = 8;      // the search's work between two frames

const searchInput = document.getElementById("search");
const searchCount = document.getElementById("search-count");
const gotoInput = document.getElementById("goto");
let searching = null;  // the timer of the search's next piece
let search = null;     // the search for the query over the run shown (search.js), while there is one
let current = -1;      // the match selected, an index into search.matches
let archiveOpen = false;  // whether an archive is shown, whose classes are listed one at a time

// The search of the run shown and its current match, as the views read them.
export const shownSearch = () => ({ search, current });

// Ends the search; the query stays in its box, for the next file.
function resetSearch() {
  clearTimeout(searching);
  searching = null;
  search = null;
  current = -1;
  searchCount.textContent = "";
}

const lineOf = (position) => lineOfOffset(shown.run.lineStarts, shown.run.lineCount, position);

// "12 matches", "1 match", "no match"; "12… matches" while searching.
function countText() {
  const n = search.count;
  if (n === 0) return search.done ? "no match" : "searching…";
  const more = !search.done ? "…" : "";
  const counted = `${n}${more} ${n === 1 && !more ? "match" : "matches"}`;
  return current >= 0 ? `${current + 1} of ${counted.replace(/ match(es)?$/, "")}` : counted;
}

// Searches the box's query over the run shown, a piece at a time between frames, so that the
// first matches show at once on a listing of any size.
function startSearch() {
  resetSearch();
  const query = searchInput.value;
  if (!shown.run) {
    searchCount.textContent = query && archiveOpen ? "choose a class to search its listing" : "";
    return;
  }
  if (!query) {
    update("matches");
    return;
  }
  const mine = makeSearch(shown.run.listing, shown.run.bytes, query, KEPT);
  search = mine;
  const piece = () => {
    if (search !== mine) return;
    const began = performance.now();
    const before = mine.count;
    while (mine.step() && performance.now() - began < SLICE_MS);
    searchCount.textContent = countText();
    if (mine.count !== before || mine.done) update("matches");
    if (!mine.done) searching = setTimeout(piece);
  };
  piece();
}

function showMatch(step) {
  if (!shown.run) return;
  if (!search) startSearch();
  if (!search || search.matches.length === 0) return;
  const n = search.matches.length;
  current = (current + step + n) % n;
  const at = search.matches[current];
  searchCount.textContent = countText();
  if (search.inFile) {
    selectByte(at, { byteAt: at });
    say(`Bytes found at offset 0x${at.toString(16)}.`);
  } else {
    selectLine(lineOf(at));
  }
  update("matches");
}

// A new run searches the query kept from the file before, its count made anew.
onUpdate(({ what, open }) => {
  if (what === "archive") archiveOpen = open;
  if (what !== "run") return;
  if (shown.run) startSearch();
  else resetSearch();
});

searchInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  showMatch(event.shiftKey ? -1 : 1);
});
searchInput.addEventListener("input", startSearch);
document.getElementById("search-next").addEventListener("click", () => showMatch(1));
document.getElementById("search-prev").addEventListener("click", () => showMatch(-1));

function goTo() {
  const { run } = shown;
  if (!run) {
    say(archiveOpen ? "Choose a class of the archive to list it first; then go to its offsets."
      : "Open a class file first; then go to its offsets.");
    return;
  }
  const text = gotoInput.value.trim().replace(/^0x/i, "");
  if (text === "") {
    say("Type an offset in hexadecimal first, such as 1a0.");
    return;
  }
  if (!/^[0-9a-f]+$/i.test(text)) {
    say(`${gotoInput.value} is no hexadecimal offset.`);
    return;
  }
  const offset = parseInt(text, 16);
  const item = run.itemAt(offset);
  if (item < 0) {
    say(`No listed item holds offset 0x${offset.toString(16)}.`);
    return;
  }
  selectLine(run.itemLine[item]);
  say(`Offset 0x${offset.toString(16)}: the item at 0x${run.itemStart[item].toString(16)}.`);
}

gotoInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  goTo();
});
