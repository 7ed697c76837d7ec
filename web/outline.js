// The outline: the file's tables and their entries as a tree of named nodes, each the range of
// lines it lists, with a filter by name and the keys of the tree pattern.

import { ROW_WIDTH, TABLE } from "./protocol.js";
import { parentRow, rowStarting } from "./tree.js";
import { makeView } from "./view.js";
import { hear, selectLine, selection, shown } from "./shown.js";

const outlineView = document.getElementById("outline");
const outlineFilterInput = document.getElementById("outline-filter");

let outlineRoot = [];
let outlineRows = [];    // the nodes in view order: every node whose parents are open
let outlineSelected = -1;
let outlineFilter = "";  // while set, the outline shows the named nodes whose names hold it
let namedNodes = null;   // the pool's entries and the members, made at the first filter

function flatten() {
  const { run, S } = shown;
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

hear("run", () => {
  namedNodes = null;
  outlineSelected = -1;
  outlineRoot = shown.run ? shown.S.rootNodes() : [];
  if (shown.run) flatten();
  else outlineRows = [];
  outline.setRows(outlineRows.length);
});
selection.listen(({ fromOutline }) => {
  if (!fromOutline) showInOutline(selection.line);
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

outlineView.addEventListener("keydown", (event) => {
  if (!shown.run || outlineRows.length === 0 || event.altKey) return;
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
