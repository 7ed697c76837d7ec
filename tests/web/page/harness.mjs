// What the page's browser cases and its benchmark share: the browser, the command-line program's
// listings, the ways a file is listed, compared or watched in the page, clicks and scrolls that
// wait for the view to draw, and the verdicts.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

export const here = path.dirname(fileURLToPath(import.meta.url));
export const top = path.join(here, "..", "..", "..");  // the repository
export const hello = path.join(top, "examples", "Hello.class");
export const firefox = process.env.BROWSER === "firefox";
export const browserName = firefox ? "Firefox" : "Chromium";

// The browser's program: its variable (CHROMIUM, FIREFOX), or the first of its names on PATH.
function executable() {
  const [variable, names] = firefox ? ["FIREFOX", ["firefox-esr", "firefox"]]
    : ["CHROMIUM", ["chromium", "chromium-browser", "google-chrome"]];
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error(`no ${names[0]} on PATH; set ${variable}`);
}

const root = process.getuid?.() === 0;
export const launch = (prefs = {}) => puppeteer.launch(firefox ? {
  browser: "firefox",
  executablePath: executable(),
  headless: true,
  // No updates, reports or studies: nothing that would reach for the network.
  extraPrefsFirefox: { "app.update.enabled": false, "datareporting.policy.dataSubmissionEnabled": false,
    "toolkit.telemetry.enabled": false, "app.normandy.enabled": false, ...prefs },
} : {
  executablePath: executable(),
  headless: true,
  // As root Chromium starts only without its sandbox; a user's run keeps it.
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", ...(root ? ["--no-sandbox"] : [])],
});

// The command-line program's listing and report for one class file, and the time of its run
// alone, as a user would time it. program: the program with the words that run it.
export function nativeRunner(program, work) {
  return (input) => {
    const listing = path.join(work, "native.lst");
    fs.rmSync(listing, { force: true });
    let report;
    const start = performance.now();
    try {
      report = execFileSync(program[0], [...program.slice(1), input, listing]);
    } catch (error) {
      report = error.stdout;  // an error report exits with status 1
    }
    const ms = performance.now() - start;
    const bytes = fs.existsSync(listing) ? fs.readFileSync(listing) : Buffer.alloc(0);
    const kept = path.join(work, "native-kept.lst");
    fs.writeFileSync(kept, bytes);
    return { listing: bytes, listingPath: kept, report, ms };
  };
}

// A class file of about size MB made by the benchmark's generator, with its other words.
export function generated(work, name, size, ...words) {
  const file = path.join(work, name);
  execFileSync("python3", [path.join(top, "bench", "make_class.py"), String(size), file, ...words.map(String)]);
  return file;
}

// The golden inputs (one class file each) and the archives the cases open, written under work.
export function goldenInputs(work) {
  const inputs = path.join(work, "inputs");
  execFileSync("python3", [path.join(top, "tests", "golden.py"), "--inputs", inputs,
    ...fs.readdirSync(path.join(top, "tests", "golden")).filter((f) => f.endsWith(".txt"))
      .map((f) => path.join(top, "tests", "golden", f))]);
  return inputs;
}

export function makeArchives(work, inputs) {
  const archives = path.join(work, "archives");
  execFileSync("python3", [path.join(top, "tests", "web", "archives.py"), archives, hello,
    path.join(inputs, "pool_tag_13.class")]);
  return (name) => path.join(archives, name);
}

// Opens a file with the chooser and waits for its run to end (the body's state, with the status
// naming the file); the time in the page from the choice to the next frame painted after it, in ms.
export async function listInPage(page, file, state = "done") {
  const name = path.basename(file);
  // The state is marked as the test's own first, so that a file listed or open already (the same
  // file again) can't end the wait before its new run has. The page itself notes when the run's
  // end is painted, so that the time holds none of the test's own round trips.
  await page.evaluate((n, s) => {
    const body = document.body;
    body.dataset.state = "choosing";
    delete body.dataset.painted;
    document.querySelector("#file").addEventListener("change", () => {
      body.dataset.chosen = performance.now();
    }, { once: true, capture: true });
    const ended = new MutationObserver(() => {
      if (body.dataset.state !== s || !document.querySelector("#status").textContent.startsWith(n)) return;
      ended.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        body.dataset.painted = performance.now() - Number(body.dataset.chosen);
      }));
    });
    ended.observe(body, { attributes: true, attributeFilter: ["data-state"] });
    ended.observe(document.querySelector("#status"), { childList: true, characterData: true, subtree: true });
  }, name, state);
  await (await page.$("input#file")).uploadFile(file);
  await page.waitForFunction((n, s) => document.body.dataset.state === s &&
    document.querySelector("#status").textContent.startsWith(n), { timeout: 120000 }, name, state);
  await page.waitForFunction(() => document.body.dataset.painted !== undefined, { timeout: 120000 });
  return page.evaluate(() => Number(document.body.dataset.painted));
}

