// The page: hands a class file to the program in a worker, then shows its listing, its report and
// the file's bytes side by side. Where each item and line is comes from the program's records,
// never from the listing's text. Only the visible lines and rows are in the document.
"use strict";

const LINE_HEIGHT = 18;         // pixels, as in page.css
const MAX_SCROLL = 8000000;     // scroll heights past this are scaled, as browsers cap them
const ROW_BYTES = 16;
const MAX_ROWS = 500;           // rows drawn at most, whatever a view's height
const MAX_NAME = 200;           // download names are cut to what every browser accepts

const $ = (selector) => document.querySelector(selector);
const listingView = $("#listing");
const hexView = $("#hex");
const reportView = $("#report");
const download = $("#download");
const fileInput = $("#file");
const status = $("#status");
const lastLineButton = $("#last-line");
const progress = $("#progress");
const cancelButton = $("#cancel");

// The program's module, compiled once for the page; each run instantiates it afresh.
const moduleBytes = Uint8Array.from(atob($("#module-data").textContent.trim()), (c) => c.charCodeAt(0));
const compiled = WebAssembly.compile(moduleBytes);
const workerUrl = URL.createObjectURL(new Blob([$("#worker-source").textContent],
  { type: "text/javascript" }));

let worker = null;      // kept between runs; replaced after a cancel or a failure
let file = null;        // { name, bytes }
let run = null;         // what the worker sent back
let selectedLine = -1;
let selectedItem = -1;

function setState(state, text) {
  document.body.dataset.state = state;
  status.textContent = text;
}

function lineCount() {
  return run ? run.lineStarts.length - 1 : 0;
}

function lineText(line) {
  const start = run.lineStarts[line];
  let end = run.lineStarts[line + 1];
  if (end > start && run.listing[end - 1] === 10) end--;
  let text = "";
  for (let i = start; i < end; i += 4096) {
    text += String.fromCharCode.apply(null, run.listing.subarray(i, Math.min(end, i + 4096)));
  }
  return text;
}

function hex2(v) {
  return v.toString(16).padStart(2, "0");
}

// A virtual view: a spacer gives the scroll height, a pane at the scroll position holds the
// visible rows, drawn by draw(first, count, pane). Past MAX_SCROLL the scroll position stands
// for a fraction of the rows instead of a pixel row.
function makeView(view, draw) {
  const spacer = view.querySelector(".spacer");
  const pane = view.querySelector(".pane");
  let rows = 0;
  const scaled = () => rows * LINE_HEIGHT > MAX_SCROLL;
  const visible = () => Math.min(Math.ceil(view.clientHeight / LINE_HEIGHT), MAX_ROWS);
  const lastFirst = () => Math.max(rows - visible(), 0);
  // The first row in view, as a fraction of rows: scaled, the scroll range stands for the rows
  // that can come first, so the bottom of the last row meets the bottom of the view.
  function position() {
    if (!scaled()) return view.scrollTop / LINE_HEIGHT;
    const room = MAX_SCROLL - view.clientHeight;
    return (view.scrollTop / room) * Math.max(rows - view.clientHeight / LINE_HEIGHT, 0);
  }
  const first = () => Math.floor(position());
  function render() {
    const f = Math.min(first(), Math.max(rows - 1, 0));
    const n = Math.max(Math.min(visible() + 1, rows - f), 0);
    const top = scaled() ? view.scrollTop - (position() - f) * LINE_HEIGHT : f * LINE_HEIGHT;
    pane.style.transform = `translateY(${top}px)`;
    draw(f, n, pane);
  }
  // Scrolls so that row is in sight, a third down the view, unless it is in sight already.
  function scrollTo(row) {
    const f = first();
    if (row >= f && row < f + visible() - 1) return;
    const target = Math.min(Math.max(row - Math.floor(visible() / 3), 0), lastFirst());
    if (scaled()) {
      const last = Math.max(rows - view.clientHeight / LINE_HEIGHT, 1);
      view.scrollTop = (target / last) * (MAX_SCROLL - view.clientHeight);
    } else {
      view.scrollTop = target * LINE_HEIGHT;
    }
    render();
  }
  view.addEventListener("scroll", render);
  new ResizeObserver(render).observe(view);
  return {
    setRows(count) {
      rows = count;
      spacer.style.height = `${Math.min(rows * LINE_HEIGHT, MAX_SCROLL)}px`;
      view.scrollTop = 0;
      render();
    },
    render,
    scrollTo,
    visible,
  };
}

const listing = makeView(listingView, (first, count, pane) => {
  const lines = [];
  if (!run) count = 0;
  for (let line = first; line < first + count; line++) {
    const div = document.createElement("div");
    div.className = "line";
    if (line === selectedLine) div.classList.add("selected");
    else if (selectedItem >= 0 && run.lineItem[line] === selectedItem) div.classList.add("item");
    div.dataset.line = line;
    div.textContent = lineText(line) || " ";
    lines.push(div);
  }
  pane.replaceChildren(...lines);
});

const hex = makeView(hexView, (first, count, pane) => {
  if (!run) count = 0;
  const bytes = run ? file.bytes : new Uint8Array(0);
  let from = -1;
  let to = -1;
  if (selectedItem >= 0) {
    from = run.itemStart[selectedItem];
    to = from + run.itemLength[selectedItem];
  }
  const rows = [];
  for (let row = first; row < first + count; row++) {
    const div = document.createElement("div");
    div.className = "row";
    const offset = document.createElement("span");
    offset.className = "offset";
    offset.textContent = (row * ROW_BYTES).toString(16).padStart(8, "0");
    div.append(offset);
    for (let i = row * ROW_BYTES; i < Math.min((row + 1) * ROW_BYTES, bytes.length); i++) {
      const b = document.createElement("span");
      b.className = i >= from && i < to ? "byte held" : "byte";
      b.dataset.offset = i;
      b.textContent = hex2(bytes[i]);
      div.append(b);
    }
    rows.push(div);
  }
  pane.replaceChildren(...rows);
});

