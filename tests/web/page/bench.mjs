// The page's benchmark: each time and memory figure of the page as a ratio to a reference measured
// in the same run (the command-line program on the same file, the page listing other files, one
// painted frame, a listing's size), the median of the rounds with its range.
//
// Usage: node bench.mjs PAGE PROGRAM [WORD...]   Chromium, or Firefox with BROWSER=firefox;
// ROUNDS=n rounds (3 unless given).
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { makeFixtures } from "./fixtures.mjs";
import { browserName, compareInPage, generated, hello, launch, listInPage, paintedWhile, peakAbove,
  rendererPeaks } from "./harness.mjs";

const [pagePath, ...program] = process.argv.slice(2);
if (!pagePath || program.length === 0) {
  console.error("usage: node bench.mjs PAGE PROGRAM [WORD...]");
  process.exit(2);
}
const rounds = Number(process.env.ROUNDS || 3);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "klasdump-bench-"));

// Each figure's rounds: [value, reference] pairs, with what the reference is.
const figures = new Map();
function figure(name, value, reference, against, unit = "ms") {
  if (!figures.has(name)) figures.set(name, { pairs: [], against, unit });
  figures.get(name).pairs.push([value, reference]);
}

const median = (list) => [...list].sort((a, b) => a - b)[list.length >> 1];
const shown = (n) => (n >= 100 ? n.toFixed(0) : n.toPrecision(2));

function print() {
  console.log(`The page in ${browserName}, ${rounds} rounds: each figure the median ratio to its reference ` +
    "of the same round, with its range; then the medians themselves.");
  for (const [name, { pairs, against, unit }] of figures) {
    const ratios = pairs.map(([v, r]) => v / r);
    console.log(`  ${name}: ${shown(median(ratios))} times ${against} ` +
      `(${shown(Math.min(...ratios))}-${shown(Math.max(...ratios))}; ` +
      `${shown(median(pairs.map(([v]) => v)))} of ${shown(median(pairs.map(([, r]) => r)))} ${unit})`);
  }
}

// The median time between two frames the idle page paints, in ms.
const frameTime = (page) => page.evaluate(() => new Promise((done) => {
  const times = [];
  const frame = (now) => {
    times.push(now);
    if (times.length <= 60) return requestAnimationFrame(frame);
    const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    return done(gaps[gaps.length >> 1]);
  };
  requestAnimationFrame(frame);
}));

