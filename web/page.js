// The page: hands a class file to the program in a worker, then shows an outline of the file's
// tables, its listing, its report and its bytes. Where each item, line and table is comes from the
// program's records, never from the listing's text. Only the visible rows are in the document.
"use strict";

import { ArchiveError, extract, isArchive, isClassFile, nothingToList, readDirectory } from "./archive.js";
import { buildTree, isClassName, isTextName, label, visibleRows } from "./entries.js";
import { parentRow, rowStarting } from "./tree.js";
import { LATER_TAGS, ROW_WIDTH, SUCCESS, TABLE } from "./protocol.js";
import { makeNames } from "./names.js";
import { firstAtOrAfter, makeSearch } from "./search.js";
import { makeSelection } from "./selection.js";
import { hex2, hex4, makeStructure } from "./structure.js";
import { makeView } from "./view.js";

const MAX_NAME = 200;           // download names are cut to what every browser accepts
const MAX_MATCHES = 100000;     // search matches counted at most
const MAX_USERS = 200;          // the "used by" entries shown at most
const NARROW_HEX = 540;         // a bytes view narrower than this shows 8 bytes to a row


// What each location that ends a run means, in words.
const EXPLAIN = {
  1: "The program was given the wrong number of names.",
  2: "The class file could not be opened.",
  3: "The listing could not be created.",
  4: "The file does not start with the magic number cafebabe, so it is no class file.",
  5: "A constant-pool entry has a tag that the early layout does not know (it knows 1 to 12).",
  7: "A Unicode constant has an odd number of bytes; each of its characters takes two.",
  8: "A Utf8 constant holds a zero byte where a character should start.",
  9: "A Utf8 constant holds a continuation byte where a character should start.",
  10: "A two-byte Utf8 character's second byte is not a continuation byte.",
  11: "A three-byte Utf8 character's second byte is not a continuation byte.",
  12: "A three-byte Utf8 character's third byte is not a continuation byte.",
  13: "A Utf8 constant holds a four-byte form, which Utf8 constants never use.",
  14: "A Utf8 constant ends in the middle of a character.",
  15: "The file ends in the middle of an item: it is cut off, or a count in it is too large.",
  16: "One item reaches 1024 bytes, more than the lister reads for one line.",
  17: "A SourceFile attribute's length is not 2.",
  18: "A ConstantValue attribute's length is not 2.",
  19: "A newarray instruction names an array type other than 4 to 11.",
  20: "A wide prefix stands before an instruction that the early layout does not widen.",
  21: "An opcode has no known operand kind.",
  22: "The instructions of a code array do not end exactly at its length.",
  23: "Tables nest more than nine deep.",
  24: "The listing would have overwritten the class file.",
  25: "The listing could not be written completely.",
};
const NEWER = new Set([5, 20]);  // what files of a later layout meet first

const $ = (selector) => document.querySelector(selector);
const outlineView = $("#outline");
const listingView = $("#listing");
const hexView = $("#hex");
const reportView = $("#report");
const explainView = $("#explain");
const download = $("#download");
const copyButton = $("#copy");
const fileInput = $("#file");
const status = $("#status");
const lastLineButton = $("#last-line");
const progress = $("#progress");
const cancelButton = $("#cancel");
const searchInput = $("#search");
const searchCount = $("#search-count");
const gotoInput = $("#goto");
const archivePanel = $("#archive");
const entriesView = $("#entries");
const entryFilter = $("#entry-filter");
const entryText = $("#entry-text");
const keysDialog = $("#keys");
const outlineFilterInput = $("#outline-filter");
const refersView = $("#refers");
const usedByView = $("#used-by");
const usedByTitle = $("#used-by-title");
const backButton = $("#back");
const forwardButton = $("#forward");
const saveLines = $("#save-lines");
const saveBytes = $("#save-bytes");

// The program's module, compiled once for the page; each run instantiates it afresh.
const moduleBytes = Uint8Array.from(atob($("#module-data").textContent.trim()), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([$("#worker-source").textContent],
  { type: "text/javascript" }));

let worker = null;      // kept between runs; replaced after a cancel or a failure
let runId = 0;          // the number of the latest run asked for: what the worker says of others is old
let file = null;        // { name, bytes, download }
let run = null;         // what the worker sent back
let names = null;       // the run's names, from its records
const selection = makeSelection();
let rowBytes = 16;

let dropNote = "";  // said after each status of a run that began with several files dropped

let summary = "";     // what the status says of the file shown, which passing messages give way to
let passing = false;  // whether the status holds a passing message

function setState(state, text) {
  document.body.dataset.state = state;
  summary = text + dropNote;
  passing = false;
  status.textContent = summary;
}

// A message of the moment (what was copied, found, refused): it stays until the selection moves,
// then the status says again what it said of the file.
function say(text) {
  status.textContent = text;
  passing = true;
}

const printable = (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : ".");
let S = null;  // the structure of the run shown (structure.js)
const lineCount = () => (S ? S.lineCount() : 0);

let outlineRoot = [];
let outlineRows = [];   // the nodes in view order: every node whose parents are open
let outlineSelected = -1;
let outlineFilter = "";  // while set, the outline shows the named nodes whose names hold it
let namedNodes = null;   // the pool's entries and the members, made at the first filter

