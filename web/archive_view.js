// The archive panel: a jar's or zip's entries as a tree beside the views, one tab stop with arrow
// keys and typeahead; choosing a class lists it, a text entry is shown, a nested archive opens.
// The archive shown is this module's alone, told as "archive" updates.

import { ArchiveError, entryAlone, extract, isArchiveName, isClassFile, nothingToList, readDirectory } from "./archive.js";
import { confirmBytes, pairEntries, pairsSaid } from "./archive_compare.js";
import { ENTRY_MOST, INFLATED_APART, WORKERS } from "./bounds.js";
import { buildTree, isTextName, label, nestedSource, visibleRows } from "./entries.js";
import { changeSign } from "./compare.js";
import { treeKeys } from "./tree.js";
import { makeView } from "./view.js";
import { endProgress, setProgress, startProgress } from "./progress.js";
import { clearRun, failed, isLatest, list, newChoice, shown } from "./runs.js";
import { compareFiles } from "./compare_view.js";
import { judgeArchives, setAside, stopJudging } from "./archive_verdict_view.js";
import { chooseRoom } from "./rooms.js";
import { setState } from "./status.js";
import { forFile, shortened, visible } from "./untrusted.js";
import { update } from "./updates.js";
import { inflateApart, makePool } from "./workers.js";

const MAX_INDENT = 40;  // levels of a row's indent at most

const archivePanel = document.getElementById("archive");
const entriesView = document.getElementById("entries");
const entryFilter = document.getElementById("entry-filter");
const entryText = document.getElementById("entry-text");
const entriesTools = document.getElementById("entries-tools");
const changedOnly = document.getElementById("entries-changed");
const downloadEntries = document.getElementById("download-entries");
let entriesUrl = null;   // the comparison by entry, made for its download

let entryRows = [];      // the tree's rows in view order: { node, depth }
let entryFocus = -1;     // the row that has the focus of the tree
let listedEntry = null;  // the leaf whose class is listed
let archive = null;      // the archive shown: { name, bytes, root, classes, others, compared }
let compareFrom = null;  // the class listed, to compare with the next class entry chosen

function drawEntry({ node, depth }, r) {
  const div = document.createElement("div");
  div.className = "entry";
  div.id = `e${r}`;
  div.setAttribute("role", "treeitem");
  div.setAttribute("aria-level", String(depth + 1));
  div.setAttribute("aria-setsize", String(entryRows.length));
  div.setAttribute("aria-posinset", String(r + 1));
  div.dataset.row = r;
  div.style.paddingLeft = `${0.3 + Math.min(depth, MAX_INDENT) * 1.1}rem`;  // deeper rows stand at the deepest indent
  const toggle = document.createElement("span");
  toggle.className = "toggle";
  toggle.setAttribute("aria-hidden", "true");
  toggle.textContent = node.folder ? (node.open ? "▾" : "▸") : "";
  // The name isolated from the row's other text, its format characters visible.
  const name = document.createElement("bdi");
  name.textContent = visible(label(node));
  div.append(toggle, name);
  if (node.folder) div.setAttribute("aria-expanded", String(Boolean(node.open)));
  if (node.entry?.change) {
    div.dataset.change = node.entry.change;
    const sign = document.createElement("span");
    sign.className = "sign";
    sign.setAttribute("aria-hidden", "true");
    sign.textContent = changeSign(node.entry.change);
    toggle.after(sign);
    const word = document.createElement("span");
    word.className = "count";
    word.textContent = ` ${node.entry.change === "same" ? "the same" : node.entry.change}`;
    div.append(word);
  }
  if (node.entry) {
    div.dataset.name = node.entry.name;
    div.dataset.index = node.entry.index;
    div.title = `${visible(node.entry.name)}, ${node.entry.size} bytes`;
    if (!isClassFile(node.path) && !node.nested && !node.entry.change) {
      const size = document.createElement("span");
      size.className = "count";
      size.textContent = ` (${node.entry.size} bytes)`;
      div.append(size);
    }
  }
  return div;
}

// A compared entry's verdict and whether it is set aside, marked on its row where it stands, as
// they come in from the judging in the background.
function markVerdict(div, entry) {
  if (entry?.verdict) div.dataset.verdict = entry.verdict;
  else delete div.dataset.verdict;
  if (entry && setAside(entry)) div.dataset.aside = "metadata";
  else delete div.dataset.aside;
}

