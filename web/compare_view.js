// The comparison of two class files: both listed apart by the program, compared (compare.js), and
// shown as a tree of what changed beside the two sides' own listing lines, aligned. While it is
// shown the body's mode is "compare"; a new choice, or Back to one file, ends it.

import { classStem } from "./archive.js";
import { COMPARE_MOST } from "./bounds.js";
import { CHANGE, changeSign, compareRuns, comparisonText, rowsOf, sections } from "./compare.js";
import { namesOn, namesSpan } from "./beside.js";
import { PREFIX, labelColumn } from "./protocol.js";
import { lowerBound } from "./run.js";
import { prepare } from "./prepare.js";
import { isLatest, newChoice, shown, showRun } from "./runs.js";
import { selectLine } from "./selection.js";
import { setState } from "./status.js";
import { treeKeys } from "./tree.js";
import { forFile, shortened, visibleText } from "./untrusted.js";
import { onUpdate } from "./updates.js";
import { hideVerdict, keepsNode, showVerdict } from "./verdict_view.js";
import { makeView } from "./view.js";
import { makePool } from "./workers.js";


const panel = document.getElementById("compare-panel");
const summary = document.getElementById("compare-summary");
const treeView = document.getElementById("compare-tree");
const leftView = document.getElementById("left");
const rightView = document.getElementById("right");
const changedOnly = document.getElementById("changed-only");
const downloadDiff = document.getElementById("download-diff");
const unifiedBox = document.getElementById("unified");
// Where the sides would be too narrow to read, the comparison is one column whatever the switch.
const narrow = matchMedia("(max-width: 900px)");
const isUnified = () => unifiedBox.checked || narrow.matches;

// The comparison shown: { cmp, sides: [left, right] (runs shown), names: [left, right] }, or null.
let comparing = null;
let treeRows = [];     // the tree's rows in view order: { node, depth }
let treeFocus = -1;    // the row of the selected node
let lines = { length: 0, at: null, changes: () => [] };  // the selected node's lines (sideLines)
let unified = null;    // those lines in one column, made when first shown (unify)
let lineAt = -1;       // the selected row of both sides
let sideAt = 0;        // the side whose bytes are shown: 0 left, 1 right
let diffUrl = null;
let archivesCompared = false;  // whether the archive shown is two archives compared

// The body says what is compared: data-mode "compare" while anything is, data-compare "classes"
// while two class files are shown side by side.
function markMode() {
  if (comparing || archivesCompared) document.body.dataset.mode = "compare";
  else delete document.body.dataset.mode;
  if (comparing) document.body.dataset.compare = "classes";
  else delete document.body.dataset.compare;
}

// ---- The tree of what changed --------------------------------------------------------------------

function showTree() {
  treeRows = [];
  const walk = (nodes, depth) => {
    for (const node of nodes) {
      if ((changedOnly.checked && node.change === "same") || !keepsNode(node, changedOnly.checked)) continue;
      treeRows.push({ node, depth });
      if (node.open && depth === 0) walk(node.children, depth + 1);
    }
  };
  walk(comparing.cmp.nodes, 0);
  tree.setRows(treeRows.length, true);
}

function drawNode({ node, depth }, r) {
  const div = document.createElement("div");
  div.className = "node";
  div.id = `c${r}`;
  div.setAttribute("role", "treeitem");
  div.setAttribute("aria-level", String(depth + 1));
  div.dataset.row = r;
  div.dataset.change = node.change;
  if (node.verdict) div.dataset.verdict = node.verdict;
  if (node.aside) div.dataset.aside = node.aside;
  div.style.paddingLeft = `${0.3 + depth * 1.1}rem`;
  const toggle = document.createElement("span");
  toggle.className = "toggle";
  toggle.setAttribute("aria-hidden", "true");
  const opens = canOpen({ node, depth });
  toggle.textContent = opens ? (node.open ? "▾" : "▸") : "";
  if (opens) div.setAttribute("aria-expanded", String(Boolean(node.open)));
  const sign = document.createElement("span");
  sign.className = "sign";
  sign.setAttribute("aria-hidden", "true");
  sign.textContent = changeSign(node.change);
  const label = document.createElement("bdi");
  label.textContent = node.label;
  const word = document.createElement("span");
  word.className = "word";
  word.textContent = ` ${CHANGE[node.change].said}`;
  div.append(toggle, sign, label, word);
  return div;
}