function flatten() {
  if (outlineFilter) {
    if (!namedNodes) {
      namedNodes = [];
      for (let t = 0; t < run.table.length / ROW_WIDTH.table; t++) {
        if ([TABLE.pool, TABLE.fields, TABLE.methods].includes(S.tableWord(t, "kind")) && S.tableWord(t, "depth") === 1) {
          for (const node of S.entriesOf(t, 0)) namedNodes.push(Object.assign(node, { kids: null }));
        }
      }
    }
    outlineRows = namedNodes.filter((n) => `${n.label} ${n.detail ?? ""}`.toLowerCase().includes(outlineFilter));
    outlineRows.forEach((node, k) => Object.assign(node, { position: k + 1, siblings: outlineRows.length }));
    return;
  }
  outlineRows = [];
  const walk = (nodes) => {
    for (const [k, node] of nodes.entries()) {
      Object.assign(node, { position: k + 1, siblings: nodes.length });
      outlineRows.push(node);
      if (node.open) walk(node.children);
    }
  };
  walk(outlineRoot);
}

function openNode(node, open) {
  if (!node.kids || node.open === open) return;
  if (open && !node.children) node.children = node.kids();
  node.open = open;
  flatten();
  outline.setRows(outlineRows.length, true);
}

const outline = makeView(outlineView, (first, count, pane) => {
  const rows = [];
  for (let r = first; r < first + count && r < outlineRows.length; r++) {
    const node = outlineRows[r];
    const div = document.createElement("div");
    div.className = "node";
    div.id = `o${r}`;
    div.setAttribute("role", "treeitem");
    div.setAttribute("aria-level", String(node.depth + 1));
    div.setAttribute("aria-posinset", String(node.position));
    div.setAttribute("aria-setsize", String(node.siblings));
    div.dataset.row = r;
    div.dataset.line = node.first;
    div.style.paddingLeft = `${0.5 + node.depth * 1.1}rem`;
    const toggle = document.createElement("span");
    toggle.className = "toggle";
    toggle.textContent = node.kids ? (node.open ? "▾" : "▸") : "";
    toggle.setAttribute("aria-hidden", "true");
    div.append(toggle, node.label);
    if (node.detail) {
      const detail = document.createElement("span");
      detail.className = "detail";
      detail.textContent = `  ${node.detail}`;
      div.append(detail);
    }
    if (node.kids) div.setAttribute("aria-expanded", String(Boolean(node.open)));
    if (node.count !== undefined) {
      const count = document.createElement("span");
      count.className = "count";
      count.textContent = ` (${node.count})`;
      div.append(count);
    }
    rows.push(div);
  }
  pane.replaceChildren(...rows);
}, (pane) => {
  for (const div of pane.children) {
    const on = Number(div.dataset.row) === outlineSelected;
    div.classList.toggle("selected", on);
    div.setAttribute("aria-selected", String(on));
  }
  const active = pane.querySelector(".node.selected");
  if (active) outlineView.setAttribute("aria-activedescendant", active.id);
  else outlineView.removeAttribute("aria-activedescendant");
});

// Opens the outline down to the deepest node that holds line, and marks it.
function showInOutline(line) {
  let nodes = outlineRoot;
  let found = null;
  for (;;) {
    const node = nodes.find((n) => line >= n.first && line <= n.last);
    if (!node) break;
    found = node;
    if (!node.kids) break;
    openNode(node, true);
    nodes = node.children;
  }
  outlineSelected = found ? outlineRows.indexOf(found) : -1;
  if (outlineSelected >= 0) outline.scrollTo(outlineSelected);
  outline.render();
}

// ---- The listing and the bytes -----------------------------------------------------------------

let search = null;   // the search for the query over the run shown (search.js), while there is one
let current = -1;    // the match selected, an index into search.matches

// The matches of the listing's search within a line: { from, to, current } in its text.
function matchesOn(line) {
  if (!search || search.inFile) return [];
  const start = run.lineStarts[line];
  const end = run.lineStarts[line + 1];
  const found = [];
  for (let k = firstAtOrAfter(search.matches, start); k < search.matches.length && search.matches[k] < end; k++) {
    found.push({ from: search.matches[k] - start, to: search.matches[k] - start + search.length, current: k === current });
  }
  return found;
}

const listing = makeView(listingView, (first, count, pane) => {
  const lines = [];
  if (!run) count = 0;
  for (let line = first; line < first + count; line++) {
    const div = document.createElement("div");
    div.className = "line";
    div.id = `l${line}`;
    div.setAttribute("role", "option");
    div.setAttribute("aria-posinset", String(line + 1));
    div.setAttribute("aria-setsize", String(lineCount()));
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
  }
  if (selection.line >= 0 && $(`#l${selection.line}`)) listingView.setAttribute("aria-activedescendant", `l${selection.line}`);
  else listingView.removeAttribute("aria-activedescendant");
});

// A line's text, its references and targets as links (.ref, data-line the line each leads to; a
// bad one says why in its title and leads nowhere), and every search match in it marked.
function fillLine(div) {
  const line = Number(div.dataset.line);
  const text = S.lineText(line);
  const links = names ? names.linksOn(line) : [];
  const marks = matchesOn(line);
  // The text from from to to, with the parts of matches in it marked; the selected match is current.
  const pieces = (from, to) => {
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
  };
  if (links.length === 0 && marks.length === 0) {
    div.textContent = text || " ";
  } else {
    const nodes = [];
    let at = 0;
    for (const link of links) {
      nodes.push(...pieces(at, link.from));
      const ref = document.createElement("span");
      ref.className = link.bad ? "ref bad" : "ref";
      if (!link.bad) ref.dataset.line = link.line;
      ref.title = link.why;
      ref.append(...pieces(link.from, link.to));
      nodes.push(ref);
      at = link.to;
    }
    nodes.push(...pieces(at, text.length));
    div.replaceChildren(...nodes);
  }
  // A name for a screen reader: an item of several lines is read whole from any of them, its label
  // and value with its bytes.
  const item = run ? S.itemOfLine(line) : -1;
  if (item >= 0 && run.itemLines[item] > 1) {
    const all = [];
    for (let l = run.itemLine[item]; l < run.itemLine[item] + run.itemLines[item]; l++) all.push(S.lineText(l).trim());
    div.setAttribute("aria-label", all.join(" "));
  } else if (text) {
    div.removeAttribute("aria-label");
  } else {
    div.setAttribute("aria-label", "empty line");
  }
}

