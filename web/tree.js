// What the page's two trees (the outline and the archive's entries) share: rows in view order,
// each with its depth, moved through by the tree pattern's keys.

// The row of the parent of the row at row: the nearest one above it that lies less deep; row
// itself at the top level.
export function parentRow(depths, row) {
  for (let r = row - 1; r >= 0; r--) if (depths(r) < depths(row)) return r;
  return row;
}

// The first row after from, around to the start, one of whose names starts with text (in any
// letter case), or -1: typeahead.
export function rowStarting(count, from, text, names) {
  const wanted = text.toLowerCase();
  for (let k = 1; k <= count; k++) {
    const r = (((from + k) % count) + count) % count;
    if (names(r).some((name) => String(name).toLowerCase().startsWith(wanted))) return r;
  }
  return -1;
}

const TYPED_MS = 700;  // letters typed closer together than this are one typeahead search

// The keys of the tree pattern, one handler for both trees. tree tells the rows: count(), focus()
// (the row that has the focus, -1 for none), depth(r), names(r) (what typeahead matches),
// canOpen(r), isOpen(r), open(r, open), move(r) (the focus to row r), choose(r) (Enter, Space) and
// page() (rows in view). ↓ ↑ Page↓ Page↑ Home End move; → opens a closed node, or moves to the first
// child of an open one; ← closes an open node, or moves to the parent; * opens every sibling of the
// row; letters typed together find the next row that starts with them. The handler says whether
// the key was the tree's.
export function treeKeys(tree) {
  let typed = { text: "", at: -Infinity };
  return (event) => {
    const count = tree.count();
    if (count === 0 || event.altKey || event.ctrlKey || event.metaKey) return false;
    const row = Math.max(tree.focus(), 0);
    const clamp = (r) => Math.min(Math.max(r, 0), count - 1);
    const page = Math.max(tree.page() - 1, 1);
    const moves = { ArrowDown: row + 1, ArrowUp: row - 1, PageDown: row + page, PageUp: row - page, Home: 0,
      End: count - 1 };
    const key = event.key;
    if (key in moves) {
      tree.move(tree.focus() < 0 ? 0 : clamp(moves[key]));
    } else if (key === "ArrowRight") {
      if (tree.canOpen(row) && !tree.isOpen(row)) tree.open(row, true);
      else if (tree.isOpen(row)) tree.move(clamp(row + 1));
    } else if (key === "ArrowLeft") {
      if (tree.isOpen(row)) tree.open(row, false);
      else if (parentRow(tree.depth, row) !== row) tree.move(parentRow(tree.depth, row));
    } else if (key === "Enter" || key === " ") {
      tree.choose(row);
    } else if (key === "*") {
      const parent = parentRow(tree.depth, row);
      const depth = tree.depth(row);
      // The siblings, from the last up, so that the rows above each stay where they are.
      const siblings = [];
      for (let r = parent === row ? 0 : parent + 1; r < count && tree.depth(r) >= depth; r++) {
        if (tree.depth(r) === depth) siblings.push(r);
      }
      for (const r of siblings.reverse()) if (tree.canOpen(r) && !tree.isOpen(r)) tree.open(r, true);
    } else if (key.length === 1 && key !== " ") {
      // The key's own time, as the event tells it, not the time it is handled at.
      const now = event.timeStamp;
      typed = { text: now - typed.at < TYPED_MS ? typed.text + key : key, at: now };
      // A search of several letters may stay on the row it started from.
      const found = rowStarting(count, typed.text.length > 1 ? row - 1 : row, typed.text, tree.names);
      if (found >= 0) tree.move(found);
    } else {
      return false;
    }
    return true;
  };
}