const tree = makeView(treeView, (first, count, pane) => {
  const rows = [];
  for (let r = first; r < first + count && r < treeRows.length; r++) rows.push(drawNode(treeRows[r], r));
  pane.replaceChildren(...rows);
}, (pane) => {
  for (const div of pane.children) {
    const selected = Number(div.dataset.row) === treeFocus;
    div.classList.toggle("selected", selected);
    div.setAttribute("aria-selected", String(selected));
  }
  if (document.getElementById(`c${treeFocus}`)) treeView.setAttribute("aria-activedescendant", `c${treeFocus}`);
  else treeView.removeAttribute("aria-activedescendant");
});

const canOpen = (row) => row.depth === 0 && row.node.children.length > 0;

function openNode(r, open) {
  const node = treeRows[r]?.node;
  if (!node || !canOpen(treeRows[r])) return;
  node.open = open;
  showTree();
}

// Selects the node at row r: its rows fill both sides.
function chooseNode(r, row = 0) {
  if (r < 0 || r >= treeRows.length) return;
  treeFocus = r;
  tree.scrollTo(r);
  tree.render();
  lines = sideLines(treeRows[r].node);
  // The scroll is left for selectRow to set, once for each side.
  setSideRows();
  selectRow(Math.min(row, lines.length - 1), sideAt);
}

// ---- The two sides, row by row -------------------------------------------------------------------

// A node's rows as lines of both sides: an item's lines beside its pair's, the shorter padded.
// The lines are made as they are drawn: length, at(r) ({ op, left, right, depth }, -1 for no line
// on a side) and the first line of each run of changes.
function sideLines(node) {
  const [L, R] = comparing.sides.map((s) => s.run);
  const steps = rowsOf(node);
  const starts = new Uint32Array(steps.length + 1);
  const height = ({ l, r }) => Math.max(l >= 0 ? L.itemLines[l] : 0, r >= 0 ? R.itemLines[r] : 0);
  for (let k = 0; k < steps.length; k++) starts[k + 1] = starts[k] + height(steps[k]);
  return {
    length: starts[steps.length],
    at(row) {
      const k = lowerBound(steps.length, (s) => starts[s + 1] <= row);
      const { op, l, r } = steps[k];
      const n = row - starts[k];
      return { op, left: l >= 0 && n < L.itemLines[l] ? L.itemLine[l] + n : -1,
        right: r >= 0 && n < R.itemLines[r] ? R.itemLine[r] + n : -1,
        depth: [l >= 0 ? L.itemDepth[l] : 0, r >= 0 ? R.itemDepth[r] : 0] };
    },
    changes() {
      const found = [];
      for (let k = 0; k < steps.length; k++) {
        if (steps[k].op !== "same" && (k === 0 || steps[k - 1].op === "same")) found.push(starts[k]);
      }
      return found;
    },
  };
}

// The columns where two lines' fields differ: the raw bytes, and each blank-separated word of the
// label and value that is not the other's.
function differing(text, other, depth, otherDepth) {
  const marks = [];
  const bytesFrom = PREFIX.offsetDigits + 3;
  const bytes = (t) => t.slice(bytesFrom, PREFIX.countersColumn).trimEnd();
  if (bytes(text) !== bytes(other)) marks.push([bytesFrom, bytesFrom + bytes(text).length]);
  const words = (t, d) => [...t.slice(labelColumn(d)).matchAll(/\S+/g)].map((m) => [m.index + labelColumn(d), m[0]]);
  const theirs = words(other, otherDepth);
  words(text, depth).forEach(([at, word], k) => {
    if (theirs[k]?.[1] !== word) marks.push([at, at + word.length]);
  });
  return marks;
}


