// The panel beside the outline: what the selected item's references resolve to, step by step; for
// a constant, every line that refers to it.

import { hex4 } from "./hex.js";
import { shown } from "./runs.js";
import { selection } from "./selection.js";
import { onUpdate } from "./updates.js";
import { follow } from "./way.js";

const USERS_AT_ONCE = 200;  // "used by" entries drawn at a time: more as the list is scrolled to its end

const refersView = document.getElementById("refers");
const usedByView = document.getElementById("used-by");
const usedByTitle = document.getElementById("used-by-title");
const refsPanel = usedByView.closest(".refs");
let users = [];  // the lines that use the selected constant, drawn up to usersDrawn
let usersDrawn = 0;

// A button that selects line, as the panel's steps and users are.
function lineButton(line, text) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "link";
  button.dataset.line = line;
  button.textContent = text;
  return button;
}

function listItem(...content) {
  const li = document.createElement("li");
  li.append(...content);
  return li;
}

// The steps of the selected item's links: a target's instruction, or each step of an index's chain.
function refersItems() {
  const { run, names, structure } = shown;
  const first = run.itemLine[selection.item];
  const items = [];
  for (let line = first; line < first + run.itemLines[selection.item]; line++) {
    for (const link of names.linksOn(line)) {
      if (link.index === undefined) {
        items.push(listItem(link.bad ? link.why
          : lineButton(link.line, `${link.place}: ${structure.namedLabel(structure.itemOfLine(link.line))}`)));
        continue;
      }
      if (link.bad) {
        const li = listItem(link.why);
        li.className = "bad";
        items.push(li);
      }
      for (const step of names.chain(link.index)) {
        const li = listItem(lineButton(step.line, `#${step.index} ${step.kind} ${step.text}`));
        li.style.paddingLeft = `${step.depth * 1.2}em`;
        items.push(li);
      }
    }
  }
  return items;
}

function showRefers() {
  refersView.replaceChildren();
  usedByView.replaceChildren();
  users = [];
  usersDrawn = 0;
  usedByTitle.textContent = "Used by";
  const { run, names, structure } = shown;
  if (!names || selection.item < 0) return;
  refersView.append(...refersItems());
  const index = names.constantOn(run.itemLine[selection.item]);
  if (index < 0) return;
  users = names.usedBy(index);
  usedByTitle.textContent = `Used by ${users.length}`;
  drawMoreUsers();
}

// The next users, as the list comes to its end: every user can be reached.
function drawMoreUsers() {
  const { run, structure } = shown;
  if (!run || usersDrawn >= users.length) return;
  const next = users.slice(usersDrawn, usersDrawn + USERS_AT_ONCE).map((line) => {
    const item = structure.itemOfLine(line);
    return listItem(lineButton(line, `${hex4(run.itemStart[item] & 0xffff)} ${structure.namedLabel(item)}`));
  });
  usersDrawn += next.length;
  usedByView.append(...next);
}

refsPanel.addEventListener("scroll", () => {
  if (refsPanel.scrollTop + refsPanel.clientHeight >= refsPanel.scrollHeight - 48) drawMoreUsers();
});

// Not for a selection made in a comparison, which shows no references.
onUpdate(({ what, fromCompare }) => {
  if (what === "run" || (what === "selection" && !fromCompare)) showRefers();
});

for (const view of [refersView, usedByView]) {
  view.addEventListener("click", (event) => {
    const button = event.target.closest("button[data-line]");
    if (button) follow(Number(button.dataset.line));
  });
}
