// The listing view: the run's lines, with references and targets as links and the search's
// matches marked; keys move the selection a line at a time.

import { namesOn, namesSpan } from "./beside.js";
import { shownSearch } from "./find.js";
import { firstAtOrAfter } from "./search.js";
import { makeView } from "./view.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { copySelection } from "./save.js";
import { markOn } from "./marks_view.js";
import { onUpdate } from "./updates.js";
import { follow } from "./way.js";

const listingView = document.getElementById("listing");
// Where the views stand one above the other (a phone), a new listing is scrolled into the screen,
// its heading and tools at the top.
const stacked = matchMedia("(max-width: 900px)");

// The matches of the listing's search within a line: { from, to, current } in its text.
function matchesOn(line) {
  const { run } = shown;
  const { search, current } = shownSearch();
  if (!search || search.inFile) return [];
  const start = run.lineStarts[line];
  const end = run.lineStarts[line + 1];
  const found = [];
  for (let k = firstAtOrAfter(search.matches, start); k < search.matches.length && search.matches[k] < end; k++) {
    found.push({ from: search.matches[k] - start, to: search.matches[k] - start + search.length,
      current: k === current });
  }
  return found;
}

// The text from from to to, with the parts of marks in it marked; the selected match is current.
function marked(text, marks, from, to) {
  const nodes = [];
  let at = from;
  for (const m of marks) {
    const a = Math.max(at, m.from);
    const b = Math.min(to, m.to);
    if (a >= b) continue;
    if (a > at) nodes.push(text.slice(at, a));
    const mark = document.createElement("mark");
    if (m.current) mark.className = "current";
    mark.textContent = text.slice(a, b);
    nodes.push(mark);
    at = b;
  }
  if (to > at) nodes.push(text.slice(at, to));
  return nodes;
}

// A line's text, its references and targets as links (.ref, data-line the line each leads to; a
// bad one says why in its title and leads nowhere), and every search match in it marked.
function fillLine(div) {
  const { run, names, structure } = shown;
  const line = Number(div.dataset.line);
  const text = structure.lineText(line);
  const links = names ? names.linksOn(line) : [];
  const marks = matchesOn(line);
  if (links.length === 0 && marks.length === 0) {
    div.textContent = text || " ";
  } else {
    const nodes = [];
    let at = 0;
    for (const link of links) {
      nodes.push(...marked(text, marks, at, link.from));
      const ref = document.createElement("span");
      ref.className = link.bad ? "ref bad" : "ref";
      if (!link.bad) ref.dataset.line = link.line;
      ref.title = link.why;
      ref.append(...marked(text, marks, link.from, link.to));
      nodes.push(ref);
      at = link.to;
    }
    nodes.push(...marked(text, marks, at, text.length));
    div.replaceChildren(...nodes);
  }
  const comment = namesOn(shown.value, line);
  if (comment) div.append(namesSpan(comment));
  // A name for a screen reader: an item of several lines is read whole from any of them, its label
  // and value with its bytes.
  const item = structure.itemOfLine(line);
  if (item >= 0 && run.itemLines[item] > 1) {
    const all = [];
    for (let l = run.itemLine[item]; l < run.itemLine[item] + run.itemLines[item]; l++) all.push(structure.lineText(l).trim());
    div.setAttribute("aria-label", all.join(" ") + comment);
  } else if (text) {
    div.removeAttribute("aria-label");
  } else {
    div.setAttribute("aria-label", "empty line");
  }
}

// The listing's first lines as plain text, while the program makes the rest.
function drawFirst(from, count, pane) {
  const lines = [];
  for (let line = from; line < Math.min(from + count, shown.first ? shown.first.lineCount : 0); line++) {
    const div = document.createElement("div");
    div.className = "line";
    div.setAttribute("role", "option");
    div.textContent = shown.first.lineText(line) || " ";
    lines.push(div);
  }
  pane.replaceChildren(...lines);
}

const listing = makeView(listingView, (first, count, pane) => {
  if (!shown.run) {
    drawFirst(first, count, pane);
    return;
  }
  const lines = [];
  for (let line = first; line < first + count; line++) {
    const div = document.createElement("div");
    div.className = "line";
    div.id = `l${line}`;
    div.setAttribute("role", "option");
    div.setAttribute("aria-posinset", String(line + 1));
    div.setAttribute("aria-setsize", String(shown.run.lineCount));
    div.dataset.line = line;
    lines.push(div);
  }
  pane.replaceChildren(...lines);
  for (const div of lines) fillLine(div);
}, (pane) => {
  for (const div of pane.children) {
    const line = Number(div.dataset.line);
    const selected = line === selection.line;
    div.classList.toggle("selected", selected);
    div.classList.toggle("item", !selected && selection.range !== null && line >= selection.range.first &&
      line <= selection.range.last);
    div.setAttribute("aria-selected", String(selected));
    const note = markOn(line);
    div.classList.toggle("marked", note !== null);
    if (note !== null) div.dataset.note = note;
  }
  if (selection.line >= 0 && document.getElementById(`l${selection.line}`)) {
    listingView.setAttribute("aria-activedescendant", `l${selection.line}`);
  } else {
    listingView.removeAttribute("aria-activedescendant");
  }
});

onUpdate(({ what, fromCompare }) => {
  if (what === "first") {
    listing.setRows(shown.first.lineCount);
  } else if (what === "run") {
    listing.setRows(shown.run ? shown.run.lineCount : 0);
    if (shown.run && stacked.matches) listingView.closest(".panel").scrollIntoView({ block: "start" });
  } else if (what === "marks") {
    listing.render();
  } else if (what === "matches") {
    listing.render(true);
  }
  // (a selection made in a comparison is of a side, which the listing does not show)
  if ((what === "selection" && !fromCompare) || (what === "run" && selection.line >= 0)) {
    listing.scrollTo(selection.line);
    listing.render();
  }
});

listingView.addEventListener("click", (event) => {
  const ref = event.target.closest(".ref");
  if (ref && !String(window.getSelection())) {
    follow(ref.dataset.line === undefined ? -1 : Number(ref.dataset.line), ref.title);
    return;
  }
  const line = event.target.closest(".line");
  if (line && shown.run) selectLine(Number(line.dataset.line));
});

// Keys move the selection a line or a page; Enter follows the line's first link; Ctrl+C copies the
// selected lines where no text is selected.
listingView.addEventListener("keydown", (event) => {
  if (!shown.run) return;
  if ((event.ctrlKey || event.metaKey) && event.key === "c") {
    if (String(window.getSelection())) return;  // the text the user selected, as usual
    event.preventDefault();
    copySelection();
    return;
  }
  if (event.key === "Enter" && selection.line >= 0) {
    const link = shown.names.linksOn(selection.line)[0];
    if (link) {
      event.preventDefault();
      follow(link.bad ? -1 : link.line, link.why);
    }
    return;
  }
  const page = listing.visible() - 2;
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  const last = shown.run.lineCount - 1;
  let line = selection.line;
  if (event.key in moves) line = Math.min(Math.max(line + moves[event.key], 0), last);
  else if (event.key === "Home") line = 0;
  else if (event.key === "End") line = last;
  else return;
  event.preventDefault();
  selectLine(line);
});
