// The side column's rooms: the archive's tree, the search of every class and the outline, one at a
// time behind tabs (the tabs pattern: one tab stop, ← → Home End between them). A room is chosen by
// its tab; opening an archive chooses its tree and typing a query its search, and nothing else
// moves the user out of the room they are in.

import { onUpdate } from "./updates.js";

const side = document.querySelector(".side");
const tabList = side.querySelector("[role=tablist]");
const tabs = [...tabList.querySelectorAll("[role=tab]")];
const find = document.getElementById("archive-find");
const panelOf = (tab) => document.getElementById(tab.getAttribute("aria-controls"));
const roomOf = (tab) => tab.id.replace("tab-", "");
// A room whose panel is shown; the outline not while two classes are compared, which it can't show.
const available = (tab) => !panelOf(tab).hidden && !(tab.id === "tab-outline" && document.body.dataset.compare === "classes");
let room = "outline";  // the room chosen; the outline stands in while its panel is hidden

function show() {
  const shownTabs = tabs.filter(available);
  const showing = shownTabs.some((tab) => roomOf(tab) === room) ? room : "outline";
  for (const tab of tabs) {
    const chosen = roomOf(tab) === showing;
    tab.hidden = !available(tab);
    tab.setAttribute("aria-selected", String(chosen));
    tab.tabIndex = chosen ? 0 : -1;
    const panel = panelOf(tab);
    const opened = chosen && !panel.classList.contains("chosen");
    panel.classList.toggle("chosen", chosen);
    // A view just shown draws its rows now, as a scroll would, not at its next resize.
    if (opened) for (const view of panel.querySelectorAll(".view")) view.dispatchEvent(new Event("scroll"));
  }
  tabList.hidden = shownTabs.length < 2;
  // The query and the class steps stand wherever the archive's classes can be searched.
  find.hidden = document.getElementById("archive-classes").hidden;
  document.getElementById("classes-nav").hidden = find.hidden;
  side.dataset.room = showing;
}

// Chooses a room by its name ("archive", "search", "outline").
export function chooseRoom(name) {
  room = name;
  show();
}

// The panels' hidden attribute is set by their owners, in their own time: each change is heard.
const watch = new MutationObserver(show);
for (const tab of tabs) watch.observe(panelOf(tab), { attributes: true, attributeFilter: ["hidden"] });

onUpdate(({ what, open, side: ofComparison }) => {
  // A comparison has no outline room: the archive's tree stands beside it.
  if (what === "run" && ofComparison && room === "outline") chooseRoom("archive");
  if (what === "run") show();
  if (what !== "archive") return;
  if (open) document.body.dataset.archive = "open";
  else delete document.body.dataset.archive;
  chooseRoom(open ? "archive" : "outline");
});

tabList.addEventListener("click", (event) => {
  const tab = event.target.closest("[role=tab]");
  if (tab) chooseRoom(roomOf(tab));
});
tabList.addEventListener("keydown", (event) => {
  const shownTabs = tabs.filter((tab) => !tab.hidden);
  const at = shownTabs.indexOf(document.activeElement);
  const to = { ArrowLeft: at - 1, ArrowRight: at + 1, Home: 0, End: shownTabs.length - 1 }[event.key];
  if (at < 0 || to === undefined) return;
  event.preventDefault();
  const tab = shownTabs[(to + shownTabs.length) % shownTabs.length];
  chooseRoom(roomOf(tab));
  tab.focus();
});
document.getElementById("archive-search").addEventListener("input", () => chooseRoom("search"));
show();