const hex = makeView(hexView, (first, count, pane) => {
  if (!run) count = 0;
  const bytes = run ? file.bytes : new Uint8Array(0);
  const rows = [];
  for (let row = first; row < first + count; row++) {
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
    rows.push(div);
  }
  pane.replaceChildren(...rows);
}, (pane) => {
  const [from, to] = selectedBytes();
  const stop = run && run.report.length && run.stop.location !== SUCCESS ? stopOffset() : -1;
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
  const active = from >= 0 && from < to ? $(`#b${from}`) : null;
  hexView.setAttribute("aria-rowcount", String(run ? Math.ceil(file.bytes.length / rowBytes) : 0));
  // The byte in focus says which item it starts.
  if (active && selection.item >= 0) {
    active.setAttribute("aria-label", `offset 0x${from.toString(16)}: ${hex2(file.bytes[from])}, ${S.namedLabel(selection.item)}`);
  }
  if (active) hexView.setAttribute("aria-activedescendant", active.id);
  else hexView.removeAttribute("aria-activedescendant");
});

// The byte the error judged, as the program names it, or -1 where none was read.
function stopOffset() {
  return Math.min(run.stop.judged, file.bytes.length) - 1;
}

function setRowBytes() {
  const want = hexView.clientWidth > 0 && hexView.clientWidth < NARROW_HEX ? 8 : 16;
  if (want === rowBytes) return;
  rowBytes = want;
  if (run) hex.setRows(Math.ceil(file.bytes.length / rowBytes), true);
}
new ResizeObserver(setRowBytes).observe(hexView);

// The bytes of the selected lines: from the first byte of their first item to the end of their
// last; [-1, -1] for none.
function selectedBytes() {
  if (!run || selection.range === null) return [-1, -1];
  const first = S.itemFrom(selection.range.first);
  const last = S.itemFrom(selection.range.last + 1) - 1;
  if (first > last) return [-1, -1];
  return [run.itemStart[first], run.itemStart[last] + run.itemLength[last]];
}

// Selects a line, and with it its item's lines, or the lines of range (a node's) where given.
function selectLine(line, scrollBytes = true, fromOutline = false, range = null) {
  if (!run || line < 0 || line >= lineCount()) return;
  const item = S.itemOfLine(line);
  const own = item >= 0 ? { first: run.itemLine[item], last: run.itemLine[item] + run.itemLines[item] - 1 } : null;
  selection.set(line, item, range ?? own, { scrollBytes, fromOutline });
}

// What each part of the page does when the selection moves, in this order.
selection.listen(() => {
  if (!passing) return;
  status.textContent = summary;
  passing = false;
});
selection.listen(() => {
  listing.scrollTo(selection.line);
  listing.render();
});
selection.listen(({ scrollBytes }) => {
  const [from] = selectedBytes();
  if (from >= 0 && scrollBytes) hex.scrollTo(Math.floor(from / rowBytes));
  hex.render();
});
selection.listen(({ fromOutline }) => {
  if (!fromOutline) showInOutline(selection.line);
});
selection.listen(() => showRefers());

// ---- References: where they lead, the way back, and what uses an entry ------------------------

const way = { back: [], forward: [] };  // lines left by following links, and by going back

function showWay() {
  backButton.disabled = way.back.length === 0;
  forwardButton.disabled = way.forward.length === 0;
}

// Follows a link to line; a link that leads nowhere says why.
function follow(line, why = "") {
  if (!run) return;
  if (line < 0) {
    say(why);
    return;
  }
  if (selection.line >= 0) way.back.push(selection.line);
  way.forward = [];
  selectLine(line);
  showWay();
}

function goBack(steps) {
  const from = steps < 0 ? way.back : way.forward;
  const to = steps < 0 ? way.forward : way.back;
  if (!run || from.length === 0) return;
  if (selection.line >= 0) to.push(selection.line);
  selectLine(from.pop());
  showWay();
}

// A button that selects line, as the panel's steps and users are.
function lineButton(line, text, title = "") {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "link";
  button.dataset.line = line;
  button.textContent = text;
  if (title) button.title = title;
  return button;
}

