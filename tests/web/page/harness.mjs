// What the page's browser cases and its benchmark share: the browser, the command-line program's
// listings, the fixtures, and the ways a file is listed, compared or watched in the page.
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