const entriesTree = makeView(entriesView, (first, count, pane) => {
  const rows = [];
  for (let r = first; r < first + count && r < entryRows.length; r++) rows.push(drawEntry(entryRows[r], r));
  pane.replaceChildren(...rows);
}, (pane) => {
  for (const div of pane.children) {
    const row = Number(div.dataset.row);
    const listed = entryRows[row] && entryRows[row].node === listedEntry;
    div.classList.toggle("focused", row === entryFocus);
    div.classList.toggle("listed", listed);
    div.setAttribute("aria-selected", String(listed));
    markVerdict(div, entryRows[row]?.node.entry);
  }
  if (entryFocus >= 0 && document.getElementById(`e${entryFocus}`)) {
    entriesView.setAttribute("aria-activedescendant", `e${entryFocus}`);
  } else {
    entriesView.removeAttribute("aria-activedescendant");
  }
});

// Of two archives' tree, the rows of entries that are not the same and the folders that hold them.
// A walk from the end: below is the least depth at which a kept row lies in the rows after this
// one that are still within its folders (-1 for none).
function changedRows(rows) {
  const kept = [];
  let below = -1;
  for (let r = rows.length - 1; r >= 0; r--) {
    const { node, depth } = rows[r];
    const keep = node.entry ? node.entry.change !== "same" : below > depth;
    below = Math.min(below, depth);
    if (keep) {
      below = depth;
      kept.push(rows[r]);
    }
  }
  return kept.reverse();
}

function showEntries(keepScroll = false) {
  const focused = entryRows[entryFocus]?.node;
  entryRows = visibleRows(archive.root, entryFilter.value);
  if (archive.compared && changedOnly.checked) entryRows = changedRows(entryRows);
  entryFocus = focused ? entryRows.findIndex((r) => r.node === focused) : -1;
  entriesTree.setRows(entryRows.length, keepScroll);
  sayEntries();
}

// The note above the entries: their counts, and how many the filter shows.
function sayEntries() {
  const filtered = entryFilter.value ? `; ${entryRows.filter((r) => !r.node.folder || r.node.nested).length} shown` : "";
  document.getElementById("entries-note").textContent = archive.compared ? `${archive.compared}${filtered}`
    : `${archive.classes} class files, ${archive.others} other entries${filtered}`;
}

export function openArchive(name, bytes) {
  stopJudging();
  document.getElementById("legend").open = false;
  clearRun();
  let directory;
  try {
    directory = readDirectory(bytes);
  } catch (error) {
    closeArchive();
    setState("failed", `${name} can't be opened as an archive: ${error.message}.`);
    return;
  }
  const files = directory.entries.filter((e) => !e.name.endsWith("/"));
  const classes = files.filter((e) => isClassFile(e.name)).length;
  const empty = nothingToList(directory.entries);
  compareFrom = null;
  archive = { name, bytes, root: buildTree(directory.entries, { name, bytes, within: "" }), classes,
    others: files.length - classes };
  entriesTools.hidden = true;
  update("archive", { open: true });
  listedEntry = null;
  entryFocus = -1;
  document.getElementById("archive-title").textContent = `Archive ${shortened(name)}`;
  entryFilter.value = "";
  entryText.hidden = true;
  archivePanel.hidden = files.length === 0;
  showEntries();
  const note = directory.note ? ` Note: ${directory.note}.` : "";
  setState("archive", empty ? `${name}: ${empty}.${note}`
    : `${name}: an archive of ${classes} class files; choose one to list it.${note}`);
}

// The archive open, one not compared, as { name, bytes }; null for none.
export const archiveShown = () => (archive && !archive.compared ? { name: archive.name, bytes: archive.bytes } : null);

// What the archive shown is, for its summary: its name, its counts and, compared, what changed.
export const archiveFacts = () => (archive ? { name: archive.name, classes: archive.classes, others: archive.others,
  compared: archive.compared ?? null } : null);