// The panel: what the selected item's references resolve to, step by step; for a constant, every
// line that refers to it.
function showRefers() {
  refersView.replaceChildren();
  usedByView.replaceChildren();
  usedByTitle.textContent = "Used by";
  if (!names || selection.item < 0) return;
  const first = run.itemLine[selection.item];
  const items = [];
  for (let line = first; line < first + run.itemLines[selection.item]; line++) {
    for (const link of names.linksOn(line)) {
      if (link.index === undefined) {
        const li = document.createElement("li");
        li.append(link.bad ? link.why : lineButton(link.line, `pc 0x${link.pc.toString(16)}: ${S.namedLabel(S.itemOfLine(link.line))}`));
        items.push(li);
        continue;
      }
      if (link.bad) {
        const li = document.createElement("li");
        li.className = "bad";
        li.textContent = link.why;
        items.push(li);
      }
      for (const step of names.chain(link.index)) {
        const li = document.createElement("li");
        li.style.paddingLeft = `${step.depth * 1.2}em`;
        li.append(lineButton(step.line, `#${step.index} ${step.kind} ${step.text}`));
        items.push(li);
      }
    }
  }
  refersView.append(...items);
  const index = names.constantOn(first);
  if (index < 0) return;
  const users = names.usedBy(index);
  usedByTitle.textContent = `Used by ${users.length}`;
  const shown = users.slice(0, MAX_USERS).map((line) => {
    const li = document.createElement("li");
    const item = S.itemOfLine(line);
    li.append(lineButton(line, `${hex4(run.itemStart[item] & 0xffff)} ${S.namedLabel(item)}`));
    return li;
  });
  if (users.length > MAX_USERS) {
    const li = document.createElement("li");
    li.textContent = `and ${users.length - MAX_USERS} more`;
    shown.push(li);
  }
  usedByView.append(...shown);
}

function selectByte(offset) {
  const item = S.itemAt(offset);
  if (item >= 0) selectLine(run.itemLine[item], false);
}

// ---- The report and what it means --------------------------------------------------------------

function majorVersion() {
  const b = file.bytes;
  return b.length >= 8 ? b[6] * 256 + b[7] : 0;
}

function explanation() {
  const location = run.stop.location;
  if (location === SUCCESS || !EXPLAIN[location]) return "";
  let text = EXPLAIN[location];
  const tag = file.bytes[stopOffset()];
  if (location === 5 && LATER_TAGS[tag]) {
    const [name, version] = LATER_TAGS[tag];
    text += ` The tag met is ${tag}, ${name}, which class files of version ${version} brought.`;
  }
  if (location >= 4 && stopOffset() >= 0) text += ` The byte at fault, at offset 0x${stopOffset().toString(16)}, is marked in the bytes.`;
  const major = majorVersion();
  if (NEWER.has(location) && major > 45) {
    text += ` This file is of version ${major}, so it uses features of a later class-file layout` +
      " than this lister reads (the early one, version 45); the listing shows it up to the first.";
  }
  return text;
}

function showReport(report) {
  const text = String.fromCharCode.apply(null, report);
  const error = /^error \d+ : .*$/m.exec(text);
  reportView.replaceChildren();
  if (error) {
    const mark = document.createElement("mark");
    mark.textContent = error[0];
    reportView.append(text.slice(0, error.index), mark, text.slice(error.index + error[0].length));
  } else {
    reportView.textContent = text;
  }
  lastLineButton.hidden = !error;
  const words = explanation();
  explainView.textContent = words;
  explainView.hidden = !words;
  return error ? error[0] : "no errors";
}

function lastListedLine() {
  let line = lineCount() - 1;
  while (line > 0 && S.lineText(line) === "") line--;
  return line;
}

// ---- Runs --------------------------------------------------------------------------------------

// The listing's download name: the class file's name with .lst for .class, cut to MAX_NAME; a
// class from an archive inside the archive ("lib/inner.jar!pkg/A.class") after the name of that
// archive ("inner-A.lst").
function downloadName(name) {
  const stems = name.split("!").map((part) => part.split("/").pop().replace(/\.(class|jar|war|ear|zip)$/i, ""));
  return `${stems.join("-").slice(0, MAX_NAME - 4)}.lst`;
}

function endRun(state, text) {
  progress.hidden = true;
  cancelButton.hidden = true;
  setState(state, text);
}

function listed(message) {
  run = message;
  names = makeNames(run, file.bytes);
  $("#legend").open = false;  // the views take its room; its summary brings it back
  S = makeStructure(run, names);
  const result = showReport(run.report);
  listing.setRows(lineCount());
  setRowBytes();
  hex.setRows(Math.ceil(file.bytes.length / rowBytes));
  outlineRoot = S.rootNodes();
  outlineSelected = -1;
  flatten();
  outline.setRows(outlineRows.length);
  download.download = downloadName(file.name);
  download.hidden = false;
  copyButton.hidden = false;
  saveLines.hidden = false;
  saveBytes.hidden = false;
  const lines = lineCount();
  endRun("done", `${file.name}: ${file.bytes.length} bytes, ${lines} listing ` +
    `${lines === 1 ? "line" : "lines"}, ${result}`);
  if (run.stop.location !== SUCCESS && lines > 0) {
    selectLine(lastListedLine(), false);
    if (stopOffset() >= 0) hex.scrollTo(Math.floor(stopOffset() / rowBytes));
  }
  startSearch();  // the query kept from the file before, its count made anew
}

function failed(reason) {
  if (worker) worker.terminate();
  worker = null;
  endRun("failed", reason);
}

// The worker, started once and handed the compiled module; a new one after a cancel or failure.
async function getWorker() {
  if (worker) return worker;
  worker = new Worker(workerUrl);
  worker.postMessage({ module: await compiled });
  worker.onerror = (event) => {
    event.preventDefault();
    failed(`The program failed: ${event.message || "an error in its worker"}`);
  };
  worker.onmessageerror = () => failed("The program's result could not be received.");
  worker.onmessage = (event) => {
    const data = event.data;
    if (data.id !== runId) return;
    if (data.progress !== undefined) {
      progress.value = data.progress;
    } else if (data.failed) {
      failed(data.failed);
    } else {
      try {
        listed(data);
      } catch (error) {
        failed(`The listing could not be shown: ${error.message}`);
      }
    }
  };
  return worker;
}

