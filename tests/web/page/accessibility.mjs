// The page's accessibility by axe-core: no violation, of any impact, in any of these states (every
// room among them), in either colour scheme. Each state is a figure too, a screenshot at 1366x768
// in the light scheme, written beside the page (or where FIGURES says); with SCREENSHOTS set, the
// three that the README shows are written there as well, each under 200 KB.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { check, clickLine, compareInPage, firefox, here, launch, listInPage, paintedWhile } from "./harness.mjs";
import { palettePng } from "./png.mjs";

const README_SHOTS = { "a line selected": "page-file.png", "an archive searched": "page-archive.png",
  "two classes compared": "page-compare.png" };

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
  ["an archive's class in the outline's room", async (p) => {
    await p.click("#tab-archive");
    await p.click('#entries [data-name="p/A.class"]');
    await p.waitForFunction(() => document.body.dataset.state === "done");
    await p.click("#tab-outline");
  }],
  ["two jars compared", async (p) => {
    await listInPage(p, archive("old.jar"), "archive");
    await compareInPage(p, archive("new.jar"), "archives");
  }],
  ["two jars compared, a class of them compared in one column", async (p) => {
    await p.click('#entries [data-name="p/Counter.class"]');
    await p.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 });
    await p.click("#unified");
  }],
];

// A state's screenshot, the window as the user sees it, among the figures; with SCREENSHOTS set,
// one that the README shows is also written there under its name, its colours reduced, and must be
// small.
async function shoot(page, state, figures) {
  await new Promise((r) => setTimeout(r, 200));  // the views drawn, the caret's blink aside
  const file = path.join(figures, `${state.replace(/\W+/g, "-")}${firefox ? "-firefox" : ""}.png`);
  await page.screenshot({ path: file });
  const docs = process.env.SCREENSHOTS;
  if (!docs || !README_SHOTS[state] || firefox) return;
  fs.mkdirSync(docs, { recursive: true });
  const to = path.join(docs, README_SHOTS[state]);
  fs.writeFileSync(to, palettePng(Buffer.from(await page.screenshot())));
  const size = fs.statSync(to).size;
  check(`the README's screenshot ${README_SHOTS[state]} is under 200 KB`, size < 200000, `${size} bytes`);
}

export async function accessibility(browser, url, fixtures) {
  const axeSource = fs.readFileSync(path.join(here, "..", "node_modules", "axe-core", "axe.min.js"), "utf8");
  const figures = process.env.FIGURES ?? path.join(path.dirname(fileURLToPath(url)), "figures");
  fs.mkdirSync(figures, { recursive: true });
  // Firefox is told the scheme by a preference of a browser of its own, Chromium by emulation.
  for (const scheme of ["light", "dark"]) {
    const own = firefox && scheme === "dark" ? await launch({ "layout.css.prefers-color-scheme.content-override": 0 }) : null;
    const axePage = await (own ?? browser).newPage();
    await axePage.setViewport({ width: 1366, height: 768 });
    if (!firefox) await axePage.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    for (const [state, reach] of states(fixtures, url)) {
      await reach(axePage);
      if (scheme === "light") await shoot(axePage, state, figures);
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