// The selected node's lines in one column: a line the sides share once, then for each run of
// changes the left side's lines (removed) and after them the right side's (added). Each row is
// { k, s, line, kind }: the row of both sides it stands for, its side, its line and its class;
// at[2k + s] is the first row of side s for row k (-1 for none).
function unify() {
  const rows = [];
  const at = new Int32Array(lines.length * 2).fill(-1);
  const put = (k, s, line, kind) => {
    if (at[2 * k + s] < 0) at[2 * k + s] = rows.length;
    rows.push({ k, s, line, kind });
  };
  for (let k = 0; k < lines.length;) {
    const row = lines.at(k);
    if (row.op === "same") {
      put(k, 0, row.left, "");
      at[2 * k + 1] = at[2 * k];
      k++;
      continue;
    }
    let end = k;
    const run = [];
    for (; end < lines.length && lines.at(end).op !== "same"; end++) run.push(lines.at(end));
    run.forEach((r, n) => r.left >= 0 && put(k + n, 0, r.left, r.op === "changed" ? "changed removed" : "removed"));
    run.forEach((r, n) => r.right >= 0 && put(k + n, 1, r.right, r.op === "changed" ? "changed added" : "added"));
    k = end;
  }
  return { rows, at };
}

const unifiedRows = () => (unified ??= unify());
// The view's row of row k of both sides, side s: the row itself, or in one column its row there.
const viewRow = (k, s) => (isUnified() ? Math.max(unifiedRows().at[2 * k + s], unifiedRows().at[2 * k + 1 - s]) : k);

// The nodes of text from from to to, with the columns of marks in it marked.
function markedText(text, marks, from, to) {
  const nodes = [];
  let at = from;
  for (const [a, b] of marks) {
    const f = Math.max(a, at);
    const t = Math.min(b, to);
    if (f >= t) continue;
    const mark = document.createElement("mark");
    mark.textContent = text.slice(f, t);
    nodes.push(text.slice(at, f), mark);
    at = t;
  }
  nodes.push(text.slice(at, to));
  return nodes;
}

// A side's line: its raw bytes in a column of their own, which the Raw bytes switch shows; the
// fields that differ from the other side's line marked; the names beside it, as in the listing.
// Each side's lines with their text constants in their exact characters.
function fillSideLine(div, s, line, otherLine, depth) {
  const value = comparing.sides[s];
  const [side, other] = s === 0 ? [comparing.cmp.left, comparing.cmp.right] : [comparing.cmp.right, comparing.cmp.left];
  const text = visibleText(side.lineShown(line));
  const marks = otherLine >= 0 ? differing(text, visibleText(other.lineShown(otherLine)), depth[s], depth[1 - s]) : [];
  const bytesFrom = PREFIX.offsetDigits + 3;
  const raw = document.createElement("span");
  raw.className = "raw";
  raw.append(...markedText(text, marks, bytesFrom, Math.min(PREFIX.countersColumn, text.length)));
  div.append(...markedText(text, marks, 0, Math.min(bytesFrom, text.length)), raw,
    ...markedText(text, marks, Math.min(PREFIX.countersColumn, text.length), text.length));
  const comment = namesOn(value, line);
  if (comment) div.append(namesSpan(comment));
}