// Two archives compared by entry: by name, then by size and CRC-32, then by their bytes in the
// background (archive_compare.js).
export function compareArchives(left, right) {
  document.getElementById("legend").open = false;
  clearRun();
  let directories;
  try {
    directories = [left, right].map((side) => readDirectory(side.bytes));
  } catch (error) {
    closeArchive();
    setState("failed", `${left.name} and ${right.name} can't be compared: ${error.message}.`);
    return;
  }
  const [ld, rd] = directories.map((d, k) => {
    const source = { name: [left, right][k].name, bytes: [left, right][k].bytes, within: "" };
    for (const e of d.entries) e.source = source;
    return d.entries;
  });
  const pairs = pairEntries(ld, rd);
  const merged = pairs.files;
  const said = pairsSaid(pairs);
  compareFrom = null;
  archive = { name: `${left.name} and ${right.name}`, bytes: null, classes: 0, others: 0,
    compared: said, sides: [left, right], merged,
    root: buildTree(merged, { name: right.name, bytes: right.bytes, within: "" }) };
  // buildTree names each entry's source; a compared entry keeps its sides' own.
  for (const e of merged) e.source = (e.pair.right ?? e.pair.left).source;
  listedEntry = null;
  entryFocus = -1;
  update("archive", { open: true, compared: true });
  document.getElementById("archive-title").textContent = `Archives ${shortened(left.name)} and ${shortened(right.name)}`;
  entryFilter.value = "";
  entryText.hidden = true;
  archivePanel.hidden = false;
  entriesTools.hidden = false;
  showEntries();
  setState("archive", `${left.name} compared with ${right.name} by entry: ${said}. Choose a changed class to compare it.`);
  // Judged for callers now, and again where the bytes find more changed.
  const most = (entry) => (isTextName(entry.name) ? ENTRY_MOST.text : ENTRY_MOST.class);
  const sides = [left, right].map((side) => ({ name: side.name, size: side.bytes.length }));
  const judge = () => judgeArchives(merged, sides, () => entriesTree.render(), most);
  judge();
  const shownArchive = archive;
  compareBytes(pairs).then((changed) => changed?.length && archive === shownArchive && judge());
}

// The entries found alike by their size and CRC-32 compared by their bytes, in workers, while the
// comparison is shown: the count of them done in the panel's note, each found to differ marked
// changed, and the counts said anew at the end.
async function compareBytes(pairs) {
  const shownArchive = archive;
  const stopped = () => archive !== shownArchive;
  const pool = makePool(WORKERS);
  let drawn = 0;
  // Progress changes the note alone; the rows are drawn anew only where an entry's change did, so
  // that no row is replaced under a click.
  const note = (text, rowsChanged = false) => {
    shownArchive.compared = `${pairsSaid(pairs)}; ${text}`;
    if (rowsChanged) showEntries(true);
    else sayEntries();
  };
  try {
    const changed = await confirmBytes(pairs.files, (l, r) => {
      const [a, b] = [entryAlone(l.source.bytes, l), entryAlone(r.source.bytes, r)];
      return pool.compare(a, b, ENTRY_MOST.other);
    }, { at: WORKERS, stopped, progress: (done, total) => {
      if (done === total || performance.now() - drawn > 250) {
        drawn = performance.now();
        note(done === total ? "the same by their bytes too" : `their bytes compared: ${done} of ${total}`);
      }
    } });
    if (changed?.length) note(`${changed.length} found changed by their bytes, though their sizes and CRC-32s agree`, true);
    return changed;
  } finally {
    pool.end();
  }
}

// A compared entry chosen: a class in both is compared, a nested archive in both opens their
// comparison; an entry on one side only is chosen as in that archive.
async function chooseCompared(node) {
  const { left, right } = node.entry.pair;
  if (!left || !right || node.entry.change === "same" && !isClassFile(node.entry.name)) return false;
  const nested = node.nested || (!isClassFile(node.entry.name) && isArchiveName(node.entry.name));
  if (!isClassFile(node.entry.name) && !nested) return false;
  const choice = newChoice();
  const sides = [];
  for (const e of [left, right]) {
    const bytes = await entryBytes(e, choice);
    if (!bytes) return true;
    sides.push({ name: `${e.source.name}!${e.name}`, bytes });
  }
  if (nested) compareArchives(sides[0], sides[1]);
  else {
    listedEntry = node;
    entriesTree.render();
    compareFiles(sides[0], sides[1]);
  }
  return true;
}

