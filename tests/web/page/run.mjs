// The page in the system's browsers, headless: Chromium, or Firefox with BROWSER=firefox. Every
// golden input listed as the command-line program lists it, the table of cases of each area
// (listing, names, search, archives, layout, links, comparison), accessibility by axe-core in every
// state and both colour schemes, and not one request that leaves the page, from a file or a server.
// Behaviour only: the page's times and memory are the figures of bench.mjs (make bench-page).
//
// Usage: node run.mjs PAGE PROGRAM [WORD...]   PROGRAM: the command-line program (with the words
// that run it, such as node), whose listing and report the page must give byte for byte.
// AREAS=listing,search runs those tables alone.
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { accessibility } from "./accessibility.mjs";
import archives from "./archives.mjs";
import comparison from "./comparison.mjs";
import { makeFixtures } from "./fixtures.mjs";
import { check, clickLine, downloaded, downloads, firefox, launch, listInPage, selectedText, skip, tally } from "./harness.mjs";
import layout from "./layout.mjs";
import { linkCases } from "./links.mjs";
import listing from "./listing.mjs";
import names from "./names.mjs";
import search from "./search.mjs";

const [pagePath, ...program] = process.argv.slice(2);
if (!pagePath || program.length === 0) {
  console.error("usage: node run.mjs PAGE PROGRAM [WORD...]");
  process.exit(2);
}
const url = pathToFileURL(path.resolve(pagePath)).href;
// Links to a place, the structure's download and marks, with the page's own path.
const links = (f) => linkCases({ hello: f.hello, archives: path.dirname(f.archive("stored.jar")), work: f.work, pagePath,
  web: path.dirname(path.resolve(pagePath)), listInPage, clickLine, selectedText, java: f.java });
const tables = { listing, names, search, archives, layout, links, comparison };
const areas = process.env.AREAS ? process.env.AREAS.split(",") : null;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "klasdump-web-"));
downloads.dir = path.join(work, "downloads");

// Each golden input through the chooser and the download, as the program lists it.
async function goldenInputs(page, { inputs, native }) {
  const files = fs.readdirSync(inputs).sort();
  for (const name of files) {
    const file = path.join(inputs, name);
    const expected = native(file);
    await listInPage(page, file);
    const report = await page.$eval("#report", (r) => r.textContent);
    check(`${name}: report`, report === expected.report.toString("latin1"), JSON.stringify(report));
    const listed = await downloaded(page);
    check(`${name}: downloaded listing`, listed !== null && listed.bytes.equals(expected.listing));
    check(`${name}: the download's name`, listed?.name === name.replace(/\.class$/, ".lst"));
  }
  console.log(`${files.length} golden inputs listed in the page`);
}

// One table: each case's file listed (to the state it ends in), at the window's size the case
// names (then back to the page's own, unscrolled), then its check, which gives [ok, detail] or
// tells each of its verdicts to expect(what, ok, detail).
async function runTable(page, area, cases) {
  for (const c of cases) {
    const name = `${area}: ${c.name}`;
    if (firefox && c.chromiumOnly) {
      skip(name, c.chromiumOnly);
      continue;
    }
    let outcome;
    try {
      if (c.size) await page.setViewport(c.size);
      await listInPage(page, c.file, c.state);
      if (c.size) await page.evaluate(() => window.scrollTo(0, 0));
      outcome = await c.check(page, c.file, (what, ok, detail) => check(`${name}: ${what}`, ok, detail));
    } catch (error) {
      outcome = [false, String(error)];
      if (process.env.SHOT) await page.screenshot({ path: process.env.SHOT, fullPage: true });
    }
    if (c.size) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.setViewport({ width: 1400, height: 900 });
    }
    if (outcome) check(name, outcome[0], outcome[1]);
  }
}

// The same page from a static server on this machine: it lists the sample, asks for nothing but
// itself, and breaks none of its own policy.
async function served(browser) {
  const html = fs.readFileSync(pagePath);
  const server = http.createServer((req, res) => {
    res.writeHead(req.url === "/" ? 200 : 404, { "content-type": "text/html" });
    res.end(req.url === "/" ? html : "");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const problems = [];
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  const origin = `http://127.0.0.1:${server.address().port}/`;
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      document.documentElement.dataset.violations = `${document.documentElement.dataset.violations ?? ""} ${e.blockedURI}`;
    });
  });
  await page.goto(origin);
  await page.click("#sample");
  await page.waitForFunction(() => document.body.dataset.state === "done" &&
    document.querySelector("#status").textContent.startsWith("Hello.class:"));
  const report = await page.$eval("#report", (r) => r.textContent);
  check("the page from a static server lists the sample", report === "\nno errors\n");
  const others = requests.filter((u) => u !== origin && !/^(blob|data):/.test(u));
  check("the served page asks for nothing but itself", others.length === 0, others.join(" "));
  await new Promise((r) => setTimeout(r, 500));  // a browser asks for an icon after the load
  const violations = await page.evaluate(() => document.documentElement.dataset.violations ?? "");
  check("the served page breaks none of its own policy, its icon included", violations === "" &&
    !problems.some((p) => /Content.Security|favicon/i.test(p)), `${violations} ${problems.join(" | ")}`);
  server.close();
}

const browser = await launch();
try {
  if (!firefox) {
    downloads.session = await browser.target().createCDPSession();
    // Each download saved under its id, with an event when it is complete.
    await downloads.session.send("Browser.setDownloadBehavior",
      { behavior: "allowAndName", downloadPath: downloads.dir, eventsEnabled: true });
  }
  const fixtures = makeFixtures(work, program);
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const requests = [];
  const problems = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("error", (error) => console.log(`the page crashed: ${error}`));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(url);
  check("the page starts ready", await page.evaluate(() => document.body.dataset.state) === "ready");
  const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  check("the policy allows no connection", csp.includes("connect-src 'none'"), csp);
  if (!areas) await goldenInputs(page, fixtures);
  for (const [area, table] of Object.entries(tables)) {
    if (!areas || areas.includes(area)) await runTable(page, area, table(fixtures));
  }
  if (!areas) await accessibility(browser, url, fixtures);
  // Nothing left the page: every request was for the page itself or its own blob and data.
  const outside = requests.filter((u) => !/^(file|blob|data):/.test(u));
  check("no request leaves the page", outside.length === 0, outside.join(" "));
  check("no error in the page", problems.length === 0, problems.join(" | "));
  await page.close();
  if (!areas) await served(browser);
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (downloads.reclicks) console.log(`download clicks repeated after Chromium dropped them: ${downloads.reclicks}`);
console.log(`${tally.passed} passed, ${tally.failures} failed`);
process.exit(tally.failures ? 1 : 0);
