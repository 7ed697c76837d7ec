// The search of every class of the archive shown: an index made by running each class entry
// through the program in workers (nested archives' too), which send back archive_index.js's
// record of each and nothing else;
// queries answered from it as they are typed; the results by entry, each listing its entry at its
// line; and moving between the archive's classes.

import { entryAlone, extract, isArchiveName, isClassFile, readDirectory } from "./archive.js";
import { indexJsonLines, resultsJsonLines, resultsText } from "./archive_export.js";
import { callersOf, countSaid, makeQuery, membersOf } from "./archive_index.js";
import { archiveLeaves, archiveShown, entryListed, listEntry } from "./archive_view.js";
import { ENTRY_MOST, NESTING_MOST, WORKERS } from "./bounds.js";
import { classOfPath, nestedSource } from "./entries.js";
import { endProgress, setProgress, startProgress } from "./progress.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { setState } from "./status.js";
import { forFile, visible, visibleText } from "./untrusted.js";
import { onUpdate } from "./updates.js";
import { makePool } from "./workers.js";

const SHOWN_MOST = 200;  // result rows drawn at most; the count says how many there are
const YIELD_MS = 40;     // the index hands the page back at least this often

const indexButton = document.getElementById("index-archive");
const searchInput = document.getElementById("archive-search");
const results = document.getElementById("archive-results");
const note = document.getElementById("index-note");
const classLink = document.getElementById("class-entry");
const backButton = document.getElementById("results-back");
const SWITCHES = { regex: "search-regex", word: "search-word", matchCase: "search-case" };  // makeQuery's, by box

// The query's switches as their boxes stand.
const switches = () => Object.fromEntries(Object.entries(SWITCHES).map(([k, id]) => [k, document.getElementById(id).checked]));

// The index of the archive shown: { records, skipped: [{ name, why }], held (about how many bytes
// the records hold), classes, done, job }, or null.
let index = null;
let chosen = null;       // the result row last chosen, for Back
let pending = null;      // { name, line }: the line to select once that entry is listed
let stepped = null;      // the entry last listed from here (a result, Next, Previous, Open)

const pathOf = (entry) => `${entry.source.within}${entry.name}`;

// The class entries to index, nested archives opened as they come.
async function* classEntries(job) {
  const stack = archiveLeaves().map((leaf) => [leaf.entry, 0]).reverse();
  while (stack.length && !job.cancelled) {
    const [entry, depth] = stack.pop();
    if (isClassFile(entry.name)) {
      yield entry;
    } else if (isArchiveName(entry.name) && depth < NESTING_MOST) {
      try {
        const bytes = await extract(entry.source.bytes, entry, { most: ENTRY_MOST.other, cancelled: () => job.cancelled });
        const source = nestedSource(entry, bytes, readDirectory(bytes).entries);
        const inner = source.entries.filter((e) => !e.name.endsWith("/"));
        for (let k = inner.length - 1; k >= 0; k--) {
          inner[k].source = source;
          stack.push([inner[k], depth + 1]);
        }
        index.classes += inner.filter((e) => isClassFile(e.name)).length;
        startProgress(index.classes, () => cancelIndex());
      } catch (error) {
        index.skipped.push({ name: pathOf(entry), why: error.message });
      }
    }
  }
}

function cancelIndex() {
  if (!index || index.done) return;
  index.job.cancelled = true;
  index.job.pool.end();
}

