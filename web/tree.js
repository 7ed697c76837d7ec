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