function drawSide(which, first, count, pane) {
  if (!comparing) {
    pane.replaceChildren();
    return;
  }
  const one = which === "left" && isUnified();
  const rows = [];
  for (let r = first; r < first + count && r < (one ? unifiedRows().rows.length : lines.length); r++) {
    const u = one ? unifiedRows().rows[r] : null;
    const row = lines.at(u ? u.k : r);
    const s = u ? u.s : which === "left" ? 0 : 1;
    const line = u ? u.line : s === 0 ? row.left : row.right;
    const div = document.createElement("div");
    div.className = "line";
    div.dataset.row = u ? u.k : r;
    div.dataset.side = s;
    div.setAttribute("role", "option");
    const kind = u ? u.kind : CHANGE[row.op][which];
    if (kind) div.classList.add(...kind.split(" "));
    if (line < 0) div.setAttribute("aria-label", `nothing on this side (${row.op === "added" ? "added" : "removed"} on the other)`);
    if (line >= 0) {
      div.dataset.line = line;
      fillSideLine(div, s, line, row.op === "changed" ? (s === 0 ? row.right : row.left) : -1, row.depth);
    }
    rows.push(div);
  }
  pane.replaceChildren(...rows);
}

// In one column, a row of both sides is selected on its side (a row the sides share on either).
function markSide(pane, view) {
  const one = view === leftView && isUnified();
  const isSelected = (div) => Number(div.dataset.row) === lineAt &&
    (!one || Number(div.dataset.side) === sideAt || lines.at(lineAt).op === "same");
  for (const div of pane.children) {
    div.classList.toggle("selected", isSelected(div));
    div.setAttribute("aria-selected", String(isSelected(div)));
  }
  const id = `${view.id}${lineAt}`;
  for (const div of pane.children) div.id = `${view.id}${div.dataset.row}${one ? `s${div.dataset.side}` : ""}`;
  const selected = [...pane.children].find(isSelected);
  if (one && selected) view.setAttribute("aria-activedescendant", selected.id);
  else if (!one && document.getElementById(id)) view.setAttribute("aria-activedescendant", id);
  else view.removeAttribute("aria-activedescendant");
}

const leftSide = makeView(leftView, (f, n, pane) => drawSide("left", f, n, pane), (pane) => markSide(pane, leftView));
const rightSide = makeView(rightView, (f, n, pane) => drawSide("right", f, n, pane), (pane) => markSide(pane, rightView));

// The two sides scroll together, down and across.
for (const [view, other] of [[leftView, rightView], [rightView, leftView]]) {
  view.addEventListener("scroll", () => {
    if (isUnified()) return;
    if (Math.abs(other.scrollTop - view.scrollTop) >= 1) other.scrollTop = view.scrollTop;
    if (Math.abs(other.scrollLeft - view.scrollLeft) >= 1) other.scrollLeft = view.scrollLeft;
  });
}

// The rows of both sides, or of the one column, for the node's lines.
function setSideRows() {
  unified = null;
  panel.dataset.view = isUnified() ? "unified" : "sides";
  leftSide.setRows(isUnified() ? unifiedRows().rows.length : lines.length, true);
  rightSide.setRows(isUnified() ? 0 : lines.length, true);
}

// Selects row r of both sides; the bytes view shows the line of side s (or of the other, where s
// has none there).
function selectRow(r, s) {
  if (r < 0 || r >= lines.length) {
    lineAt = -1;
    leftSide.render();
    rightSide.render();
    return;
  }
  lineAt = r;
  const row = lines.at(r);
  sideAt = (s === 0 ? row.left : row.right) >= 0 ? s : 1 - s;
  leftSide.scrollTo(viewRow(r, sideAt));
  if (!isUnified()) rightSide.scrollTo(r);
  leftSide.render();
  rightSide.render();
  const value = comparing.sides[sideAt];
  if (shown.run !== value.run) showRun(value, { side: true });
  selectLine(sideAt === 0 ? row.left : row.right, { fromCompare: true });
}

// Moves the selection by step rows of the view: of both sides, or in one column of that column.
function moveRow(step, s) {
  if (!isUnified()) {
    selectRow(Math.min(Math.max((lineAt < 0 ? 0 : lineAt) + step, 0), lines.length - 1), s);
    return;
  }
  const { rows } = unifiedRows();
  if (rows.length === 0) return;
  const u = Math.min(Math.max((lineAt < 0 ? 0 : viewRow(lineAt, sideAt)) + step, 0), rows.length - 1);
  selectRow(rows[u].k, rows[u].s);
}