// Indexes every class entry in WORKERS workers, each entry read within the archive's bounds,
// refused ones skipped with their reason.
async function buildIndex() {
  if (index) return;
  const leaves = archiveLeaves();
  if (leaves.length === 0) return;
  const pool = makePool(WORKERS);
  const job = { cancelled: false, pool };
  const mine = (index = { records: [], skipped: [], held: 0, classes: leaves.filter((l) => isClassFile(l.entry.name)).length,
    done: false, job });
  startProgress(index.classes, () => cancelIndex());
  sayIndex();
  const began = performance.now();
  let handed = performance.now();
  const entries = classEntries(job);
  const take = async () => {
    const next = await entries.next();
    return next.done ? null : next.value;
  };
  let taking = Promise.resolve();
  // One lane a worker: each takes the next entry (one at a time, in order), reads it, lists it.
  const lane = async () => {
    for (;;) {
      const entry = await (taking = taking.then(take));
      if (!entry || job.cancelled) return;
      try {
        // The worker inflates the entry: each inflater left to the page's collector holds memory.
        const alone = entryAlone(entry.source.bytes, entry);
        const { record } = await pool.index(alone.bytes, alone.entry, ENTRY_MOST.class, pathOf(entry));
        if (job.cancelled || index !== mine) return;
        record.entry = entry;
        mine.records.push(record);
        mine.held += record.size;
      } catch (error) {
        if (job.cancelled || index !== mine) return;
        mine.skipped.push({ name: pathOf(entry), why: error.message });
      }
      setProgress(mine.records.length + mine.skipped.length);
      if (performance.now() - handed > YIELD_MS) {
        await new Promise((resolve) => setTimeout(resolve, 0));
        handed = performance.now();
        if (searchInput.value) showResults();
        sayIndex();
      }
    }
  };
  await Promise.all(Array.from({ length: WORKERS }, lane));
  pool.end();
  if (index !== mine) return;
  endProgress();
  mine.done = !job.cancelled;
  mine.ms = performance.now() - began;
  mine.cancelled = job.cancelled;
  sayIndex();
  showResults();
}

function sayIndex() {
  if (!index) {
    note.textContent = "";
    return;
  }
  const { records, skipped, classes } = index;
  const stopped = records.filter((r) => r.stopped).length;
  const state = index.cancelled ? "cancelled" : index.done ? "indexed" : "indexing";
  note.textContent = `${records.length} of ${classes} classes ${state}, about ${(index.held / 2 ** 20).toFixed(1)} MB held` +
    (stopped ? `; ${stopped} stopped at an error, indexed up to it` : "") +
    (skipped.length ? `; ${skipped.length} skipped (${skipped.slice(0, 3).map((s) => `${visible(s.name)}: ${s.why}`).join("; ")}${skipped.length > 3 ? "; …" : ""})` : "");
  indexButton.disabled = !index.cancelled;
  indexButton.textContent = index.cancelled ? "Index again" : "Indexed";
}

// The results of the query, by entry in the archive's order.
function showResults() {
  const query = searchInput.value;
  if (!index || !query.trim()) {
    results.replaceChildren();
    return;
  }
  const rows = [];
  const groups = [];
  let count = 0;
  let entries = 0;
  const ask = makeQuery(query, switches());
  if (ask.error) {
    results.replaceChildren();
    document.getElementById("archive-results-count").textContent = `No results: ${ask.error}.`;
    return;
  }
  for (const record of sortedRecords()) {
    if (rows.length >= SHOWN_MOST) {
      const n = ask(record, false);
      if (n > 0) entries++;
      count += n;
      continue;
    }
    const found = ask(record);
    if (found.length === 0) continue;
    entries++;
    count += found.length;
    const group = document.createElement("li");
    group.className = "result-entry";
    const head = document.createElement("span");
    head.className = "result-name";
    head.textContent = visible(pathOf(record.entry)) + (record.stopped ? ` (stopped at ${record.stopped.split(" : ")[0]})` : "");
    const list = document.createElement("ul");
    for (const row of found.slice(0, SHOWN_MOST - rows.length)) {
      const item = document.createElement("li");
      const button = document.createElement("button");
      button.type = "button";
      button.className = "result";
      button.dataset.entry = pathOf(record.entry);
      button.dataset.line = row.line;
      button.textContent = `${row.member ? `${visibleText(row.member)}: ` : ""}${visibleText(row.what)} (line ${row.line + 1})`;
      button.record = record;
      item.append(button);
      const method = row.what.startsWith("method ") && record.className ? membersOf(record).find((m) => m.first === row.line) : null;
      if (method) item.append(callersButton(record, method));
      list.append(item);
      rows.push(button);
    }
    group.append(head, list);
    groups.push(group);
  }
  results.replaceChildren(...groups);
  const { done, cancelled, classes } = index;
  document.getElementById("archive-results-count").textContent = countSaid({ count, entries, shown: rows.length,
    done, cancelled, indexed: index.records.length + index.skipped.length, classes });
}

