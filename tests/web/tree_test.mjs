// The trees' shared moves (web/tree.js), by node's test runner: ← to the parent, and typeahead that
// comes round to the start, over a small tree of rows given by their depths and names.
import { test } from "node:test";
import assert from "node:assert/strict";
import { parentRow, rowStarting, treeKeys } from "../../web/tree.js";

//   0 header            4 methods
//   1   magic           5   main
//   2   minor           6   init
//   3 constant pool     7 methods_count
const rows = [[0, "header"], [1, "magic"], [1, "minor"], [0, "constant pool"], [0, "methods"],
  [1, "main"], [1, "init"], [0, "methods_count"]];
const depth = (r) => rows[r][0];
const names = (r) => [rows[r][1]];

test("← goes to the parent, from any child; a root stays", () => {
  const cases = [[1, 0], [2, 0], [5, 4], [6, 4], [3, 3], [0, 0]];
  for (const [from, parent] of cases) assert.equal(parentRow(depth, from), parent, `from row ${from}`);
});

test("typeahead finds the next row that starts with the letters, coming round to the start", () => {
  const cases = [
    [0, "m", 1],           // the next row, not the row itself
    [1, "m", 2],           // minor, after magic
    [2, "m", 4],           // past the rows that don't start with m
    [7, "h", 0],           // round to the first row
    [7, "methods_", 7],    // the row it starts from, when no other matches
    [5, "MAIN", 5],        // in any letter case, the row itself the only match
    [3, "x", -1],          // none
  ];
  for (const [from, text, found] of cases) {
    assert.equal(rowStarting(rows.length, from, text, names), found, `${text} from row ${from}`);
  }
});

// The one key handler of both trees, over the rows above: a fake tree that records what it is told.
function keyed() {
  const open = new Set();
  const told = { focus: 7, moves: [], opened: [] };
  const keys = treeKeys({
    count: () => rows.length,
    focus: () => told.focus,
    depth,
    names,
    canOpen: (r) => r === 0 || r === 1 || r === 4,  // magic a node of its own, below the top level
    isOpen: (r) => open.has(r),
    open: (r, on) => {
      told.opened.push([r, on]);
      if (on) open.add(r);
      else open.delete(r);
    },
    move: (r) => {
      told.focus = r;
      told.moves.push(r);
    },
    choose: (r) => told.moves.push(`chose ${r}`),
    page: () => 4,
  });
  // Each key pressed 100 ms after the one before, as the event's time says; pause() lets a second
  // go by before the next.
  let clock = 0;
  const press = (...names) => names.map((key) => keys({ key, timeStamp: clock += 100 }));
  const pause = () => { clock += 1000; };
  return { told, press, pause };
}

test("letters typed together are one search; * opens every sibling; the other keys move", () => {
  const { told, press, pause } = keyed();
  press("m", "e", "t", "h", "o", "d", "s", "_");  // one search: methods_count, where it stands
  assert.equal(told.focus, 7);
  told.focus = 0;
  pause();  // the next letters are a search of their own
  press("m", "a", "i");  // main: typed one at a time, "i" would find nothing after magic
  assert.equal(told.focus, 5);
  press("*");  // main's siblings: none can open
  assert.deepEqual(told.opened, []);
  told.focus = 3;
  press("*");  // the top level's: header and methods, not magic below them
  assert.deepEqual(told.opened, [[4, true], [0, true]]);
  told.focus = 2;
  assert.deepEqual(press("Home", "End", "PageUp", "ArrowUp", "Enter", "x"), [true, true, true, true, true, true]);
  assert.deepEqual(told.moves.slice(-5), [0, 7, 4, 3, "chose 3"]);
  assert.deepEqual(press("Tab"), [false]);
});
