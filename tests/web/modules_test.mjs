// The page's modules import one way: from the page's entry (page.js) and the worker down to the
// protocol, with no cycle; and none writes the state of a module it imports.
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

// Each part of the page's state is its owner's to change: no module assigns to what it imported,
// nor to a property of it (the owners hand out frozen views, which refuse it at run time too).
test("no module writes what another owns", () => {
  for (const m of modules) {
    const text = readFileSync(new URL(m, dir), "utf8");
    const imported = [...text.matchAll(/^import \{([^}]*)\} from/gm)].flatMap((i) => i[1].split(",").map((n) => n.trim()));
    for (const name of imported) {
      const write = new RegExp(`(^|[^.\\w])${name}(\\.\\w+|\\[[^\\]]*\\])*\\s*([-+*/]?=(?!=)|\\+\\+|--)`, "m");
      assert.doesNotMatch(text, write, `${m} writes ${name}, which it imported`);
    }
  }
});

// A name imported is one its module exports: the page's build inlines the modules without a
// check of its own, so a name moved to another module would be undefined only where it is used.
test("every name imported is exported by its module", () => {
  const exported = (m) => new Set([...readFileSync(new URL(m, dir), "utf8")
    .matchAll(/^export (?:async )?(?:const|let|function\*?|class) (\w+)/gm)].map((e) => e[1]));
  for (const m of modules) {
    const text = readFileSync(new URL(m, dir), "utf8");
    for (const [, names, from] of text.matchAll(/^import \{([^}]*)\} from "\.\/([\w.-]+)";$/gm)) {
      const there = exported(from);
      for (const name of names.split(",").map((n) => n.trim().split(/\s+as\s+/)[0]).filter(Boolean)) {
        assert.ok(there.has(name), `${m} imports ${name}, which ${from} does not export`);
      }
    }
  }
});
