// The way taken by following links: Back and Forward by their buttons, Alt+← and Alt+→, and the
// mouse's back and forward buttons.

import { shown } from "./runs.js";
import { selectLine, selection } from "./selection.js";
import { say } from "./status.js";
import { onUpdate } from "./updates.js";

const backButton = document.getElementById("back");
const forwardButton = document.getElementById("forward");
const way = { back: [], forward: [] };  // lines left by following links, and by going back

function showWay() {
  backButton.disabled = way.back.length === 0;
  forwardButton.disabled = way.forward.length === 0;
}

// Follows a link to line; a link that leads nowhere (line -1) says why.
export function follow(line, why = "") {
  if (!shown.run) return;
  if (line < 0) {
    say(why);
    return;
  }
  if (selection.line >= 0) way.back.push(selection.line);
  way.forward = [];
  selectLine(line);
  showWay();
}

function goBack(steps) {
  const from = steps < 0 ? way.back : way.forward;
  const to = steps < 0 ? way.forward : way.back;
  if (!shown.run || from.length === 0) return;
  if (selection.line >= 0) to.push(selection.line);
  selectLine(from.pop());
  showWay();
}

onUpdate(({ what }) => {
  if (what !== "run") return;
  way.back = [];
  way.forward = [];
  showWay();
});

backButton.addEventListener("click", () => goBack(-1));
forwardButton.addEventListener("click", () => goBack(1));
document.addEventListener("keydown", (event) => {
  if (!shown.run || !event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
  event.preventDefault();
  goBack(event.key === "ArrowLeft" ? -1 : 1);
});
document.addEventListener("mouseup", (event) => {
  if (!shown.run || (event.button !== 3 && event.button !== 4)) return;
  event.preventDefault();
  goBack(event.button === 3 ? -1 : 1);
});