// The item that holds a file offset: the last one that starts at or before it.
function itemAt(offset) {
  let lo = 0;
  let hi = run.itemStart.length - 1;
  let found = -1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (run.itemStart[mid] <= offset) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found >= 0 && offset >= run.itemStart[found] + run.itemLength[found]) return -1;
  return found;
}

function selectLine(line, scrollBytes) {
  if (!run || line < 0 || line >= lineCount()) return;
  selectedLine = line;
  selectedItem = run.lineItem[line];
  listing.scrollTo(line);
  listing.render();
  if (selectedItem >= 0 && scrollBytes) {
    hex.scrollTo(Math.floor(run.itemStart[selectedItem] / ROW_BYTES));
  }
  hex.render();
}

function selectByte(offset) {
  const item = itemAt(offset);
  if (item >= 0) selectLine(run.itemLine[item], false);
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
}

// The listing's download name: the class file's name with .lst for .class, cut to MAX_NAME.
function downloadName(name) {
  const stem = name.replace(/\.class$/i, "");
  return `${stem.slice(0, MAX_NAME - 4)}.lst`;
}

function endRun(state, text) {
  progress.hidden = true;
  cancelButton.hidden = true;
  setState(state, text);
}

function listed(message) {
  run = message;
  showReport(run.report);
  listing.setRows(lineCount());
  hex.setRows(Math.ceil(file.bytes.length / ROW_BYTES));
  download.download = downloadName(file.name);
  download.hidden = false;
  const lines = lineCount();
  endRun("done", `${file.name}: ${file.bytes.length} bytes, ${lines} listing ` +
    `${lines === 1 ? "line" : "lines"}`);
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

async function list(name, bytes) {
  file = { name, bytes };
  run = null;
  selectedLine = -1;
  selectedItem = -1;
  listing.setRows(0);
  hex.setRows(0);
  download.hidden = true;
  dropDownload();
  reportView.textContent = "";
  lastLineButton.hidden = true;
  progress.max = Math.max(bytes.length, 1);
  progress.value = 0;
  progress.hidden = false;
  cancelButton.hidden = false;
  setState("running", `Listing ${name} (${bytes.length} bytes)…`);
  try {
    const w = await getWorker();
    const copy = bytes.slice();
    w.postMessage({ bytes: copy }, [copy.buffer]);
  } catch (error) {
    failed(`The program could not be started: ${error.message}`);
  }
}

async function listFile(f) {
  if (!f) return;
  try {
    await list(f.name, new Uint8Array(await f.arrayBuffer()));
  } catch (error) {
    failed(`${f.name} could not be read: ${error.message}`);
  }
}

fileInput.addEventListener("change", () => {
  const f = fileInput.files[0];
  fileInput.value = "";  // so that choosing the same file again lists it again
  listFile(f);
});
cancelButton.addEventListener("click", () => {
  if (document.body.dataset.state !== "running") return;
  failed(`Cancelled: ${file.name} was not listed to the end.`);
});
// The download's file is made when it is asked for, not with every listing; the one made before
// is let go.
let downloadUrl = null;
function dropDownload() {
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  download.href = "#";
}
download.addEventListener("click", (event) => {
  if (!run) {
    event.preventDefault();
    return;
  }
  dropDownload();
  downloadUrl = URL.createObjectURL(new Blob([run.listing], { type: "text/plain" }));
  download.href = downloadUrl;
});
$("#sample").addEventListener("click", () => {
  const text = atob($("#sample-data").textContent.trim());
  list("Hello.class", Uint8Array.from(text, (c) => c.charCodeAt(0)));
});
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  document.body.classList.add("dropping");
});
document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  document.body.classList.remove("dropping");
  listFile(event.dataTransfer.files[0]);
});

listingView.addEventListener("click", (event) => {
  const line = event.target.closest(".line");
  if (line) selectLine(Number(line.dataset.line), true);
});
hexView.addEventListener("click", (event) => {
  const b = event.target.closest(".byte");
  if (b) selectByte(Number(b.dataset.offset));
});
lastLineButton.addEventListener("click", () => {
  if (!run) return;
  let line = lineCount() - 1;
  while (line > 0 && lineText(line) === "") line--;
  selectLine(line, true);
  listingView.focus();
});

// Keys move the selection: a line in the listing, an item's bytes in the hex view.
listingView.addEventListener("keydown", (event) => {
  if (!run) return;
  const page = listing.visible() - 2;
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  const last = lineCount() - 1;
  let line = selectedLine;
  if (event.key in moves) line = Math.min(Math.max(line + moves[event.key], 0), last);
  else if (event.key === "Home") line = 0;
  else if (event.key === "End") line = last;
  else return;
  event.preventDefault();
  selectLine(line, true);
});
hexView.addEventListener("keydown", (event) => {
  if (!run || file.bytes.length === 0) return;
  const at = selectedItem >= 0 ? run.itemStart[selectedItem] : 0;
  const length = selectedItem >= 0 ? run.itemLength[selectedItem] : 0;
  const moves = { ArrowRight: length, ArrowLeft: -1, ArrowDown: ROW_BYTES, ArrowUp: -ROW_BYTES };
  if (!(event.key in moves)) return;
  event.preventDefault();
  const offset = Math.min(Math.max(at + moves[event.key], 0), file.bytes.length - 1);
  hex.scrollTo(Math.floor(offset / ROW_BYTES));
  selectByte(offset);
});

setState("ready", "Open a class file, drop one here, or try the sample.");