// The view's rows made anew as the switch or the screen's width changes, the selection kept.
function relayout() {
  if (!comparing) return;
  const [k, s] = [lineAt, sideAt];
  setSideRows();
  selectRow(k, s);
}
unifiedBox.addEventListener("change", relayout);
narrow.addEventListener("change", relayout);

// ---- Walking the changes -------------------------------------------------------------------------

const changeStarts = () => lines.changes();

// The next (step 1) or previous (step -1) change: in the node shown, then in the sections after
// (or before) it that changed.
function walkChange(step) {
  if (!comparing) return;
  const starts = changeStarts();
  const here = step > 0 ? starts.find((r) => r > lineAt) : starts.reverse().find((r) => r < lineAt);
  if (here !== undefined) {
    selectRow(here, sideAt);
    return;
  }
  const all = sections(comparing.cmp).filter((n) => n.change !== "same");
  const node = treeRows[treeFocus]?.node;
  const at = all.indexOf(node);
  const next = all[at < 0 ? (step > 0 ? 0 : all.length - 1) : at + step];
  if (!next) {
    setState("compare", step > 0 ? "No change after this one." : "No change before this one.");
    return;
  }
  let r = treeRows.findIndex((row) => row.node === next);
  if (r < 0) {
    const parent = comparing.cmp.nodes.find((n) => n.children.includes(next));
    if (parent) parent.open = true;
    showTree();
    r = treeRows.findIndex((row) => row.node === next);
  }
  const changes = sideLines(next).changes();
  chooseNode(r, (step > 0 ? changes[0] : changes[changes.length - 1]) ?? 0);
}

// ---- Starting and ending ------------------------------------------------------------------------

function leave() {
  comparing = null;
  markMode();
  panel.hidden = true;
  if (diffUrl) URL.revokeObjectURL(diffUrl);
  diffUrl = null;
  downloadDiff.href = "#";
  hideVerdict();
}

function enter(cmp, sides) {
  comparing = { cmp, sides };
  markMode();
  panel.hidden = false;
  summary.textContent = `${shortened(cmp.names[0])} and ${shortened(cmp.names[1])}: ${cmp.summary}.`;
  document.getElementById("left-title").textContent = shortened(cmp.names[0]);
  document.getElementById("right-title").textContent = shortened(cmp.names[1]);
  for (const node of cmp.nodes) node.open = node.change !== "same" && node.kind !== undefined && node.children.length < 500;
  downloadDiff.download = `${forFile(classStem(sides[0].run.name.split("/").pop()))}-vs-${
    forFile(classStem(sides[1].run.name.split("/").pop()))}.diff`.slice(0, 200);
  sideAt = 0;
  showRun(sides[0], { side: true });
  showVerdict(cmp, sides, redrawTree);
  showTree();
  const firstChanged = treeRows.findIndex((row) => row.node.change !== "same" && (row.depth > 0 || !canOpen(row)));
  chooseNode(Math.max(firstChanged, 0), changeStartOf(treeRows[Math.max(firstChanged, 0)]?.node));
  setState("compare", `Compared ${sides[0].run.name} with ${sides[1].run.name}.`);
}

// The first changed row of a node's lines.
const changeStartOf = (node) => (node ? sideLines(node).changes()[0] ?? 0 : 0);

