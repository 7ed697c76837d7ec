// What is selected: a listing line, the item that holds it, and the lines selected with it (the
// item's, or a node's). The views draw from it: each listens, and none calls another.

export function makeSelection() {
  const listeners = [];
  const selection = {
    line: -1,
    item: -1,
    range: null,  // { first, last } lines
    // Selects line, of item, with range; how tells the views where it came from.
    set(line, item, range, how) {
      Object.assign(selection, { line, item, range });
      for (const listener of listeners) listener(how);
    },
    clear() {
      Object.assign(selection, { line: -1, item: -1, range: null });
    },
    listen(listener) {
      listeners.push(listener);
    },
  };
  return selection;
}
