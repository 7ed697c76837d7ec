// Tests of the page in the system's Chromium, headless: every golden input listed as the
// command-line program lists it, the bytes and lines selected from each other, a 2 MB class file
// listed while the page answers, and not one request that leaves the page.
//
// Usage: node page_test.mjs PAGE PROGRAM [WORD...]   PROGRAM: the command-line program (with the
// words that run it, such as node), whose listing and report the page must give byte for byte.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const [pagePath, ...program] = process.argv.slice(2);
if (!pagePath || program.length === 0) {
  console.error("usage: node page_test.mjs PAGE PROGRAM [WORD...]");
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), "klasdump-web-"));
const downloads = path.join(work, "downloads");
let failures = 0;
let passed = 0;

function check(what, ok, detail = "") {
  if (ok) {
    passed++;
  } else {
    failures++;
    console.log(`FAIL ${what}${detail ? `: ${detail}` : ""}`);
  }
}

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no chromium on PATH; set CHROMIUM");
}

// The command-line program's listing and report for one class file.
function native(input) {
  const listing = path.join(work, "native.lst");
  fs.rmSync(listing, { force: true });
  let report;
  try {
    report = execFileSync(program[0], [...program.slice(1), input, listing]);
  } catch (error) {
    report = error.stdout;  // an error report exits with status 1
  }
  return { listing: fs.existsSync(listing) ? fs.readFileSync(listing) : Buffer.alloc(0), report };
}

// Opens a file with the chooser and waits for its run to end.
async function listInPage(page, file) {
  const name = path.basename(file);
  const started = performance.now();
  await (await page.$("input#file")).uploadFile(file);
  await page.waitForFunction((n) => document.body.dataset.state === "done" &&
    document.querySelector("#status").textContent.startsWith(`${n}:`), { timeout: 120000 }, name);
  return performance.now() - started;
}

// Clicks the download link; the file as Chromium saved it, once it is complete, and its name.
// Headless Chromium now and then drops a download whose click the page did get (the link's click
// event fires, no download begins): such a click is repeated, as a user would, and counted.
let session = null;
let reclicks = 0;
async function downloaded(page) {
  let began = null;
  const start = new Promise((resolve) => { began = resolve; });
  const done = new Promise((resolve) => {
    let name = null;
    let guid = null;
    const willBegin = (event) => {
      name = event.suggestedFilename;
      guid = event.guid;
      began(true);
    };
    // Only this download's end: an earlier one may still report.
    const progress = (event) => {
      if (event.guid !== guid || (event.state !== "completed" && event.state !== "canceled")) return;
      session.off("Browser.downloadWillBegin", willBegin);
      session.off("Browser.downloadProgress", progress);
      clearTimeout(timer);
      const file = path.join(downloads, event.guid);
      resolve(event.state === "completed" ? { name, bytes: fs.readFileSync(file) } : null);
    };
    session.on("Browser.downloadWillBegin", willBegin);
    session.on("Browser.downloadProgress", progress);
    const timer = setTimeout(() => resolve(null), 60000);
  });
  for (let click = 0; click < 3; click++) {
    if (click > 0) reclicks++;
    await page.click("a#download");  // a user's click: Chromium holds back downloads without one
    const wait = new Promise((resolve) => setTimeout(() => resolve(false), 3000));
    if (await Promise.race([start, wait])) break;
  }
  return done;
}

