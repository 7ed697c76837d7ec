// The listing's menu: on a line's right click, or Shift+F10 and the menu key in the listing, what
// can be done with the selected line (copy it, copy a link to it, mark it), moved through by the
// menu's keys. Each item does what its button beside the listing does.

import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";

const listingView = document.getElementById("listing");
const menu = document.getElementById("listing-menu");
const items = [...menu.querySelectorAll('[role="menuitem"]')];

function openMenu(x, y) {
  const marked = document.getElementById("mark").getAttribute("aria-pressed") === "true";
  menu.querySelector('[data-does="mark"]').textContent = marked ? "Unmark the line" : "Mark the line";
  menu.hidden = false;
  const { width, height } = menu.getBoundingClientRect();
  menu.style.left = `${Math.max(Math.min(x, innerWidth - width - 4), 0)}px`;
  menu.style.top = `${Math.max(Math.min(y, innerHeight - height - 4), 0)}px`;
  items[0].focus();
}

function closeMenu(refocus) {
  if (menu.hidden) return;
  menu.hidden = true;
  if (refocus) listingView.focus();
}

// A right click on a line selects it and opens the menu there; with text selected the browser's
// own menu stays, for the text.
listingView.addEventListener("contextmenu", (event) => {
  const line = event.target.closest(".line");
  if (!shown.run || !line || String(window.getSelection())) return;
  event.preventDefault();
  const at = Number(line.dataset.line);
  if (!selection.range || at < selection.range.first || at > selection.range.last) selectLine(at);
  openMenu(event.clientX, event.clientY);
});
listingView.addEventListener("keydown", (event) => {
  if (!shown.run || selection.line < 0) return;
  if (!(event.key === "ContextMenu" || (event.key === "F10" && event.shiftKey))) return;
  event.preventDefault();
  const line = document.getElementById(`l${selection.line}`) ?? listingView;
  const box = line.getBoundingClientRect();
  openMenu(box.left + 24, box.bottom);
});

menu.addEventListener("click", (event) => {
  const item = event.target.closest('[role="menuitem"]');
  if (!item) return;
  closeMenu(true);
  document.getElementById(item.dataset.does).click();
});
menu.addEventListener("keydown", (event) => {
  const at = items.indexOf(document.activeElement);
  const moves = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 };
  if (event.key in moves) items[(moves[event.key] + items.length) % items.length].focus();
  else if (event.key === "Escape") closeMenu(true);
  else if (event.key === "Tab") closeMenu(true);
  else return;
  event.preventDefault();
});
menu.addEventListener("focusout", (event) => {
  if (!menu.contains(event.relatedTarget)) closeMenu(false);
});
document.addEventListener("pointerdown", (event) => {
  if (!menu.contains(event.target)) closeMenu(false);
});