// Lists a file, counting inside the page the frames painted while its run is under way; the
// time to its painted end, the frames, the longest time between two and the run's own time.
async function watchedRun(page, file) {
  await page.evaluate(() => {
    const watch = window.watch = { frames: 0, gap: 0, began: null, last: null, time: null };
    const frame = (now) => {
      if (document.body.dataset.state === "running") {
        if (watch.began === null) watch.began = watch.last = now;
        watch.frames++;
        watch.gap = Math.max(watch.gap, now - watch.last);
        watch.last = now;
      } else if (watch.began !== null) {
        watch.gap = Math.max(watch.gap, now - watch.last);
        watch.time = now - watch.began;
        return;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const painted = await listInPage(page, file);
  await page.waitForFunction(() => window.watch.time !== null);
  return { painted, ...await page.evaluate(() => window.watch) };
}

// Lists a file, noting inside the page when the listing's first lines are painted; the times from
// the choice to that frame and to the run's end painted.
async function firstScreen(page, file) {
  await page.evaluate(() => {
    const pane = document.querySelector("#listing .pane");
    window.firstScreen = null;
    // The choice empties the listing first; the next lines in it are the new file's.
    let emptied = false;
    const seen = new MutationObserver(() => {
      if (!pane.querySelector(".line")) emptied = true;
      if (!emptied || !pane.querySelector(".line")) return;
      seen.disconnect();
      requestAnimationFrame(() => setTimeout(() => {
        window.firstScreen = performance.now() - Number(document.body.dataset.chosen);
      }));
    });
    seen.observe(pane, { childList: true });
  });
  const painted = await listInPage(page, file);
  await page.waitForFunction(() => window.firstScreen !== null);
  return { first: await page.evaluate(() => window.firstScreen), painted };
}

// Types the query into a search box; the time until the next frame painted after it.
const typed = (page, box, query) => page.evaluate((b, q) => new Promise((done) => {
  const input = document.querySelector(b);
  const began = performance.now();
  input.value = q;
  input.dispatchEvent(new Event("input"));
  requestAnimationFrame(() => setTimeout(() => done(performance.now() - began)));
}), box, query);

// The listing of a class: the page against the program, and the page's frames while it runs.
async function listings(page, files, frame) {
  const helloPage = await listInPage(page, hello);
  figure("Hello.class listed in the page", helloPage, native(hello).ms, "the program's run");
  const big = await firstScreen(page, files.big);
  const bigNative = native(files.big).ms;
  figure("a 2 MB class's first screen painted", big.first, bigNative, "the program's run");
  figure("a 2 MB class listed in the page", big.painted, bigNative, "the program's run");
  const huge = await watchedRun(page, files.huge);
  figure("a 30 MB class listed in the page", huge.painted, native(files.huge).ms, "the program's run");
  figure("frames painted while the 30 MB class lists", huge.frames, huge.time / frame, "the frames its time holds",
    "frames");
  figure("the longest wait between two frames while it lists", huge.gap, frame, "a frame");
  // Search keystrokes on the 2 MB class, each until the next frame painted after it.
  await listInPage(page, files.big);
  const keys = [];
  for (const query of ["i", "in", "inv", "invo", "invok"]) keys.push(await typed(page, "#search", query));
  figure("the slowest search keystroke on the 2 MB class, to its frame", Math.max(...keys), frame, "a frame");
  await typed(page, "#search", "");
  // The search of a listing past 512 MiB: its first matches, its whole count, its frames.
  await listInPage(page, files.huge);
  const first = await page.evaluate(() => new Promise((done) => {
    const input = document.querySelector("#search");
    const began = performance.now();
    input.value = "nop";
    input.dispatchEvent(new Event("input"));
    const poll = () => {
      if (/^\d/.test(document.querySelector("#search-count").textContent)) done(performance.now() - began);
      else setTimeout(poll, 5);
    };
    poll();
  }));
  const counted = await paintedWhile(page, "counting");
  figure("the first matches in the 30 MB class's listing", first, first + counted.time, "its whole count");
  figure("the longest wait between two frames while it counts", counted.gap, frame, "a frame");
  await typed(page, "#search", "");
}

// The renderer's peak above its start while a class lists, against the listing's size.
async function memory(page, files) {
  for (const [name, file] of [["2 MB", files.big], ["25 MB", files.memory]]) {
    const size = native(file).listing.length;
    const before = rendererPeaks(true);
    await listInPage(page, file);
    figure(`the renderer's peak while a ${name} class lists`, peakAbove(before) / 2 ** 20, size / 2 ** 20,
      "the listing's size", "MiB");
  }
}

// Archives: opening, filtering and refusing, against listing the sample in the same round.
async function archives(page, archive, frame, helloPage) {
  await listInPage(page, archive("stored.jar"), "archive");
  const opened = await listInPage(page, archive("wrapped.zip"), "archive");
  figure("100,000 entries opened", opened, helloPage, "Hello.class listed in the page");
  figure("a filter key over 100,000 entries, to its frame", await typed(page, "#entry-filter", "C9999"), frame, "a frame");
  for (const [file, entry, what] of [["bomb.zip", "Bomb.class", "a deflate bomb refused"],
    ["claim.zip", "Claim.class", "an entry of 4 GiB by its directory refused"]]) {
    await listInPage(page, archive(file), "archive");
    const outcome = await paintedWhile(page, "running", `#entries [data-name="${entry}"]`);
    figure(what, outcome.time, helloPage, "Hello.class listed in the page");
    if (file === "bomb.zip") figure("the longest wait between two frames while the bomb inflates", outcome.gap, frame, "a frame");
  }
  // A 300 MiB entry chosen: inflated and checked apart from the page, against unzip -p of it.
  let started = performance.now();
  execFileSync("unzip", ["-p", large, "data/large.bin"], { stdio: ["ignore", "ignore", "inherit"] });
  const unzipped = performance.now() - started;
  await listInPage(page, large, "archive");
  started = performance.now();
  const outcome = await paintedWhile(page, "running", '#entries [data-name="data/large.bin"]');
  figure("the longest wait between two frames while a 300 MiB entry inflates", outcome.gap, unzipped,
    "unzip -p of the same entry");
  figure("the 300 MiB entry inflated and checked", performance.now() - started, unzipped, "unzip -p of the same entry");
}

// An archive of one 300 MiB entry that deflates some twentyfold, made once for every round.
function largeArchive() {
  const file = path.join(work, "large.zip");
  execFileSync("python3", ["-c", "import sys, zipfile\n" +
    "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z, z.open('data/large.bin', 'w') as f:\n" +
    "    for k in range(300):\n" +
    "        f.write(b''.join(b'entry %08d of a large file\\n' % (k * 40000 + i) for i in range(37450))[:1 << 20])", file]);
  return file;
}

// Comparisons: two jars by entry and two 2 MB classes, against listing both; a method selected.
async function comparisons(page, archive, files, frame) {
  const bothJars = await listInPage(page, archive("many-new.jar"), "archive") +
    await listInPage(page, archive("many-old.jar"), "archive");
  figure("two jars of 10,000 entries compared by entry", await compareInPage(page, archive("many-new.jar"), "archives"),
    bothJars, "opening both");
  const bothClasses = await listInPage(page, files.seeds[1]) + await listInPage(page, files.seeds[0]);
  figure("two 2 MB classes compared", await compareInPage(page, files.seeds[1]), bothClasses, "listing both");
  const select = await page.evaluate(() => new Promise((done) => {
    const rows = [...document.querySelectorAll("#compare-tree [role=treeitem][data-change=changed]")];
    const began = performance.now();
    rows[rows.length - 1].click();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - began)));
  }));
  figure("a changed method of theirs selected, to its frame", select, frame, "a frame");
  await page.click("#end-compare");
}

// The archive's index: 10,000 classes against the program listing them one by one (a hundredth
// of them, times a hundred), a query, and java.base's time and memory where this JDK has it.
async function index(page, archive, frame) {
  let started = performance.now();
  for (let k = 0; k < 100; k++) native(hello);
  const perClass = (performance.now() - started) / 100;
  await listInPage(page, archive("many-old.jar"), "archive");
  const built = await paintedWhile(page, "indexing", "#index-archive");
  figure("10,000 classes indexed", built.time, perClass * 10000, "the program listing them one by one");
  figure("the longest wait between two frames while they are indexed", built.gap, frame, "a frame");
  figure("a query over them, to its frame", await typed(page, "#archive-search", "uses:java/io/PrintStream.println"),
    frame, "a frame");
  const base = archive("java.base.jar");
  if (!fs.existsSync(base)) return;
  await listInPage(page, base, "archive");
  const before = rendererPeaks(true);
  const indexed = await paintedWhile(page, "indexing", "#index-archive");
  const peak = peakAbove(before) / 1e6;
  const said = await page.$eval("#index-note", (e) => e.textContent);
  const classes = Number(said.split(" ")[0]);
  figure("java.base indexed", indexed.time, perClass * classes, "the program listing as many classes one by one");
  figure("the renderer's peak while java.base is indexed", peak, fs.statSync(base).size / 1e6, "the jar's size", "MB");
  const held = Number(/about (\d+\.\d) MB held/.exec(said)?.[1]);
  if (held) figure("the same peak", peak, held, "what the page says the index holds", "MB");
}

const fixtures = makeFixtures(work, program);
const { native } = fixtures;
const archive = fixtures.archive;
const files = { big: fixtures.big, huge: fixtures.huge, memory: generated(work, "Memory25.class", 25),
  seeds: [1, 2].map((seed) => generated(work, `Seed${seed}.class`, 2, 60000, seed)) };
const large = largeArchive();
const browser = await launch();
try {
  for (let round = 0; round < rounds; round++) {
    // A fresh page each round, so that no round inherits another's memory.
    const page = await browser.newPage();
    await page.setViewport({ width: 1400, height: 900 });
    await page.goto(pathToFileURL(path.resolve(pagePath)).href);
    const frame = await frameTime(page);
    const helloPage = await listInPage(page, hello);
    await listings(page, files, frame);
    await memory(page, files);
    await archives(page, archive, frame, helloPage);
    await comparisons(page, archive, files, frame);
    await index(page, archive, frame);
    await page.close();
  }
  print();
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