// Forgets the run shown, and ends one still being made: a new choice replaces it at once.
function clearRun() {
  runId++;
  if (document.body.dataset.state === "running" && worker) {
    worker.terminate();
    worker = null;
  }
  run = null;
  names = null;
  S = null;
  namedNodes = null;
  selection.clear();
  way.back = [];
  way.forward = [];
  showWay();
  refersView.replaceChildren();
  usedByView.replaceChildren();
  outlineRoot = [];
  outlineRows = [];
  outline.setRows(0);
  listing.setRows(0);
  hex.setRows(0);
  download.hidden = true;
  copyButton.hidden = true;
  saveLines.hidden = true;
  saveBytes.hidden = true;
  dropDownload();
  reportView.textContent = "";
  explainView.hidden = true;
  lastLineButton.hidden = true;
  resetSearch();
}

async function list(name, bytes) {
  file = { name, bytes };
  clearRun();
  progress.max = Math.max(bytes.length, 1);
  progress.value = 0;
  progress.hidden = false;
  cancelButton.hidden = false;
  setState("running", `Listing ${name} (${bytes.length} bytes)…`);
  try {
    const w = await getWorker();
    const copy = bytes.slice();
    w.postMessage({ bytes: copy, id: runId }, [copy.buffer]);
  } catch (error) {
    failed(`The program could not be started: ${error.message}`);
  }
}

// ---- Archives: the class files of a jar or zip -------------------------------------------------

let archive = null;    // { name, bytes, root, classes }
let inflating = null;  // the entry being inflated: { cancelled }
let entryRows = [];    // the tree's rows in view order: { node, depth }
let entryFocus = -1;   // the row that has the focus of the tree
let listedEntry = null;  // the leaf whose class is listed
let typed = { text: "", at: 0 };  // the typeahead's letters and when the last came

const entriesTree = makeView(entriesView, (first, count, pane) => {
  const rows = [];
  for (let r = first; r < first + count && r < entryRows.length; r++) {
    const { node, depth } = entryRows[r];
    const div = document.createElement("div");
    div.className = "entry";
    div.id = `e${r}`;
    div.setAttribute("role", "treeitem");
    div.setAttribute("aria-level", String(depth + 1));
    div.setAttribute("aria-setsize", String(entryRows.length));
    div.setAttribute("aria-posinset", String(r + 1));
    div.dataset.row = r;
    div.style.paddingLeft = `${0.3 + depth * 1.1}rem`;
    const toggle = document.createElement("span");
    toggle.className = "toggle";
    toggle.setAttribute("aria-hidden", "true");
    toggle.textContent = node.folder ? (node.open ? "▾" : "▸") : "";
    div.append(toggle, label(node));
    if (node.folder) div.setAttribute("aria-expanded", String(Boolean(node.open)));
    if (node.entry) {
      div.dataset.name = node.entry.name;
      div.dataset.index = node.entry.index;
      div.title = `${node.entry.name}, ${node.entry.size} bytes`;
      if (!isClassName(node.path) && !node.nested) {
        const size = document.createElement("span");
        size.className = "count";
        size.textContent = ` (${node.entry.size} bytes)`;
        div.append(size);
      }
    }
    rows.push(div);
  }
  pane.replaceChildren(...rows);
}, (pane) => {
  for (const div of pane.children) {
    const row = Number(div.dataset.row);
    const listed = entryRows[row] && entryRows[row].node === listedEntry;
    div.classList.toggle("focused", row === entryFocus);
    div.classList.toggle("listed", listed);
    div.setAttribute("aria-selected", String(listed));
  }
  if (entryFocus >= 0 && $(`#e${entryFocus}`)) entriesView.setAttribute("aria-activedescendant", `e${entryFocus}`);
  else entriesView.removeAttribute("aria-activedescendant");
});

function showEntries(keepScroll = false) {
  const focused = entryRows[entryFocus]?.node;
  entryRows = visibleRows(archive.root, entryFilter.value);
  entryFocus = focused ? entryRows.findIndex((r) => r.node === focused) : -1;
  entriesTree.setRows(entryRows.length, keepScroll);
  const shown = entryFilter.value ? `; ${entryRows.filter((r) => !r.node.folder || r.node.nested).length} shown` : "";
  $("#entries-note").textContent = `${archive.classes} class files, ${archive.others} other entries${shown}`;
}

function openArchive(name, bytes) {
  $("#legend").open = false;
  clearRun();
  file = null;
  let directory;
  try {
    directory = readDirectory(bytes);
  } catch (error) {
    archivePanel.hidden = true;
    setState("failed", `${name} can't be opened as an archive: ${error.message}.`);
    return;
  }
  const files = directory.entries.filter((e) => !e.name.endsWith("/"));
  const classes = files.filter((e) => isClassFile(e.name)).length;
  const empty = nothingToList(directory.entries);
  archive = { name, bytes, root: buildTree(directory.entries, { name, bytes, within: "" }), classes,
    others: files.length - classes };
  listedEntry = null;
  entryFocus = -1;
  $("#archive-title").textContent = `Archive ${name}`;
  entryFilter.value = "";
  entryText.hidden = true;
  archivePanel.hidden = files.length === 0;
  showEntries();
  const note = directory.note ? ` Note: ${directory.note}.` : "";
  setState("archive", empty ? `${name}: ${empty}.${note}`
    : `${name}: an archive of ${classes} class files; choose one to list it.${note}`);
}