// How long the page stays busy ("counting": the search's count still growing; "indexing": the
// archive's index under way; "running": a job under way), after a click on click where given,
// with the frames painted meanwhile, the longest time between two, and the status it ends with.
export const paintedWhile = (page, busy, click = null) => page.evaluate((busy, click) => new Promise((done) => {
  const still = () => (busy === "counting" ? document.querySelector("#search-count").textContent.includes("…")
    : busy === "indexing" ? !/ classes (indexed|cancelled)/.test(document.querySelector("#index-note").textContent)
      : document.body.dataset.state === "running");
  const began = performance.now();
  let last = began;
  let gap = 0;
  let frames = 0;
  const frame = (now) => {
    frames++;
    gap = Math.max(gap, now - last);
    last = now;
    if (still()) requestAnimationFrame(frame);
    else done({ time: performance.now() - began, frames, gap, status: document.querySelector("#status").textContent });
  };
  if (click) document.querySelector(click).click();
  requestAnimationFrame(frame);
}), busy, click);

// Compares the file listed with another through the compare chooser, and waits for both sides to
// be shown; the time from the choice to the next frame painted after it, in ms.
export async function compareInPage(page, file, mode = "classes") {
  await page.evaluate(() => {
    const body = document.body;
    delete body.dataset.painted;
    body.dataset.compare = "choosing";
    document.querySelector("#compare-file").addEventListener("change", () => {
      body.dataset.chosen = performance.now();
    }, { once: true, capture: true });
  });
  await (await page.$("input#compare-file")).uploadFile(file);
  await page.waitForFunction((m) => {
    const body = document.body;
    if (m === "classes") return body.dataset.compare === "classes";
    if (m === "archives") return body.dataset.mode === "compare" && body.dataset.state === "archive";
    return body.dataset.state === "failed";
  }, { timeout: 120000 }, mode);
  return page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(() =>
    r(performance.now() - Number(document.body.dataset.chosen))))));
}

// Resident memory of each renderer process, in bytes (Linux), by process id: its peak since the
// last reset, which reset first clears to what it holds now.
export function rendererPeaks(reset) {
  const peaks = new Map();
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, "latin1");
      // Chromium's renderers; Firefox's content processes of web pages, which run the worker too.
      const renderer = command.includes("--type=renderer") || (command.includes("-contentproc") && /\btab\b/.test(command));
      if (!renderer) continue;
      if (reset) fs.writeFileSync(`/proc/${pid}/clear_refs`, "5");
      const status = fs.readFileSync(`/proc/${pid}/status`, "latin1");
      peaks.set(pid, Number(/VmHWM:\s+(\d+)/.exec(status)[1]) * 1024);
    } catch {
      // a process that ended, or one not ours to read
    }
  }
  return peaks;
}

// The most any renderer's peak rose above what it held at before (rendererPeaks(true)); a
// renderer started since counts whole.
export function peakAbove(before) {
  let most = 0;
  for (const [pid, peak] of rendererPeaks(false)) most = Math.max(most, peak - (before.get(pid) ?? 0));
  return most;
}

// The verdicts of one run of the cases: each check counted, each failure printed.
export const tally = { passed: 0, failures: 0 };
export function check(what, ok, detail = "") {
  if (ok) {
    tally.passed++;
  } else {
    tally.failures++;
    console.log(`FAIL ${what}${detail ? `: ${detail}` : ""}`);
  }
}

// A rule that a case can't follow in this browser, printed once.
const skipped = new Set();
export function skip(what, why) {
  if (!skipped.has(what)) console.log(`SKIP ${what} in ${browserName}: ${why}`);
  skipped.add(what);
}

// Where Chromium saves the page's downloads, its session that tells of them, and the clicks made
// again after it dropped one; set by the entry.
export const downloads = { dir: null, session: null, reclicks: 0 };