// The records in the order of their entries' paths: sorted once for each count of records, not
// for every query.
function sortedRecords() {
  if (index.sorted?.length !== index.records.length) {
    index.sorted = index.records.map((record) => [pathOf(record.entry), record])
      .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([, record]) => record);
  }
  return index.sorted;
}

// Every result of the query, by class: [{ path, rows }].
function allResults(query) {
  const ask = makeQuery(query, switches());
  return sortedRecords().map((record) => ({ path: pathOf(record.entry), rows: ask(record) })).filter((f) => f.rows.length);
}

// A download of the search's is made as it is asked for, named after the archive; the one made
// before is let go.
// The search's downloads: each its name's end, whether it needs a query, and its lines.
const SAVES = [
  ["save-results-text", "results.txt", true, (query) => resultsText(query, allResults(query), index.done)],
  ["save-results-jsonl", "results.jsonl", true, (query) => resultsJsonLines(query, allResults(query), index.done)],
  ["save-index", "index.jsonl", false, () => indexJsonLines(archiveShown()?.name ?? "", { ...index, records: sortedRecords() },
    (record) => pathOf(record.entry))],
];
let saved = null;
for (const [id, suffix, needsQuery, lines] of SAVES) {
  const anchor = document.getElementById(id);
  anchor.addEventListener("click", (event) => {
    if (saved) URL.revokeObjectURL(saved);
    saved = null;
    const query = searchInput.value.trim();
    if (!index || (needsQuery && !query)) {
      event.preventDefault();
      return;
    }
    const archive = (archiveShown()?.name ?? "archive").split("/").pop().replace(/\.[^.]*$/, "");
    anchor.download = `${forFile(archive)}-${suffix}`;
    saved = URL.createObjectURL(new Blob(lines(query), { type: "text/plain" }));
    anchor.href = saved;
  });
}

// A method's Callers: under its row, each member whose instructions call it, one level a click,
// each with Callers of its own.
function callersButton(record, member) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "callers";
  button.textContent = "Callers";
  button.setAttribute("aria-expanded", "false");
  button.addEventListener("click", () => {
    const item = button.parentElement;
    const open = item.querySelector(":scope > ul.callers");
    button.setAttribute("aria-expanded", String(!open));
    if (open) {
      open.remove();
      return;
    }
    const list = document.createElement("ul");
    list.className = "callers";
    const callers = callersOf(sortedRecords(), record.className, member.name, member.descriptor);
    if (callers.length === 0) list.append(Object.assign(document.createElement("li"), { textContent: "No class indexed calls it." }));
    for (const caller of callers.slice(0, SHOWN_MOST)) list.append(callerItem(caller));
    item.append(list);
  });
  return button;
}

function callerItem({ record, member, lines }) {
  const li = document.createElement("li");
  const button = document.createElement("button");
  button.type = "button";
  button.className = "result";
  button.dataset.entry = pathOf(record.entry);
  button.dataset.line = lines[0];
  button.record = record;
  button.textContent = `${visibleText(pathOf(record.entry))}: ${visibleText(member.said)} ` +
    `(${lines.length} ${lines.length === 1 ? "call" : "calls"}, line ${lines[0] + 1})`;
  li.append(button);
  if (member.kind === "method" && record.className) li.append(callersButton(record, member));
  return li;
}

// Lists an entry and then selects a line of it.
function listAt(entry, line) {
  pending = { name: pathOf(entry), line };
  stepped = entry;
  listEntry(entry);
}