// An entry's bytes, inflated within its bounds, with progress and Cancel; null if refused.
async function entryBytes(entry) {
  const job = { cancelled: false };
  inflating = job;
  progress.max = Math.max(entry.size, 1);
  progress.value = 0;
  progress.hidden = false;
  cancelButton.hidden = false;
  setState("running", `Reading ${entry.name} (${entry.size} bytes) from ${entry.source.name}…`);
  try {
    return await extract(entry.source.bytes, entry, { progress: (n) => { progress.value = n; },
      cancelled: () => job.cancelled });
  } catch (error) {
    failed(error instanceof ArchiveError ? `${error.message}.` : `${entry.name} could not be read: ${error.message}`);
    return null;
  } finally {
    inflating = null;
    progress.hidden = true;
    cancelButton.hidden = true;
  }
}

// Opens or closes a folder; a nested archive is read the first time it is opened.
async function toggleFolder(node, open) {
  if (node.open === open) return;
  if (open && node.nested && !node.children) {
    const bytes = await entryBytes(node.entry);
    if (!bytes) return;
    let directory;
    try {
      directory = readDirectory(bytes);
    } catch (error) {
      setState("failed", `${node.entry.name} can't be opened as an archive: ${error.message}.`);
      return;
    }
    const within = `${node.entry.source.within}${node.entry.name}!`;
    node.children = buildTree(directory.entries, { name: `${archive.name}!${within}`, bytes, within }).children;
    setState("archive", `${node.entry.name}: an archive inside ${node.entry.source.name}; choose a class in it.`);
  }
  node.open = open;
  showEntries(true);
}

// What choosing a leaf does: a class is listed, a text entry shown, another file described.
async function chooseEntry(node) {
  const entry = node.entry;
  if (node.folder) {
    await toggleFolder(node, !node.open);
    return;
  }
  const bytes = await entryBytes(entry);
  if (!bytes) return;
  if (isClassName(entry.name)) {
    listedEntry = node;
    entryText.hidden = true;
    await list(`${entry.source.within}${entry.name}`, bytes);
  } else if (isTextName(entry.name)) {
    entryText.textContent = new TextDecoder().decode(bytes.subarray(0, 1 << 18));
    entryText.hidden = false;
    setState("archive", `${entry.name}: ${entry.size} bytes of text, shown below the entries.`);
  } else {
    setState("archive", `${entry.name}: ${entry.size} bytes, not a class file.`);
  }
  entriesTree.render();
}

function focusEntry(row) {
  if (entryRows.length === 0) return;
  entryFocus = Math.min(Math.max(row, 0), entryRows.length - 1);
  entriesTree.scrollTo(entryFocus);
  entriesTree.render();
}

entryFilter.addEventListener("input", () => showEntries());
entriesView.addEventListener("click", (event) => {
  const div = event.target.closest(".entry");
  if (!div || !archive) return;
  entryFocus = Number(div.dataset.row);
  chooseEntry(entryRows[entryFocus].node);
});
entriesView.addEventListener("keydown", (event) => {
  if (!archive || entryRows.length === 0 || event.altKey || event.ctrlKey || event.metaKey) return;
  const row = entryRows[entryFocus];
  const page = Math.max(entriesTree.visible() - 1, 1);
  const moves = { ArrowDown: entryFocus + 1, ArrowUp: entryFocus - 1, Home: 0, End: entryRows.length - 1,
    PageDown: entryFocus + page, PageUp: entryFocus - page };
  if (event.key in moves) {
    focusEntry(entryFocus < 0 ? 0 : moves[event.key]);
  } else if (event.key === "ArrowRight" && row) {
    if (row.node.folder && !row.node.open) toggleFolder(row.node, true);
    else if (row.node.folder) focusEntry(entryFocus + 1);
  } else if (event.key === "ArrowLeft" && row) {
    if (row.node.folder && row.node.open) toggleFolder(row.node, false);
    else focusEntry(parentRow((r) => entryRows[r].depth, entryFocus));
  } else if ((event.key === "Enter" || event.key === " ") && row) {
    chooseEntry(row.node);
  } else if (event.key.length === 1 && event.key !== " ") {
    const now = performance.now();
    typed = { text: now - typed.at < 700 ? typed.text + event.key : event.key, at: now };
    const found = rowStarting(entryRows.length, typed.text.length > 1 ? entryFocus - 1 : entryFocus, typed.text,
      (r) => [entryRows[r].node.name, label(entryRows[r].node)]);
    if (found >= 0) focusEntry(found);
  } else {
    return;
  }
  event.preventDefault();
});

async function open(name, bytes) {
  if (isArchive(name, bytes)) {
    openArchive(name, bytes);
    return;
  }
  archive = null;
  archivePanel.hidden = true;
  await list(name, bytes);
}

async function openFile(f) {
  if (!f) return;
  try {
    await open(f.name, new Uint8Array(await f.arrayBuffer()));
  } catch (error) {
    failed(`${f.name} could not be read: ${error.message}`);
  }
}

fileInput.addEventListener("change", () => {
  dropNote = "";
  const f = fileInput.files[0];
  fileInput.value = "";  // so that choosing the same file again lists it again
  openFile(f);
});
$("#sample").addEventListener("click", () => {
  dropNote = "";
  const text = atob($("#sample-data").textContent.trim());
  archive = null;
  archivePanel.hidden = true;
  list("Hello.class", Uint8Array.from(text, (c) => c.charCodeAt(0)));
});
cancelButton.addEventListener("click", () => {
  if (inflating) {
    inflating.cancelled = true;
    return;
  }
  if (document.body.dataset.state !== "running") return;
  failed(`Cancelled: ${file.name} was not listed to the end.`);
});
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dropping");
  const files = event.dataTransfer.files;
  dropNote = files.length > 1
    ? ` (${files.length} files were dropped; the page lists one at a time: this is ${files[0].name}.)` : "";
  openFile(files[0]);
});