// Clicks the download link; the file as Chromium saved it, once it is complete, and its name.
// Headless Chromium now and then drops a download whose click the page did get (the link's click
// event fires, no download begins): such a click is repeated, as a user would, and counted.
export async function downloaded(page) {
  const session = downloads.session;
  if (firefox) {
    skip("the download itself", "WebDriver BiDi in puppeteer reports no downloads; the listing is " +
      "compared as the page makes it for the download, and the name as the link gives it");
    // The file the link's click makes, taken as it is handed to the browser; the download itself
    // is not made.
    return page.evaluate(async () => {
      const make = URL.createObjectURL;
      let made = null;
      URL.createObjectURL = (blob) => {
        made = blob;
        return make.call(URL, blob);
      };
      const link = document.querySelector("a#download");
      link.addEventListener("click", (event) => event.preventDefault(), { once: true });
      link.click();
      URL.createObjectURL = make;
      if (!made) return null;
      const bytes = new Uint8Array(await made.arrayBuffer());
      let text = "";
      for (let i = 0; i < bytes.length; i += 4096) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
      return { name: link.download, text: btoa(text) };
    }).then((got) => got && { name: got.name, bytes: Buffer.from(got.text, "base64") });
  }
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
      const file = path.join(downloads.dir, event.guid);
      resolve(event.state === "completed" ? { name, bytes: fs.readFileSync(file) } : null);
    };
    session.on("Browser.downloadWillBegin", willBegin);
    session.on("Browser.downloadProgress", progress);
    const timer = setTimeout(() => resolve(null), 60000);
  });
  for (let click = 0; click < 3; click++) {
    if (click > 0) downloads.reclicks++;
    await page.click("a#download");  // a user's click: Chromium holds back downloads without one
    const wait = new Promise((resolve) => setTimeout(() => resolve(false), 3000));
    if (await Promise.race([start, wait])) break;
  }
  return done;
}

// The offsets of the bytes lit for the selected item.
export const heldBytes = (page) => page.$$eval("#hex .byte.held", (b) => b.map((e) => Number(e.dataset.offset)));
// The selected line's listing text, without the names shown beside it.
export const selectedText = (page) => page.$eval("#listing .line.selected", (l) => [...l.childNodes]
  .filter((n) => !n.classList?.contains("names")).map((n) => n.textContent).join("")).catch(() => null);
export const range = (from, to) => Array.from({ length: to - from }, (_, i) => from + i).join();

// The text of each drawn row of a view's selector, its blanks squeezed.
export const texts = (page, selector) => page.$$eval(selector, (rows) => rows.map((r) => r.textContent.replace(/^[▸▾]/, "")
  .replace(/\s+/g, " ").trim()));

// Opens the outline's node (one with children) whose label starts so, by its twisty; the labels of
// the rows drawn then, which show its children.
export async function openOutline(page, start) {
  const line = await page.$$eval("#outline .node[aria-expanded]", (nodes, text) => {
    const node = nodes.find((n) => n.textContent.replace(/^[▸▾]/, "").trim().startsWith(text));
    return node ? node.dataset.line : null;
  }, start);
  if (line === null) throw new Error(`no outline node starts with ${start}`);
  const expanded = await page.$eval(`#outline .node[data-line="${line}"]`, (n) => n.getAttribute("aria-expanded"));
  if (expanded === "false") await page.click(`#outline .node[data-line="${line}"] .toggle`);
  return texts(page, "#outline .node");
}

// Selects the line that starts so and follows the first link of its item; the text of the line
// selected then.
export async function follow(page, start) {
  await clickLine(page, start);
  await page.click("#listing :is(.line.selected, .line.item) .ref");
  return selectedText(page);
}

// Clicks the drawn listing line whose text starts so, scrolled a third down the view first, so
// that the click needs no scroll of its own. Each scroll waits for the view's scroll event, on
// which the view draws its rows, so that the row clicked is the row drawn there; a click that
// selects another line is a fault.
export async function clickLine(page, start) {
  const found = await page.evaluate(async (text) => {
    const view = document.querySelector("#listing");
    const scrolled = (top) => new Promise((done) => {
      const before = view.scrollTop;
      view.scrollTop = top;
      if (view.scrollTop === before) done();
      else view.addEventListener("scroll", done, { once: true });
    });
    for (let top = 0; top <= view.scrollHeight; top += view.clientHeight / 2) {
      await scrolled(top);
      const hit = [...view.querySelectorAll(".line")].find((l) => l.textContent.startsWith(text));
      if (!hit) continue;
      const line = Number(hit.dataset.line);
      if (view.scrollHeight < 8000000) {
        const row = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--row"));
        await scrolled(Math.max(line * row - view.clientHeight / 3, 0));
      }
      return line;
    }
    return null;
  }, start);
  if (found === null) throw new Error(`no line starts with ${start}`);
  // On the offset, which no link covers.
  const box = await (await page.$(`#listing .line[data-line="${found}"]`)).boundingBox();
  await page.mouse.click(box.x + 12, box.y + box.height / 2);
  const selected = await page.$eval("#listing .line.selected", (l) => Number(l.dataset.line)).catch(() => -1);
  if (selected !== found) throw new Error(`the click on line ${found} selected ${selected}`);
}

