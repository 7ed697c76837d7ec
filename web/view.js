// The virtual view that every list of the page is: only the rows in sight are in the document.

// Pixels of one row of every view: the style's --row.
const LINE_HEIGHT = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--row"));
const MAX_SCROLL = 8000000;  // scroll heights past this are scaled, as browsers cap them
const MAX_ROWS = 500;        // rows drawn at most, whatever a view's height

// A virtual view: a spacer gives the scroll height, a pane at the scroll position holds the
// visible rows, drawn by draw(first, count, pane) and brought up to date by mark(pane) when only
// the selection changed, so that the rows (and a text selection in them) stay. Past MAX_SCROLL
// the scroll position stands for a fraction of the rows instead of a pixel row.
export function makeView(view, draw, mark) {
  const spacer = view.querySelector(".spacer");
  const pane = view.querySelector(".pane");
  let rows = 0;
  let drawn = "";
  // The view's height and scroll position, kept as they change rather than read at each draw:
  // a read after the page changed would lay the page out anew, once for every view.
  let height = view.clientHeight;
  let scrolled = 0;
  // Scrolls to px, as the browser will clamp it; its scroll event then tells the true position.
  const scrollToPixel = (px) => {
    view.scrollTop = px;
    scrolled = Math.max(Math.min(px, Math.min(rows * LINE_HEIGHT, MAX_SCROLL) - height), 0);
  };
  const scaled = () => rows * LINE_HEIGHT > MAX_SCROLL;
  const visible = () => Math.min(Math.ceil(height / LINE_HEIGHT), MAX_ROWS);
  const lastFirst = () => Math.max(rows - visible(), 0);
  // The first row in view, as a fraction of rows: scaled, the scroll range stands for the rows
  // that can come first, so the bottom of the last row meets the bottom of the view.
  function position() {
    if (!scaled()) return scrolled / LINE_HEIGHT;
    const room = MAX_SCROLL - height;
    return (scrolled / room) * Math.max(rows - height / LINE_HEIGHT, 0);
  }
  const first = () => Math.floor(position());
  function render(redraw = false) {
    if (height === 0) height = view.clientHeight;  // a view just shown, before its resize is told
    const f = Math.min(first(), Math.max(rows - 1, 0));
    const n = Math.max(Math.min(visible() + 1, rows - f), 0);
    const top = scaled() ? scrolled - (position() - f) * LINE_HEIGHT : f * LINE_HEIGHT;
    pane.style.transform = `translateY(${top}px)`;
    const window = `${f} ${n}`;
    if (redraw || window !== drawn) draw(f, n, pane);
    drawn = window;
    mark(pane);
  }
  // Whether the whole of row lies in sight.
  function inSight(row) {
    if (!scaled()) return row * LINE_HEIGHT >= scrolled && (row + 1) * LINE_HEIGHT <= scrolled + height;
    const f = first();
    return row >= f && row < f + visible() - 1;
  }
  // Scrolls so that row is in sight, a third down the view (or as far down as the view goes, so
  // that a last row is in sight whole), unless it is in sight already.
  function scrollTo(row) {
    if (height === 0) height = view.clientHeight;
    if (inSight(row)) return;
    const target = Math.max(row - Math.floor(visible() / 3), 0);
    if (scaled()) {
      const last = Math.max(rows - height / LINE_HEIGHT, 1);
      scrollToPixel((Math.min(target, lastFirst()) / last) * (MAX_SCROLL - height));
    } else {
      scrollToPixel(target * LINE_HEIGHT);  // clamped to the end of the scroll range
    }
    render();
  }
  view.addEventListener("scroll", () => {
    scrolled = view.scrollTop;
    render();
  });
  // Scaled, a pixel of scrolling stands for many rows: a wheel step moves the rows it would move
  // unscaled, not the pixels.
  view.addEventListener("wheel", (event) => {
    if (!scaled() || event.ctrlKey || event.deltaY === 0) return;
    event.preventDefault();
    const by = event.deltaMode === 1 ? event.deltaY : event.deltaMode === 2 ? event.deltaY * visible()
      : event.deltaY / LINE_HEIGHT;
    const target = Math.min(Math.max(position() + by, 0), lastFirst());
    const last = Math.max(rows - height / LINE_HEIGHT, 1);
    scrollToPixel((target / last) * (MAX_SCROLL - height));
  }, { passive: false });
  new ResizeObserver(() => {
    height = view.clientHeight;
    render();
  }).observe(view);
  return {
    setRows(count, keepScroll = false) {
      rows = count;
      spacer.style.height = `${Math.min(rows * LINE_HEIGHT, MAX_SCROLL)}px`;
      if (!keepScroll && scrolled !== 0) scrollToPixel(0);
      render(true);
    },
    render,
    scrollTo,
    visible,
  };
}