// The leaves of the archive shown, in the tree's order (nested archives as leaves), for the index,
// or those of a nested archive opened within it; none while archives are compared.
export function archiveLeaves(within = null) {
  if (!archive || archive.compared) return [];
  const leaves = [];
  const stack = within ? [...(within.children ?? [])].reverse() : [archive.root];
  while (stack.length) {
    const node = stack.pop();
    if (node.entry) leaves.push(node);
    else for (let k = node.children.length - 1; k >= 0; k--) stack.push(node.children[k]);
  }
  return leaves;
}

// Lists a class entry (of the archive shown or one nested in it) as choosing it would, under its
// path within the archive; its leaf in the tree is marked where it has one.
export async function listEntry(entry) {
  const bytes = await entryBytes(entry);
  if (!bytes) return;
  listedEntry = findLeaf(entry);
  entryText.hidden = true;
  entriesTree.render();
  await list(`${entry.source.within}${entry.name}`, bytes);
}

function findLeaf(entry) {
  const stack = archive ? [archive.root] : [];
  while (stack.length) {
    const node = stack.pop();
    if (node.entry === entry) return node;
    if (node.children) stack.push(...node.children);
  }
  return null;
}

// The entry of the leaf whose class is listed, or null.
export const entryListed = () => listedEntry?.entry ?? null;

// The archive is let go: a file of its own is listed.
export function closeArchive() {
  stopJudging();
  archive = null;
  compareFrom = null;
  archivePanel.hidden = true;
  update("archive", { open: false });
}

// An entry's bytes, inflated within its bounds, with progress and Cancel; null if refused, or if
// another choice came while it was inflated (which ends it, and says nothing).
async function entryBytes(entry, choice = newChoice()) {
  const job = { cancelled: false };
  startProgress(entry.size, () => { job.cancelled = true; });
  setState("running", `Reading ${entry.name} (${entry.size} bytes) from ${entry.source.name}…`);
  try {
    const most = isClassFile(entry.name) ? ENTRY_MOST.class : isTextName(entry.name) ? ENTRY_MOST.text : ENTRY_MOST.other;
    const options = { most, progress: (n) => isLatest(choice) && setProgress(n), cancelled: () => job.cancelled || !isLatest(choice) };
    // A large entry is inflated and checked in a worker; one the page refuses by its size, here.
    const alone = entry.size > INFLATED_APART && entry.size <= most ? entryAlone(entry.source.bytes, entry) : null;
    const bytes = alone ? await inflateApart(alone.bytes, alone.entry, most, options)
      : await extract(entry.source.bytes, entry, options);
    return isLatest(choice) ? bytes : null;
  } catch (error) {
    if (!isLatest(choice)) return null;
    failed(error instanceof ArchiveError ? `${error.message}.` : `${entry.name} could not be read: ${error.message}`);
    return null;
  } finally {
    if (isLatest(choice)) endProgress();
  }
}

// Opens or closes a folder; a nested archive is read the first time it is opened.
export async function toggleFolder(node, open) {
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
    node.children = buildTree(directory.entries, nestedSource(node.entry, bytes, directory.entries)).children;
    setState("archive", `${node.entry.name}: an archive inside ${node.entry.source.name}; choose a class in it.`);
  }
  node.open = open;
  showEntries(true);
}