// Scrolls a view to top (in pixels, or "end") and waits for its scroll event, on which the view
// draws the rows there; at once where it stands there already.
export const scrollView = (page, view, top) => page.evaluate((v, t) => new Promise((done) => {
  const element = document.querySelector(v);
  const before = element.scrollTop;
  element.scrollTop = t === "end" ? element.scrollHeight : t;
  if (element.scrollTop === before) done();
  else element.addEventListener("scroll", done, { once: true });
}), view, top);

// Clicks the row of a virtual view (the listing, a tree) that the selector finds, brought into
// sight first: a scroll of the view draws its rows anew, so the click waits for the scroll event
// and clicks where the row is drawn then.
export async function clickRow(page, view, row) {
  const box = await page.evaluate(async (v, r) => {
    const element = document.querySelector(v);
    const before = element.scrollTop;
    element.querySelector(r).scrollIntoView({ block: "center" });
    if (element.scrollTop !== before) await new Promise((done) => element.addEventListener("scroll", done, { once: true }));
    const drawn = element.querySelector(r).getBoundingClientRect();
    return { x: drawn.x + Math.min(drawn.width / 2, 40), y: drawn.y + drawn.height / 2 };
  }, view, row);
  await page.mouse.click(box.x, box.y);
}

// Clicks the byte at offset in the bytes view, scrolled to its row first.
export async function clickByte(page, offset) {
  await page.evaluate(async (at) => {
    const view = document.querySelector("#hex");
    const perRow = view.querySelector(".row")?.querySelectorAll(".byte").length || 16;
    view.scrollTop = Math.floor(at / perRow) * parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--row"));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));  // drawn
  }, offset);
  await page.click(`#hex .byte[data-offset="${offset}"]`);
}

export async function keys(page, view, ...names) {
  await page.focus(view);
  for (const name of names) await page.keyboard.press(name);
}

// The rows of one side of a comparison: [class, line (or null), text].
export const sideRows = (page, side) => page.$$eval(`#${side} .line`, (rows) => rows.map((r) =>
  [r.className.replace("line", "").trim(), r.dataset.line ?? null, r.textContent]));

// The text a download link's click makes, taken as it is handed to the browser (not saved).
export const linkText = (page, selector) => page.evaluate(async (sel) => {
  const make = URL.createObjectURL;
  let made = null;
  URL.createObjectURL = (blob) => {
    made = blob;
    return make.call(URL, blob);
  };
  const link = document.querySelector(sel);
  link.addEventListener("click", (event) => event.preventDefault(), { once: true });
  link.click();
  URL.createObjectURL = make;
  return made ? { name: link.download, text: await made.text() } : null;
}, selector);

// Drops files on the page as a user would drag them from elsewhere.
export const dropFiles = (page, files) => page.evaluate((given) => {
  const transfer = new DataTransfer();
  for (const [name, base64] of given) {
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
  }
  document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
}, files.map((f) => [path.basename(f), fs.readFileSync(f).toString("base64")]));

export const rowsWithin = (page, selector) => page.$$eval(selector, (rows) => rows.map((r) => [r.dataset.change, r.textContent]));

// Whether the view's last drawn row lies wholly inside it once scrolled to the bottom.
export const bottomRowShown = (page, view, row) => page.evaluate(async (v, r) => {
  const element = document.querySelector(v);
  element.scrollTop = element.scrollHeight;
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const rows = element.querySelectorAll(r);
  const last = rows[rows.length - 1].getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const inner = box.top + element.clientTop + element.clientHeight;
  return [last.bottom <= inner + 0.5 && last.top >= box.top, `${last.bottom} / ${inner}`];
}, view, row);
