// The page's accessibility by axe-core: no violation, of any impact, in any of these states, in
// either colour scheme.
import fs from "node:fs";
import path from "node:path";
import { check, clickLine, compareInPage, firefox, here, launch, listInPage, paintedWhile } from "./harness.mjs";

const states = ({ hello, input, archive, version }, url) => [
  ["start", async (p) => { await p.goto(url); }],
  ["listed", async (p) => { await listInPage(p, hello); }],
  ["a line selected", async (p) => { await clickLine(p, "0008 : "); }],
  ["after an error", async (p) => { await listInPage(p, input("pool_tag_13")); }],
  ["an archive open", async (p) => { await listInPage(p, archive("stored.jar"), "archive"); }],
  ["two classes compared", async (p) => {
    await listInPage(p, version("inserted", "old", "Counter"));
    await compareInPage(p, version("inserted", "new", "Counter"));
  }],
  ["an archive searched", async (p) => {
    await listInPage(p, archive("search.jar"), "archive");
    await paintedWhile(p, "indexing", "#index-archive");
    await p.$eval("#archive-search", (box) => {
      box.value = "needle";
      box.dispatchEvent(new Event("input"));
    });
  }],
  ["two jars compared", async (p) => {
    await listInPage(p, archive("old.jar"), "archive");
    await compareInPage(p, archive("new.jar"), "archives");
  }],
];

export async function accessibility(browser, url, fixtures) {
  const axeSource = fs.readFileSync(path.join(here, "..", "node_modules", "axe-core", "axe.min.js"), "utf8");
  // Firefox is told the scheme by a preference of a browser of its own, Chromium by emulation.
  for (const scheme of ["light", "dark"]) {
    const own = firefox && scheme === "dark" ? await launch({ "layout.css.prefers-color-scheme.content-override": 0 }) : null;
    const axePage = await (own ?? browser).newPage();
    await axePage.setViewport({ width: 1400, height: 900 });
    if (!firefox) await axePage.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    for (const [state, reach] of states(fixtures, url)) {
      await reach(axePage);
      const dark = await axePage.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches);
      await axePage.evaluate(axeSource);
      const violations = await axePage.evaluate(async () => (await axe.run(document,
        { resultTypes: ["violations"] })).violations.map((v) =>
        `${v.id} (${v.impact}) at ${v.nodes.slice(0, 3).map((n) => n.target.join(" ")).join(", ")}`));
      check(`axe-core, ${state}, ${scheme}`, violations.length === 0 && dark === (scheme === "dark"),
        violations.join("; ") || `prefers dark: ${dark}`);
    }
    await axePage.close();
    if (own) await own.close();
  }
}