// What choosing a leaf does: a class is listed, a text entry shown, another file described.
async function chooseEntry(node) {
  const entry = node.entry;
  if (entry?.pair && (await chooseCompared(node))) return;
  if (compareFrom && entry && isClassFile(entry.name) && !node.folder) {
    const from = compareFrom;
    compareFrom = null;
    const bytes = await entryBytes(entry);
    if (bytes) compareFiles(from, { name: `${entry.source.within}${entry.name}`, bytes });
    return;
  }
  if (node.folder) {
    await toggleFolder(node, !node.open);
    return;
  }
  const bytes = await entryBytes(entry);
  if (!bytes) return;
  if (isClassFile(entry.name)) {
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

// ---- Two archives compared: their changes walked, and the comparison by entry downloaded ----------

// The leaf after (step 1) or before (step -1) the one focused or listed that is not the same in
// both, with the folders above it; null for none.
function nextChange(step) {
  const path = [];
  const leaves = [];
  const walk = (node, above) => {
    for (const child of node.children ?? []) {
      if (child.entry) leaves.push({ node: child, above });
      if (!child.entry || child.nested) walk(child, [...above, child]);
    }
  };
  walk(archive.root, path);
  const from = entryRows[entryFocus]?.node ?? listedEntry;
  const at = leaves.findIndex((l) => l.node === from);
  const order = step > 0 ? leaves.slice(at + 1) : leaves.slice(0, at < 0 ? leaves.length : at).reverse();
  return order.find((l) => l.node.entry.change && l.node.entry.change !== "same") ?? null;
}

function walkEntries(step) {
  if (!archive?.compared) return;
  const next = nextChange(step);
  if (!next) {
    setState("archive", step > 0 ? "No entry changed after this one." : "No entry changed before this one.");
    return;
  }
  for (const folder of next.above) folder.open = true;
  showEntries(true);
  focusEntry(entryRows.findIndex((r) => r.node === next.node));
  chooseEntry(next.node);
}

// The comparison by entry as text: each entry that is not the same, in the directory's order.
function entriesText() {
  const [left, right] = archive.sides;
  const lines = [`--- ${left.name} (${left.bytes.length} bytes)`, `+++ ${right.name} (${right.bytes.length} bytes)`,
    archive.compared];
  for (const e of archive.merged) {
    if (e.change === "same") continue;
    const { left: l, right: r } = e.pair;
    const size = l && r ? `${l.size} → ${r.size} bytes` : `${(l ?? r).size} bytes`;
    lines.push(`${changeSign(e.change)}${e.name} (${size})`);
  }
  return `${lines.join("\n")}\n`;
}

document.getElementById("next-entry-change").addEventListener("click", () => walkEntries(1));
document.getElementById("prev-entry-change").addEventListener("click", () => walkEntries(-1));
changedOnly.addEventListener("change", () => archive && showEntries());
downloadEntries.addEventListener("click", (event) => {
  if (!archive?.compared) {
    event.preventDefault();
    return;
  }
  if (entriesUrl) URL.revokeObjectURL(entriesUrl);
  entriesUrl = URL.createObjectURL(new Blob([entriesText()], { type: "text/plain" }));
  downloadEntries.href = entriesUrl;
  const base = (side) => forFile(side.name.split("/").pop().replace(/\.(jar|war|ear|zip)$/i, ""));
  downloadEntries.download = `${base(archive.sides[0])}-vs-${base(archive.sides[1])}.entries.txt`.slice(0, 200);
});

// Two classes of one archive compared: the one listed, then the one chosen next.
document.getElementById("compare-entry").addEventListener("click", () => {
  if (!archive || archive.compared || !shown.value) {
    setState("archive", "List a class of the archive first, then compare it with another.");
    return;
  }
  compareFrom = { value: shown.value };
  setState("archive", `Choose the class to compare ${shown.run.name} with.`);
  chooseRoom("archive");
  entriesView.focus();
});

entryFilter.addEventListener("input", () => showEntries());
entriesView.addEventListener("click", (event) => {
  const div = event.target.closest(".entry");
  if (!div || !archive) return;
  entryFocus = Number(div.dataset.row);
  chooseEntry(entryRows[entryFocus].node);
});
// The tree pattern's keys (tree.js): moving moves the focus; Enter and Space choose the entry.
const entryKeys = treeKeys({
  count: () => entryRows.length,
  focus: () => entryFocus,
  depth: (r) => entryRows[r].depth,
  names: (r) => [entryRows[r].node.name, label(entryRows[r].node)],
  canOpen: (r) => Boolean(entryRows[r].node.folder),
  isOpen: (r) => Boolean(entryRows[r].node.folder && entryRows[r].node.open),
  open: (r, open) => toggleFolder(entryRows[r].node, open),
  move: focusEntry,
  choose: (r) => chooseEntry(entryRows[r].node),
  page: () => entriesTree.visible(),
});
entriesView.addEventListener("keydown", (event) => {
  if (archive && entryKeys(event)) event.preventDefault();
});
