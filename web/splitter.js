// The splitter between the outline's column and the listing: dragged, or moved by ← and → (Home
// and End for its ends), it sets the column's width, which stays for every file of the page's life.

const STEP = 16;  // pixels an arrow key moves it
const splitter = document.getElementById("splitter");
const side = document.querySelector(".side");
const least = () => parseFloat(getComputedStyle(side).minWidth) || 0;
const most = () => Math.max(least(), side.parentElement.clientWidth / 2);

function setWidth(px) {
  const width = Math.round(Math.min(Math.max(px, least()), most()));
  side.style.flex = `0 0 ${width}px`;
  splitter.setAttribute("aria-valuenow", String(width));
}

splitter.setAttribute("aria-valuenow", String(Math.round(side.getBoundingClientRect().width)));
splitter.addEventListener("keydown", (event) => {
  const now = side.getBoundingClientRect().width;
  const to = { ArrowLeft: now - STEP, ArrowRight: now + STEP, Home: least(), End: most() }[event.key];
  if (to === undefined) return;
  event.preventDefault();
  setWidth(to);
});
splitter.addEventListener("pointerdown", (event) => {
  event.preventDefault();
  splitter.setPointerCapture(event.pointerId);
  const start = event.clientX - side.getBoundingClientRect().width;
  const move = (e) => setWidth(e.clientX - start);
  const end = () => {
    splitter.removeEventListener("pointermove", move);
    splitter.removeEventListener("pointerup", end);
  };
  splitter.addEventListener("pointermove", move);
  splitter.addEventListener("pointerup", end);
});
