// The bytes view: the file in hexadecimal and as text, 16 bytes to a row (8 where it is narrow),
// with the selected item's bytes lit, byte matches marked, and the byte an error judged.

import { shownSearch } from "./find.js";
import { hex2 } from "./hex.js";
import { firstAtOrAfter } from "./search.js";
import { makeView } from "./view.js";
import { shown } from "./runs.js";
import { selectByte, selectedBytes, selection } from "./selection.js";
import { onUpdate } from "./updates.js";

const NARROW_HEX = 540;  // a bytes view narrower than this shows 8 bytes to a row

const hexView = document.getElementById("hex");
let rowBytes = 16;

const printable = (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".");
const fileBytes = () => (shown.run ? shown.run.bytes : new Uint8Array(0));
const rowCount = () => Math.ceil(fileBytes().length / rowBytes);

function drawRow(bytes, row) {
  const div = document.createElement("div");
  div.className = "row";
  div.setAttribute("role", "row");
  div.setAttribute("aria-rowindex", String(row + 1));
  const offset = document.createElement("span");
  offset.className = "offset";
  offset.setAttribute("role", "rowheader");
  offset.textContent = (row * rowBytes).toString(16).padStart(8, "0");
  div.append(offset);
  const text = document.createElement("span");
  text.className = "text";
  text.setAttribute("role", "gridcell");
  for (let i = row * rowBytes; i < Math.min((row + 1) * rowBytes, bytes.length); i++) {
    const b = document.createElement("span");
    b.className = "byte";
    b.id = `b${i}`;
    b.setAttribute("role", "gridcell");
    b.dataset.offset = i;
    b.textContent = hex2(bytes[i]);
    b.setAttribute("aria-label", `offset 0x${i.toString(16)}: ${hex2(bytes[i])}`);
    div.append(b);
    const c = document.createElement("span");
    c.className = "char";
    c.dataset.offset = i;
    c.textContent = printable(bytes[i]);
    text.append(c);
  }
  div.append(text);
  return div;
}

const hex = makeView(hexView, (first, count, pane) => {
  const bytes = fileBytes();
  const rows = [];
  for (let row = first; row < first + count && row < rowCount(); row++) rows.push(drawRow(bytes, row));
  pane.replaceChildren(...rows);
}, (pane) => {
  const [from, to] = selectedBytes();
  const stop = shown.run && shown.run.endedInError ? shown.run.end.judged : -1;
  const { search } = shownSearch();
  const inFile = search && search.inFile ? search : null;
  for (const span of pane.querySelectorAll(".byte, .char")) {
    const i = Number(span.dataset.offset);
    span.classList.toggle("held", i >= from && i < to);
    if (inFile) {
      const k = firstAtOrAfter(inFile.matches, i - inFile.length + 1);
      span.classList.toggle("found", k < inFile.matches.length && inFile.matches[k] <= i);
    } else {
      span.classList.remove("found");
    }
    if (span.classList.contains("byte")) {
      span.classList.toggle("stop", i === stop);
      span.setAttribute("aria-selected", String(i >= from && i < to));
    }
  }
  const active = from >= 0 && from < to ? document.getElementById(`b${from}`) : null;
  hexView.setAttribute("aria-rowcount", String(rowCount()));
  // The byte in focus says which item it starts.
  if (active && selection.item >= 0) {
    active.setAttribute("aria-label",
      `offset 0x${from.toString(16)}: ${hex2(shown.run.bytes[from])}, ${shown.structure.namedLabel(selection.item)}`);
  }
  if (active) hexView.setAttribute("aria-activedescendant", active.id);
  else hexView.removeAttribute("aria-activedescendant");
});

function setRowBytes() {
  const want = hexView.clientWidth > 0 && hexView.clientWidth < NARROW_HEX ? 8 : 16;
  if (want === rowBytes) return;
  rowBytes = want;
  hex.setRows(rowCount(), true);
}
new ResizeObserver(setRowBytes).observe(hexView);

onUpdate(({ what, keepBytes, byteAt }) => {
  if (what === "run") {
    setRowBytes();
    hex.setRows(rowCount());
    if (selection.line < 0) return;  // else the selection the run starts with, as below
  } else if (what === "matches") {
    hex.render();
    return;
  } else if (what !== "selection") {
    return;
  }
  const [from] = selectedBytes();
  if (byteAt >= 0) hex.scrollTo(Math.floor(byteAt / rowBytes));
  else if (from >= 0 && !keepBytes) hex.scrollTo(Math.floor(from / rowBytes));
  hex.render();
});

hexView.addEventListener("click", (event) => {
  const b = event.target.closest(".byte, .char");
  if (b) selectByte(Number(b.dataset.offset));
});

// → moves to the next item, ← to the one before, ↓ and ↑ a row.
hexView.addEventListener("keydown", (event) => {
  const { run } = shown;
  if (!run || run.bytes.length === 0 || event.altKey) return;
  const at = selection.item >= 0 ? run.itemStart[selection.item] : 0;
  const length = selection.item >= 0 ? run.itemLength[selection.item] : 0;
  const moves = { ArrowRight: length, ArrowLeft: -1, ArrowDown: rowBytes, ArrowUp: -rowBytes };
  if (!(event.key in moves)) return;
  event.preventDefault();
  const offset = Math.min(Math.max(at + moves[event.key], 0), run.bytes.length - 1);
  selectByte(offset, { byteAt: offset });
});
