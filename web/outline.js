// The outline: the file's tables and their entries as a tree of named nodes, each the range of
// lines it lists, with a filter by name and the keys of the tree pattern.

import { TABLE } from "./protocol.js";
import { treeKeys } from "./tree.js";
import { makeView } from "./view.js";
import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { onUpdate } from "./updates.js";

const outlineView = document.getElementById("outline");
const outlineFilterInput = document.getElementById("outline-filter");

let outlineRoot = [];
let outlineRows = [];    // the nodes in view order: every node whose parents are open
let outlineSelected = -1;
let outlineFilter = "";  // while set, the outline shows the named nodes whose names hold it
let namedNodes = null;   // the pool's entries and the members, made at the first filter

function flatten() {
  const { run, structure } = shown;
  if (outlineFilter) {
    if (!namedNodes) {
      namedNodes = [];
      for (let t = 0; t < run.tableCount; t++) {
        if ([TABLE.pool, TABLE.fields, TABLE.methods].includes(structure.tableWord(t, "kind")) && structure.tableWord(t, "depth") === 1) {
          for (const node of structure.entriesOf(t, 0)) namedNodes.push(Object.assign(node, { kids: null }));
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

function drawNode(node, r) {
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
  return div;
}

const outline = makeView(outlineView, (first, count, pane) => {
  const rows = [];
  for (let r = first; r < first + count && r < outlineRows.length; r++) rows.push(drawNode(outlineRows[r], r));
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

// A node selects all its lines, and so all its bytes.
function selectNode(row) {
  if (row < 0 || row >= outlineRows.length) return;
  outlineSelected = row;
  outline.scrollTo(row);
  outline.render();
  const node = outlineRows[row];
  selectLine(node.first, { fromOutline: true }, { first: node.first, last: Math.max(node.last, node.first) });
}

// A selection made in a comparison is not followed: the outline is not shown beside it.
onUpdate(({ what, fromOutline, fromCompare }) => {
  if (what === "run") {
    // A new file starts unfiltered.
    outlineFilterInput.value = "";
    outlineFilter = "";
    namedNodes = null;
    outlineSelected = -1;
    outlineRoot = shown.run ? shown.structure.rootNodes() : [];
    if (shown.run) flatten();
    else outlineRows = [];
    outline.setRows(outlineRows.length);
  }
  if ((what === "selection" && !fromOutline && !fromCompare) || (what === "run" && selection.line >= 0)) {
    showInOutline(selection.line);
  }
});

outlineFilterInput.addEventListener("input", () => {
  outlineFilter = outlineFilterInput.value.trim().toLowerCase();
  if (!shown.run) return;
  outlineSelected = -1;
  flatten();
  outline.setRows(outlineRows.length);
});

// Only the twisty opens and closes a node; its text selects it.
outlineView.addEventListener("click", (event) => {
  const div = event.target.closest(".node");
  if (!div) return;
  const node = outlineRows[Number(div.dataset.row)];
  if (node.kids && event.target.classList.contains("toggle")) openNode(node, !node.open);
  selectNode(outlineRows.indexOf(node));
});

// The tree pattern's keys (tree.js): moving selects the node.
const outlineKeys = treeKeys({
  count: () => outlineRows.length,
  focus: () => outlineSelected,
  depth: (r) => outlineRows[r].depth,
  names: (r) => [outlineRows[r].label],
  canOpen: (r) => Boolean(outlineRows[r].kids),
  isOpen: (r) => Boolean(outlineRows[r].open),
  open: (r, open) => openNode(outlineRows[r], open),
  move: selectNode,
  choose: selectNode,
  page: () => outline.visible() - 1,
});
outlineView.addEventListener("keydown", (event) => {
  if (!shown.run || !outlineKeys(event)) return;
  event.preventDefault();
  outline.render();
});
