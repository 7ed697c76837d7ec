// Search and go-to: the boxes that find text in the listing or bytes in the file, a piece at a
// time between frames, and go to the item at an offset.

import { firstAtOrAfter, makeSearch } from "./search.js";
import { hear, lineCount, selectByte, selectLine, shown, tell } from "./shown.js";
import { say } from "./status.js";

const MAX_MATCHES = 100000;  // search matches counted at most

const searchInput = document.getElementById("search");
const searchCount = document.getElementById("search-count");
const gotoInput = document.getElementById("goto");
let searching = null;  // the timer of the search's next piece

// Ends the search; the query stays in its box, for the next file.
function resetSearch() {
  clearTimeout(searching);
  searching = null;
  shown.search = null;
  shown.current = -1;
  searchCount.textContent = "";
}

function lineOf(position) {
  const starts = shown.run.lineStarts;
  return Math.min(Math.max(firstAtOrAfter(starts, position + 1) - 1, 0), lineCount() - 1);
}

// "12 matches", "1 match", "no match"; "12+ matches" at the limit, "12… matches" while searching.
function countText() {
  const { search, current } = shown;
  const n = search.matches.length;
  if (n === 0) return search.done ? "no match" : "searching…";
  const more = !search.done ? "…" : n === MAX_MATCHES ? "+" : "";
  const counted = `${n}${more} ${n === 1 && !more ? "match" : "matches"}`;
  return current >= 0 ? `${current + 1} of ${counted.replace(/ match(es)?$/, "")}` : counted;
}

// Searches the box's query over the run shown, a piece at a time between frames, so that the
// first matches show at once on a listing of any size.
function startSearch() {
  resetSearch();
  const query = searchInput.value;
  if (!shown.run) {
    searchCount.textContent = query && shown.archive ? "choose a class to search its listing" : "";
    return;
  }
  if (!query) {
    tell("matches");
    return;
  }
  const mine = makeSearch(shown.run.listing, shown.file.bytes, query, MAX_MATCHES);
  shown.search = mine;
  const piece = () => {
    if (shown.search !== mine) return;
    const began = performance.now();
    while (mine.step() && performance.now() - began < 25);
    searchCount.textContent = countText();
    tell("matches");
    if (!mine.done) searching = setTimeout(piece);
  };
  piece();
}

function showMatch(step) {
  if (!shown.run) return;
  if (!shown.search) startSearch();
  const { search } = shown;
  if (!search || search.matches.length === 0) return;
  const n = search.matches.length;
  shown.current = (shown.current + step + n) % n;
  const at = search.matches[shown.current];
  searchCount.textContent = countText();
  if (search.inFile) {
    selectByte(at, { byteAt: at });
    say(`Bytes found at offset 0x${at.toString(16)}.`);
  } else {
    selectLine(lineOf(at));
  }
  tell("matches");
}

// A new run searches the query kept from the file before, its count made anew.
hear("run", () => {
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
  const { run, S } = shown;
  if (!run) {
    say(shown.archive ? "Choose a class of the archive to list it first; then go to its offsets."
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
  const item = S.itemAt(offset);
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