// The download's file is made when it is asked for, not with every listing; the one made before
// is let go.
let downloadUrl = null;
function dropDownload() {
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  for (const anchor of [download, saveLines, saveBytes]) anchor.href = "#";
}
download.addEventListener("click", (event) => {
  if (!run) {
    event.preventDefault();
    return;
  }
  dropDownload();
  // A copy: the listing's buffer is resizable, which Blob does not take.
  downloadUrl = URL.createObjectURL(new Blob([run.listing.slice()], { type: "text/plain" }));
  download.href = downloadUrl;
});

// ---- Copy, search and go-to --------------------------------------------------------------------

function selectedText() {
  if (selection.line < 0) return "";
  const { first, last } = selection.range ?? { first: selection.line, last: selection.line };
  const lines = [];
  for (let line = first; line <= last; line++) lines.push(S.lineText(line));
  return lines.join("\n");
}

async function copySelection() {
  const text = selectedText();
  if (!text) return;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.createElement("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
  }
  say(`Copied ${text.split("\n").length} listing line${text.includes("\n") ? "s" : ""}.`);
}
copyButton.addEventListener("click", copySelection);

// The selection saved: its listing lines as text, or its bytes in hex, sixteen to a line.
function saveSelection(anchor, asBytes) {
  dropDownload();
  let text = selectedText();
  if (asBytes) {
    const [from, to] = selectedBytes();
    const lines = [];
    for (let at = Math.max(from, 0); at < to; at += 16) {
      lines.push(Array.from(file.bytes.subarray(at, Math.min(at + 16, to)), hex2).join(" "));
    }
    text = lines.length ? `${lines.join("\n")}\n` : "";
  } else if (text) {
    text += "\n";
  }
  downloadUrl = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  anchor.href = downloadUrl;
  const stem = downloadName(file.name).replace(/\.lst$/, "");
  const first = selection.range ? selection.range.first : selection.line;
  anchor.download = `${stem}-line-${first}.${asBytes ? "hex" : "lst"}`;
}
saveLines.addEventListener("click", (event) => {
  if (!run || selection.line < 0) event.preventDefault();
  else saveSelection(saveLines, false);
});
saveBytes.addEventListener("click", (event) => {
  if (!run || selection.line < 0) event.preventDefault();
  else saveSelection(saveBytes, true);
});

let searching = null;  // the timer of the search's next piece

// Ends the search; the query stays in its box, for the next file.
function resetSearch() {
  clearTimeout(searching);
  searching = null;
  search = null;
  current = -1;
  searchCount.textContent = "";
}

function lineOf(position) {
  let lo = 0;
  let hi = lineCount() - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (run.lineStarts[mid] <= position) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// "12 matches", "1 match", "no match"; "12+ matches" at the limit, "12… matches" while searching.
function countText() {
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
  if (!run) {
    searchCount.textContent = query && archive ? "choose a class to search its listing" : "";
    return;
  }
  if (!query) {
    listing.render(true);
    hex.render();
    return;
  }
  const mine = makeSearch(run.listing, file.bytes, query, MAX_MATCHES);
  search = mine;
  const piece = () => {
    if (search !== mine) return;
    const began = performance.now();
    while (mine.step() && performance.now() - began < 25);
    searchCount.textContent = countText();
    listing.render(true);
    hex.render();
    if (!mine.done) searching = setTimeout(piece);
  };
  piece();
}

function showMatch(step) {
  if (!run) return;
  if (!search) startSearch();
  if (!search || search.matches.length === 0) return;
  const n = search.matches.length;
  current = (current + step + n) % n;
  const at = search.matches[current];
  searchCount.textContent = countText();
  if (search.inFile) {
    selectByte(at);
    hex.scrollTo(Math.floor(at / rowBytes));
    say(`Bytes found at offset 0x${at.toString(16)}.`);
  } else {
    selectLine(lineOf(at));
  }
  listing.render(true);
}

searchInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  showMatch(event.shiftKey ? -1 : 1);
});
searchInput.addEventListener("input", startSearch);
$("#search-next").addEventListener("click", () => showMatch(1));
$("#search-prev").addEventListener("click", () => showMatch(-1));

gotoInput.addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  event.preventDefault();
  if (!run) {
    say(archive ? "Choose a class of the archive to list it first; then go to its offsets."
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
});

// ---- Clicks and keys ---------------------------------------------------------------------------

