// The page's modules import one way: from the page's entry (page.js) and the worker down to the
// protocol, with no cycle; and no two share a top-level name, as the page's one script needs.
// The graph is what this prints: node --test tests/web/modules_test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";

const dir = new URL("../../web/", import.meta.url);
const modules = readdirSync(dir).filter((f) => f.endsWith(".js"));
const imports = Object.fromEntries(modules.map((m) => [m,
  [...readFileSync(new URL(m, dir), "utf8").matchAll(/^import (?:.* from )?"\.\/([\w.-]+)";$/gm)].map((i) => i[1])]));

test("the imports run one way, from the entries down to the protocol", () => {
  for (const [m, list] of Object.entries(imports)) console.log(`${m} -> ${list.join(", ") || "(nothing)"}`);
  const state = {};
  const visit = (m, path) => {
    assert.notEqual(state[m], "open", `a cycle: ${[...path, m].join(" -> ")}`);
    if (state[m] === "done") return;
    state[m] = "open";
    for (const i of imports[m] ?? []) visit(i, [...path, m]);
    state[m] = "done";
  };
  for (const m of modules) visit(m, []);
  const imported = new Set(Object.values(imports).flat());
  assert.deepEqual(modules.filter((m) => !imported.has(m)).sort(), ["page.js", "worker.js"]);
  assert.deepEqual(imports["protocol.js"], []);
});

// The modules an entry's one script holds: the entry and all it imports.
const within = (m) => [m, ...(imports[m] ?? []).flatMap(within)];

test("the modules of one script declare each top-level name once", () => {
  for (const entry of ["page.js", "worker.js"]) {
    const seen = new Map();
    for (const m of new Set(within(entry))) {
      const text = readFileSync(new URL(m, dir), "utf8");
      for (const [, name] of text.matchAll(/^(?:export )?(?:async )?(?:function|class|const|let) (\w+)/gm)) {
        assert.ok(!seen.has(name), `${name} in ${m} and ${seen.get(name)}`);
        seen.set(name, m);
      }
    }
  }
});