const root = process.getuid?.() === 0;
const browser = await puppeteer.launch({
  executablePath: chromium(),
  headless: true,
  // As root Chromium starts only without its sandbox; a user's run keeps it.
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", ...(root ? ["--no-sandbox"] : [])],
});
try {
  session = await browser.target().createCDPSession();
  // Each download saved under its id, with an event when it is complete.
  await session.send("Browser.setDownloadBehavior",
    { behavior: "allowAndName", downloadPath: downloads, eventsEnabled: true });
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 900 });
  const requests = [];
  const problems = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("pageerror", (error) => problems.push(String(error)));
  page.on("error", (error) => console.log(`the page crashed: ${error}`));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(pathToFileURL(path.resolve(pagePath)).href);
  check("the page starts ready", await page.evaluate(() => document.body.dataset.state) === "ready");
  const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  check("the policy allows no connection", csp.includes("connect-src 'none'"), csp);

  // 1. Every golden input, through the chooser and the download, as the program lists it.
  const inputs = path.join(work, "inputs");
  execFileSync("python3", [path.join(here, "..", "golden.py"), "--inputs", inputs,
    ...fs.readdirSync(path.join(here, "..", "golden")).filter((f) => f.endsWith(".txt"))
      .map((f) => path.join(here, "..", "golden", f))]);
  const cases = fs.readdirSync(inputs).sort();
  for (const name of cases) {
    const file = path.join(inputs, name);
    const expected = native(file);
    await listInPage(page, file);
    const report = await page.$eval("#report", (r) => r.textContent);
    check(`${name}: report`, report === expected.report.toString("latin1"), JSON.stringify(report));
    const listing = await downloaded(page);
    check(`${name}: downloaded listing`, listing !== null && listing.bytes.equals(expected.listing));
    check(`${name}: the download's name`, listing?.name === name.replace(/\.class$/, ".lst"));
  }
  console.log(`${cases.length} golden inputs listed in the page`);

  // 2. A line's bytes, and a byte's line, on the sample.
  await page.click("#sample");
  await page.waitForFunction(() => document.body.dataset.state === "done" &&
    document.querySelector("#status").textContent.startsWith("Hello.class:"));
  const poolLine = await page.$$eval("#listing .line", (lines) =>
    lines.findIndex((l) => l.textContent.startsWith("000a : ")));
  check("the sample's first pool entry is in view", poolLine >= 0);
  await page.click(`#listing .line[data-line="${await page.$$eval("#listing .line",
    (lines, i) => lines[i].dataset.line, poolLine)}"]`);
  const held = await page.$$eval("#hex .byte.held", (bytes) => bytes.map((b) => Number(b.dataset.offset)));
  check("a line highlights its item's bytes", held.join() === "10,11,12,13,14", held.join());
  await page.click('#hex .byte[data-offset="2"]');
  const selected = await page.$eval("#listing .line.selected", (l) => l.textContent);
  check("a byte selects the line of its item", selected.startsWith("0000 : cafebabe"), selected);

  // 3. A 2 MB class file: the page answers while the program runs; the last line can be reached.
  const big = path.join(work, "Big.class");
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "2", big]);
  const expectedBig = native(big);
  const upload = listInPage(page, big);
  await page.waitForFunction(() => document.body.dataset.state === "running");
  let slowest = 0;
  let answered = 0;
  while (await page.evaluate(() => document.body.dataset.state) !== "done") {
    const t = performance.now();
    const state = await page.evaluate(() => document.body.dataset.state);
    slowest = Math.max(slowest, performance.now() - t);
    if (state === "running") answered++;
    await new Promise((r) => setTimeout(r, 20));
  }
  const bigTime = await upload;
  // A page that waited for the program would answer once, after the whole run.
  check("the page answers while the program runs", answered > 1 && slowest < bigTime / 2,
    `${answered} answers, slowest ${slowest.toFixed(0)} ms of ${bigTime.toFixed(0)} ms`);
  const lastLine = expectedBig.listing.toString("latin1").split("\n").pop();
  await page.focus("#listing");
  await page.keyboard.press("End");
  const end = await page.$eval("#listing .line.selected", (l) => l.textContent);
  check("End selects the last listing line", end === lastLine, `${end} / ${lastLine}`);
  await page.$eval("#listing", (v) => { v.scrollTop = v.scrollHeight; });
  await page.waitForFunction((text) => [...document.querySelectorAll("#listing .line")]
    .some((l) => l.textContent === text), { timeout: 5000 }, lastLine).catch(() => null);
  const shown = await page.$$eval("#listing .line", (lines) => lines.map((l) => l.textContent));
  check("scrolling to the end shows the last line", shown.includes(lastLine));
  const bigListing = await downloaded(page);
  check("the 2 MB file's listing", bigListing !== null && bigListing.bytes.equals(expectedBig.listing));
  const helloTime = await listInPage(page, path.join(here, "..", "..", "examples", "Hello.class"));
  console.log(`listed in the page: Hello.class in ${helloTime.toFixed(0)} ms, ` +
    `${(fs.statSync(big).size / 1e6).toFixed(1)} MB (${(expectedBig.listing.length / 1e6).toFixed(0)} MB ` +
    `of listing) in ${bigTime.toFixed(0)} ms`);

  // 4. Nothing left the page: every request was for the page itself or its own blob and data.
  const outside = requests.filter((u) => !/^(file|blob|data):/.test(u));
  check("no request leaves the page", outside.length === 0, outside.join(" "));
  check("no error in the page", problems.length === 0, problems.join(" | "));
  await page.close();

  // 5. The same page from a static server on this machine.
  const html = fs.readFileSync(pagePath);
  const server = http.createServer((req, res) => {
    res.writeHead(req.url === "/" ? 200 : 404, { "content-type": "text/html" });
    res.end(req.url === "/" ? html : "");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const served = await browser.newPage();
  const servedRequests = [];
  served.on("request", (request) => servedRequests.push(request.url()));
  const origin = `http://127.0.0.1:${server.address().port}/`;
  await served.goto(origin);
  await served.click("#sample");
  await served.waitForFunction(() => document.body.dataset.state === "done" &&
    document.querySelector("#status").textContent.startsWith("Hello.class:"));
  const servedReport = await served.$eval("#report", (r) => r.textContent);
  check("the page from a static server lists the sample", servedReport === "\nno errors\n");
  const others = servedRequests.filter((u) => u !== origin && !/^(blob|data):/.test(u));
  check("the served page asks for nothing but itself", others.length === 0, others.join(" "));
  server.close();
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (reclicks) console.log(`download clicks repeated after Chromium dropped them: ${reclicks}`);
console.log(`${passed} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