listingView.addEventListener("click", (event) => {
  const ref = event.target.closest(".ref");
  if (ref && !String(window.getSelection())) {
    follow(ref.dataset.line === undefined ? -1 : Number(ref.dataset.line), ref.title);
    return;
  }
  const line = event.target.closest(".line");
  if (line) selectLine(Number(line.dataset.line), true);
});
for (const view of [refersView, usedByView]) {
  view.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-line]");
    if (button) follow(Number(button.dataset.line));
  });
}
backButton.addEventListener("click", () => goBack(-1));
forwardButton.addEventListener("click", () => goBack(1));
// The way back and forward: Alt+← and Alt+→, and the mouse's back and forward buttons.
document.addEventListener("keydown", (event) => {
  if (!run || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
  event.preventDefault();
  goBack(event.key === "ArrowLeft" ? -1 : 1);
});
document.addEventListener("mouseup", (event) => {
  if (!run || (event.button !== 3 && event.button !== 4)) return;
  event.preventDefault();
  goBack(event.button === 3 ? -1 : 1);
});
hexView.addEventListener("click", (event) => {
  const b = event.target.closest(".byte, .char");
  if (b) selectByte(Number(b.dataset.offset));
});
outlineView.addEventListener("click", (event) => {
  const div = event.target.closest(".node");
  if (!div) return;
  const node = outlineRows[Number(div.dataset.row)];
  if (node.kids && event.target.classList.contains("toggle")) openNode(node, !node.open);
  selectNode(outlineRows.indexOf(node));
});
lastLineButton.addEventListener("click", () => {
  if (!run) return;
  selectLine(lastListedLine(), true);
  listingView.focus();
});

// A node selects all its lines, and so all its bytes.
outlineFilterInput.addEventListener("input", () => {
  outlineFilter = outlineFilterInput.value.trim().toLowerCase();
  if (!run) return;
  outlineSelected = -1;
  flatten();
  outline.setRows(outlineRows.length);
});

function selectNode(row) {
  if (row < 0 || row >= outlineRows.length) return;
  outlineSelected = row;
  outline.scrollTo(row);
  outline.render();
  const node = outlineRows[row];
  selectLine(node.first, true, true, { first: node.first, last: Math.max(node.last, node.first) });
}

outlineView.addEventListener("keydown", (event) => {
  if (!run || outlineRows.length === 0 || event.altKey) return;
  const row = Math.max(outlineSelected, 0);
  const node = outlineRows[row];
  const page = outline.visible() - 2;
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  if (event.key in moves) selectNode(Math.min(Math.max(row + moves[event.key], 0), outlineRows.length - 1));
  else if (event.key === "Home") selectNode(0);
  else if (event.key === "End") selectNode(outlineRows.length - 1);
  // The tree pattern: → opens a node, or on an open one moves to its first child; ← closes an open
  // node, or moves to the parent; a letter moves to the next node that starts with it.
  else if (event.key === "ArrowRight" && node.kids && !node.open) openNode(node, true);
  else if (event.key === "ArrowRight" && node.open) selectNode(row + 1);
  else if (event.key === "ArrowLeft" && node.open) openNode(node, false);
  else if (event.key === "ArrowLeft" && node.depth > 0) selectNode(parentRow((r) => outlineRows[r].depth, row));
  else if (event.key === "Enter") selectNode(row);
  else if (event.key.length === 1 && event.key !== " " && !event.ctrlKey && !event.metaKey && !event.altKey) {
    const found = rowStarting(outlineRows.length, row, event.key, (r) => [outlineRows[r].label]);
    if (found < 0) return;
    selectNode(found);
  } else return;
  event.preventDefault();
  outline.render();
});

// Keys move the selection: a line in the listing, an item's bytes in the hex view.
listingView.addEventListener("keydown", (event) => {
  if (!run) return;
  if ((event.ctrlKey || event.metaKey) && event.key === "c") {
    if (String(window.getSelection())) return;  // the text the user selected, as usual
    event.preventDefault();
    copySelection();
    return;
  }
  if (event.key === "Enter" && selection.line >= 0) {
    const link = names.linksOn(selection.line)[0];
    if (link) {
      event.preventDefault();
      follow(link.bad ? -1 : link.line, link.why);
    }
    return;
  }
  const page = listing.visible() - 2;
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  const last = lineCount() - 1;
  let line = selection.line;
  if (event.key in moves) line = Math.min(Math.max(line + moves[event.key], 0), last);
  else if (event.key === "Home") line = 0;
  else if (event.key === "End") line = last;
  else return;
  event.preventDefault();
  selectLine(line, true);
});
hexView.addEventListener("keydown", (event) => {
  if (!run || file.bytes.length === 0 || event.altKey) return;
  const at = selection.item >= 0 ? run.itemStart[selection.item] : 0;
  const length = selection.item >= 0 ? run.itemLength[selection.item] : 0;
  const moves = { ArrowRight: length, ArrowLeft: -1, ArrowDown: rowBytes, ArrowUp: -rowBytes };
  if (!(event.key in moves)) return;
  event.preventDefault();
  const offset = Math.min(Math.max(at + moves[event.key], 0), file.bytes.length - 1);
  hex.scrollTo(Math.floor(offset / rowBytes));
  selectByte(offset);
});

// Printing prints the selected lines (a node's or an item's), else the lines in view.
window.addEventListener("beforeprint", () => {
  const lines = [...listingView.querySelectorAll(".line")].map((l) => l.textContent);
  $("#print").textContent = run ? selectedText() || lines.join("\n") : "";
});
window.addEventListener("afterprint", () => {
  $("#print").textContent = "";
});

function showKeys() {
  if (!keysDialog.open) keysDialog.showModal();
}
$("#help").addEventListener("click", showKeys);
$("#keys-close").addEventListener("click", () => keysDialog.close());
// Single-key shortcuts act only while the focus is in the outline, the listing or the bytes, so
// that speech input and typing elsewhere never trigger them (WCAG 2.1.4); the archive's tree takes
// letters for its typeahead.
document.addEventListener("keydown", (event) => {
  const view = event.target.closest?.(".view");
  if (!view || view === entriesView || event.defaultPrevented || event.ctrlKey || event.metaKey ||
      event.altKey) return;
  if (event.key === "?") showKeys();
  else if (event.key === "/") searchInput.focus();
  else if (event.key === "g") gotoInput.focus();
  else return;
  event.preventDefault();
});

setState("ready", "Open a class file or a jar, drop one here, or try the sample.");
