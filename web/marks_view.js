// Marks on the listing's lines, each with a note: Mark (or m in the listing) marks the selected
// line, the note box gives it a note, the list goes to each; the marks download as a file and load
// again onto the same file. They are this module's alone, told as "marks" updates, and last as
// long as the run shown: the page stores none.

import { MAX_MARKS_FILE, marksText, readMarks } from "./marks.js";
import { fileShown } from "./place_view.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { say } from "./status.js";
import { forFile, visible } from "./untrusted.js";
import { onUpdate, update } from "./updates.js";

const markButton = document.getElementById("mark");
const noteBox = document.getElementById("mark-note");
const list = document.getElementById("marks");
const title = document.getElementById("marks-title");
const download = document.getElementById("download-marks");
const loadInput = document.getElementById("marks-file");
const loadLabel = document.querySelector('label[for="marks-file"]');
let marks = new Map();  // line -> note, of the run shown
let url = null;         // the download's file, let go when the next is made
let shownFile = null;   // the file shown, by name, size and CRC-32, once that is known

// The note of a marked line (shown visibly), or null where the line is not marked.
export const markOn = (line) => (marks.has(line) ? visible(marks.get(line)) : null);

function changed() {
  const marked = marks.has(selection.line);
  markButton.setAttribute("aria-pressed", String(marked));
  noteBox.disabled = selection.line < 0;
  if (document.activeElement !== noteBox) noteBox.value = marked ? marks.get(selection.line) : "";
  title.textContent = `Marks${marks.size ? ` (${marks.size})` : ""}`;
  const items = [...marks].sort((a, b) => a[0] - b[0]).map(([line, note]) => {
    const li = document.createElement("li");
    const button = document.createElement("button");
    button.type = "button";
    button.className = "link";
    button.dataset.line = line;
    button.textContent = `line ${line + 1}${note ? `: ${visible(note)}` : ""}`;
    li.append(button);
    return li;
  });
  list.replaceChildren(...items);
  for (const control of [markButton, download, loadLabel]) control.classList.toggle("idle", !shown.run);
}

function setMarks(next) {
  marks = next;
  changed();
  update("marks");
}

function toggleMark() {
  if (!shown.run || selection.line < 0) return;
  const next = new Map(marks);
  if (next.has(selection.line)) next.delete(selection.line);
  else next.set(selection.line, noteBox.value);
  setMarks(next);
}

onUpdate(({ what }) => {
  if (what === "run") {
    shownFile = null;
    setMarks(new Map());
    const { run } = shown;
    if (run) {
      fileShown().then((f) => {
        if (shown.run === run) shownFile = f;
      });
    }
  } else if (what === "selection") {
    changed();
  }
});

markButton.addEventListener("click", toggleMark);
document.getElementById("listing").addEventListener("keydown", (event) => {
  if (event.key !== "m" || event.ctrlKey || event.metaKey || event.altKey) return;
  event.preventDefault();
  toggleMark();
});
// A note typed marks its line.
noteBox.addEventListener("input", () => {
  if (!shown.run || selection.line < 0) return;
  setMarks(new Map(marks).set(selection.line, noteBox.value));
});
list.addEventListener("click", (event) => {
  const button = event.target.closest("button[data-line]");
  if (button) selectLine(Number(button.dataset.line));
});

download.addEventListener("click", (event) => {
  if (!shown.run || !shownFile) {
    event.preventDefault();
    if (shown.run) say("The file's CRC-32, which the marks are saved with, is still being made: a moment.");
    return;
  }
  const { file, entry } = shownFile;
  if (url) URL.revokeObjectURL(url);
  url = URL.createObjectURL(new Blob([marksText(file, entry, marks)], { type: "application/json" }));
  download.href = url;
  download.download = `${forFile(file.file).replace(/\.(class|jar|war|ear|zip)$/i, "")}.marks.json`;
});

loadInput.addEventListener("change", async () => {
  const f = loadInput.files[0];
  loadInput.value = "";
  if (!f || !shown.run) return;
  if (f.size > MAX_MARKS_FILE) {
    say(`${f.name} is not loaded: it is larger than ${MAX_MARKS_FILE} bytes.`);
    return;
  }
  const run = shown.run;
  const text = await f.text();
  const current = await fileShown();
  if (shown.run !== run || !current) return;
  const { file, entry } = current;
  const read = readMarks(text, file, entry, run.lineCount);
  if (read.refused) {
    say(`${f.name} is not loaded: ${read.refused}.`);
    return;
  }
  setMarks(read.marks);
  say(`Loaded ${read.marks.size} mark${read.marks.size === 1 ? "" : "s"} from ${f.name}.`);
});
