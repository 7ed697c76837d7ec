// A run as the page's views, its comparison and its index read it: the run (run.js) made from what
// the program sent for bytes listed under name, its names and its structure, frozen.
import { makeNames } from "./names.js";
import { makeRun } from "./run.js";
import { makeStructure } from "./structure.js";

export function prepare(result, name, bytes) {
  const run = makeRun(result, name, bytes);
  const names = makeNames(run);
  return Object.freeze({ run, names, structure: makeStructure(run, names) });
}