// The entry whose class is listed: the one listed from here or from the archive's tree, or null
// where the run shown is none of them.
function entryShown() {
  const { run } = shown;
  return run ? [stepped, entryListed()].find((e) => e && pathOf(e) === run.name) ?? null : null;
}

// The class entries of the archive that holds entry, in order: a nested archive's by its
// directory, the archive shown's as its tree lists them.
function classesBeside(entry) {
  const all = entry?.source.within ? entry.source.entries : archiveLeaves().map((l) => l.entry);
  return all.filter((e) => isClassFile(e.name));
}

onUpdate(({ what, open }) => {
  if (what === "archive") {
    cancelIndex();
    index = null;
    chosen = null;
    stepped = null;
    backButton.disabled = true;
    results.replaceChildren();
    document.getElementById("archive-results-count").textContent = "";
    searchInput.value = "";
    indexButton.disabled = false;
    indexButton.textContent = "Index every class";
    sayIndex();
    document.getElementById("archive-classes").hidden = !open || archiveLeaves().length === 0;
  }
  if (what === "run") {
    const { run } = shown;
    if (pending && run && run.name === pending.name) {
      const line = Math.min(pending.line, run.lineCount - 1);
      pending = null;
      selectLine(line);  // told once every view has heard of the run
    }
    classLink.hidden = true;
  }
  if (what === "selection" || (what === "run" && selection.line >= 0)) showClassLink();
});

// The class the selected line names (by a Class constant or a member's), where the archive holds it.
function showClassLink() {
  const { run, names } = shown;
  classLink.hidden = true;
  if (!run || selection.line < 0) return;
  const listed = entryShown();
  // The class is looked for in the archive of the class listed, then in the archive shown.
  const near = listed?.source.within ? classesBeside(listed) : [];
  const leaves = [...near, ...classesBeside(null)];
  if (leaves.length === 0) return;
  for (const ref of names.refsOn(selection.line)) {
    const e = names.entry(ref.index);
    if (!e) continue;
    const said = names.describe(ref.index) ?? "";
    const name = e.kind === "Class" ? said : said.includes(".") ? said.slice(0, said.indexOf(".")) : null;
    if (!name) continue;
    const leaf = leaves.find((e) => classOfPath(e.name) === name);
    if (leaf && leaf !== listed && pathOf(leaf) !== run.name) {
      classLink.hidden = false;
      classLink.textContent = `Open ${visible(name.replaceAll("/", "."))}`;
      classLink.onclick = () => listAt(leaf, 0);
      return;
    }
  }
}

// The next (step 1) or previous (step -1) class entry after the one listed, in the archive that
// holds it (a nested one's within it); entries of one name told apart by their place.
function stepClass(step) {
  const listed = entryShown();
  const classes = classesBeside(listed);
  if (classes.length === 0) return;
  const at = listed ? classes.findIndex((e) => e.index === listed.index) : -1;
  const next = at < 0 ? (step > 0 ? 0 : classes.length - 1) : at + step;
  if (next < 0 || next >= classes.length) {
    setState("archive", step > 0 ? "That is the archive's last class." : "That is the archive's first class.");
    return;
  }
  stepped = classes[next];
  listEntry(stepped);
}

indexButton.addEventListener("click", () => {
  if (index?.cancelled) index = null;
  buildIndex();
});
searchInput.addEventListener("input", () => {
  if (!index && searchInput.value.trim()) buildIndex();
  showResults();
});
for (const id of Object.values(SWITCHES)) document.getElementById(id).addEventListener("change", () => showResults());
results.addEventListener("click", (event) => {
  const button = event.target.closest("button.result");
  if (!button) return;
  chosen = button;
  backButton.disabled = false;
  listAt(button.record.entry, Number(button.dataset.line));
});
backButton.addEventListener("click", () => {
  if (chosen && chosen.isConnected) chosen.focus();
  else searchInput.focus();
});
document.getElementById("next-class").addEventListener("click", () => stepClass(1));
document.getElementById("prev-class").addEventListener("click", () => stepClass(-1));