// Compares two class files: each a run already shown ({ value }) or bytes to list ({ name, bytes }).
export async function compareFiles(left, right) {
  const choice = newChoice();
  const size = (side) => (side.value ? side.value.run.bytes.length : side.bytes.length);
  const named = (side) => (side.value ? side.value.run.name : side.name);
  const large = [left, right].find((side) => size(side) > COMPARE_MOST);
  if (large) {
    setState("failed", `${named(large)} is too large to compare in this page (${size(large)} bytes; at most ` +
      `${COMPARE_MOST >> 20} MiB a file); list it on its own, or compare smaller files.`);
    return;
  }
  setState("running", `Comparing ${named(left)} with ${named(right)}…`);
  const pool = makePool(2);
  try {
    const sides = await Promise.all([left, right].map(async (side) => side.value ??
      prepare(await pool.list(side.bytes), side.name, side.bytes)));
    if (!isLatest(choice)) return;
    enter(compareRuns(sides[0], sides[1]), sides);
  } catch (error) {
    if (isLatest(choice)) setState("failed", `The comparison could not be made: ${error.message}`);
  } finally {
    pool.end();
  }
}

// A run shown other than a side of this comparison ends it.
onUpdate(({ what, side, open, compared }) => {
  if (what === "run" && !side && comparing) leave();
  if (what === "archive") {
    archivesCompared = Boolean(open && compared);
    markMode();
  }
});

// ---- Controls and keys --------------------------------------------------------------------------

document.getElementById("end-compare").addEventListener("click", () => {
  const left = comparing?.sides[0];
  leave();
  if (left) {
    showRun(left);
    setState("done", `${left.run.name}: one file again.`);
  }
});
document.getElementById("next-change").addEventListener("click", () => walkChange(1));
document.getElementById("prev-change").addEventListener("click", () => walkChange(-1));
// The tree drawn again under the switches, the selected node kept where it is still shown.
function redrawTree() {
  if (!comparing) return;
  const node = treeRows[treeFocus]?.node;
  showTree();
  treeFocus = treeRows.findIndex((row) => row.node === node);
  tree.render();
}
changedOnly.addEventListener("change", redrawTree);
downloadDiff.addEventListener("click", (event) => {
  if (!comparing) {
    event.preventDefault();
    return;
  }
  if (diffUrl) URL.revokeObjectURL(diffUrl);
  diffUrl = URL.createObjectURL(new Blob([comparisonText(comparing.cmp)], { type: "text/plain" }));
  downloadDiff.href = diffUrl;
});

treeView.addEventListener("click", (event) => {
  const div = event.target.closest(".node");
  if (!div || !comparing) return;
  const r = Number(div.dataset.row);
  if (event.target.closest(".toggle")) openNode(r, !treeRows[r].node.open);
  chooseNode(r, changeStartOf(treeRows[r].node));
});
const compareTreeKeys = treeKeys({
  count: () => treeRows.length,
  focus: () => treeFocus,
  depth: (r) => treeRows[r].depth,
  names: (r) => [treeRows[r].node.label],
  canOpen: (r) => canOpen(treeRows[r]),
  isOpen: (r) => Boolean(treeRows[r].node.open),
  open: openNode,
  move: (r) => chooseNode(r, changeStartOf(treeRows[r].node)),
  choose: (r) => openNode(r, !treeRows[r].node.open),
  page: () => tree.visible(),
});

// n and p walk the changes in every view of the comparison; the tree's keys in the tree, the
// rows' in the sides.
function changeKeys(event) {
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  if (event.key === "n") walkChange(1);
  else if (event.key === "p") walkChange(-1);
  else return false;
  return true;
}
treeView.addEventListener("keydown", (event) => {
  if (comparing && (changeKeys(event) || compareTreeKeys(event))) {
    event.preventDefault();
    event.stopPropagation();
  }
});
for (const [view, s] of [[leftView, 0], [rightView, 1]]) {
  view.addEventListener("click", (event) => {
    const div = event.target.closest(".line");
    if (div && comparing) selectRow(Number(div.dataset.row), Number(div.dataset.side ?? s));
  });
  view.addEventListener("keydown", (event) => {
    if (!comparing) return;
    const page = leftSide.visible();
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, Home: -Infinity, End: Infinity };
    if (changeKeys(event)) {
      // walked
    } else if (event.key in moves && !event.altKey && !event.ctrlKey) {
      moveRow(moves[event.key], s);
    } else {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
  });
}
