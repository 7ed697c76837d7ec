// Tests of the page in the system's browsers, headless: Chromium, or Firefox with BROWSER=firefox.
// Every golden input listed as the command-line program lists it, one table of page cases (the
// bytes and lines selected from each other, the outline, search and go-to, errors pinned, archives,
// copy, keys), accessibility by axe-core in every state and both colour schemes, the page painting
// while a class lists, and not one request that leaves the page. Behaviour only: the page's times
// and memory are figures of its benchmark (page/bench.mjs, make bench-page).
//
// Usage: node page_test.mjs PAGE PROGRAM [WORD...]   PROGRAM: the command-line program (with the
// words that run it, such as node), whose listing and report the page must give byte for byte.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { compareInPage, firefox, launch, listInPage, nativeRunner, paintedWhile } from "./page/harness.mjs";
import { linkCases } from "./page_links.mjs";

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

// A rule that a case can't follow in this browser, printed once.
const skipped = new Set();
function skip(what, why) {
  if (!skipped.has(what)) console.log(`SKIP ${what} in ${firefox ? "Firefox" : "Chromium"}: ${why}`);
  skipped.add(what);
}

// The command-line program's listing and report for one class file.
const native = nativeRunner(program, work);

// Clicks the download link; the file as Chromium saved it, once it is complete, and its name.
// Headless Chromium now and then drops a download whose click the page did get (the link's click
// event fires, no download begins): such a click is repeated, as a user would, and counted.
let session = null;
let reclicks = 0;
async function downloaded(page) {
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

// The offsets of the bytes lit for the selected item.
const heldBytes = (page) => page.$$eval("#hex .byte.held", (b) => b.map((e) => Number(e.dataset.offset)));
// The selected line's listing text, without the names shown beside it.
const selectedText = (page) => page.$eval("#listing .line.selected", (l) => [...l.childNodes]
  .filter((n) => !n.classList?.contains("names")).map((n) => n.textContent).join("")).catch(() => null);
const range = (from, to) => Array.from({ length: to - from }, (_, i) => from + i).join();

// The text of each drawn row of a view's selector, its blanks squeezed.
const texts = (page, selector) => page.$$eval(selector, (rows) => rows.map((r) => r.textContent.replace(/^[▸▾]/, "")
  .replace(/\s+/g, " ").trim()));

// Opens the outline's node (one with children) whose label starts so, by its twisty; the labels of
// the rows drawn then, which show its children.
async function openOutline(page, start) {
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
async function follow(page, start) {
  await clickLine(page, start);
  await page.click("#listing :is(.line.selected, .line.item) .ref");
  return selectedText(page);
}

// The listing line of the native listing of file that starts so, and those after it.
const nativeLines = (file) => native(file).listing.toString("latin1").split("\n");

// Clicks the drawn listing line whose text starts so, scrolled a third down the view first, so
// that the click needs no scroll of its own. A click that the browser still lets land on another
// row (a late scroll can draw the rows anew under it) is made again.
async function clickLine(page, start) {
  const line = await page.evaluate(async (text) => {
    const view = document.querySelector("#listing");
    const drawn = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    for (let top = 0; top <= view.scrollHeight; top += view.clientHeight / 2) {
      view.scrollTop = top;
      await drawn();
      const hit = [...view.querySelectorAll(".line")].find((l) => l.textContent.startsWith(text));
      if (!hit) continue;
      const line = Number(hit.dataset.line);
      if (view.scrollHeight < 8000000) {
        const row = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--row"));
        view.scrollTop = Math.max(line * row - view.clientHeight / 3, 0);
        await drawn();
      }
      return line;
    }
    return null;
  }, start);
  if (line === null) throw new Error(`no line starts with ${start}`);
  for (let attempt = 1; ; attempt++) {
    try {
      // On the offset, which no link covers.
      const box = await (await page.$(`#listing .line[data-line="${line}"]`)).boundingBox();
      await page.mouse.click(box.x + 12, box.y + box.height / 2);
      const selected = await page.$eval("#listing .line.selected", (l) => Number(l.dataset.line)).catch(() => -1);
      if (selected === line) return;
    } catch (error) {
      if (attempt === 3) throw error;
    }
    if (attempt === 3) throw new Error(`the click on line ${line} selected another`);
  }
}

// Clicks the byte at offset in the bytes view, scrolled to its row first.
async function clickByte(page, offset) {
  await page.evaluate(async (at) => {
    const view = document.querySelector("#hex");
    const perRow = view.querySelector(".row")?.querySelectorAll(".byte").length || 16;
    view.scrollTop = Math.floor(at / perRow) * parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--row"));
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));  // drawn
  }, offset);
  await page.click(`#hex .byte[data-offset="${offset}"]`);
}

async function keys(page, view, ...names) {
  await page.focus(view);
  for (const name of names) await page.keyboard.press(name);
}

// The rows of one side of a comparison: [class, line (or null), text].
const sideRows = (page, side) => page.$$eval(`#${side} .line`, (rows) => rows.map((r) =>
  [r.className.replace("line", "").trim(), r.dataset.line ?? null, r.textContent]));

// The text a download link's click makes, taken as it is handed to the browser (not saved).
const linkText = (page, selector) => page.evaluate(async (sel) => {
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
const dropFiles = (page, files) => page.evaluate((given) => {
  const transfer = new DataTransfer();
  for (const [name, base64] of given) {
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
  }
  document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
}, files.map((f) => [path.basename(f), fs.readFileSync(f).toString("base64")]));

const rowsWithin = (page, selector) => page.$$eval(selector, (rows) => rows.map((r) => [r.dataset.change, r.textContent]));

// Whether the view's last drawn row lies wholly inside it once scrolled to the bottom.
const bottomRowShown = (page, view, row) => page.evaluate(async (v, r) => {
  const element = document.querySelector(v);
  element.scrollTop = element.scrollHeight;
  await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  const rows = element.querySelectorAll(r);
  const last = rows[rows.length - 1].getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const inner = box.top + element.clientTop + element.clientHeight;
  return [last.bottom <= inner + 0.5 && last.top >= box.top, `${last.bottom} / ${inner}`];
}, view, row);

function pageCases({ hello, input, named, big, trailing, archives, newer, java, noMagic, newer16, cut, huge, c1, used }) {
  const archive = (name) => path.join(archives, name);
  return [
    { name: "download name of HELLO.CLASS", file: named("HELLO.CLASS", hello),
      check: async (page) => {
        const n = await page.$eval("a#download", (a) => a.download);
        return [n === "HELLO.lst", n];
      } },
    { name: "download name of x.classes.class", file: named("x.classes.class", hello),
      check: async (page) => {
        const n = await page.$eval("a#download", (a) => a.download);
        return [n === "x.classes.lst", n];
      } },
    { name: "a long download name is cut, keeping .lst", file: named(`${"n".repeat(240)}.class`, hello),
      check: async (page) => {
        const n = await page.$eval("a#download", (a) => a.download);
        return [n.length === 200 && n.endsWith("n.lst"), `${n.length} characters`];
      } },
    { name: "a byte at an item's first offset", file: input("pool_every_tag"),
      check: async (page) => {
        await clickByte(page, 10);
        const text = await selectedText(page);
        return [text?.startsWith("000a : "), text];
      } },
    { name: "a byte past the last item selects nothing", file: trailing,
      check: async (page) => {
        await clickLine(page, "0000 : ");
        await clickByte(page, fs.statSync(trailing).size - 4);
        const text = await selectedText(page);
        return [text?.startsWith("0000 : cafebabe"), text];
      } },
    { name: "an item longer than 8 bytes, from either of its lines", file: input("pool_every_tag"),
      check: async (page) => {
        await clickLine(page, "0024 : ");
        const first = (await heldBytes(page)).join();
        await clickLine(page, "       01    ");
        const second = (await heldBytes(page)).join();
        return [first === range(0x24, 0x2d) && second === first, `${first} | ${second}`];
      } },
    { name: "a zero-byte item lights no byte", file: input("attr_unknown_empty_and_negative"),
      check: async (page) => {
        await clickLine(page, "0025 :  ");
        const held = await heldBytes(page);
        await clickByte(page, 0x25);
        const text = await selectedText(page);
        return [held.length === 0 && text?.startsWith("0025 : 0002"), `${held.join()} | ${text}`];
      } },
    { name: "an item past offset 64 K", file: big,
      check: async (page) => {
        await clickByte(page, 0x10005);
        const held = await heldBytes(page);
        const text = await selectedText(page);
        return [held.includes(0x10005) && text !== null, `${text}: ${held.slice(0, 3).join()}`];
      } },
    { name: "a Utf8 line feed before text shaped like a prefix", file: input("pool_utf8_line_feed"),
      check: async (page) => {
        await clickLine(page, "0022 : ");
        const integer = (await heldBytes(page)).join();
        await clickLine(page, "fff0 : 01");
        const utf8 = (await heldBytes(page)).join();
        await clickLine(page, "002a : ");
        const flags = (await heldBytes(page)).join();
        return [integer === range(0x22, 0x27) && utf8 === range(0x0a, 0x22) &&
          flags === range(0x2a, 0x2c), `${integer} | ${utf8} | ${flags}`];
      } },
    { name: "after an error: the marked line and the last-line button", file: input("pool_tag_13"),
      check: async (page) => {
        const mark = await page.$eval("#report mark", (m) => m.textContent).catch(() => null);
        await page.click("#last-line");
        const text = await selectedText(page);
        const lines = fs.readFileSync(native(input("pool_tag_13")).listingPath, "latin1").split("\n");
        const last = lines.filter((l) => l !== "").pop();
        return [mark === "error 5 : invalid Constant Typ" && text === last, `${mark} / ${text}`];
      } },
    { name: "after a success: no mark and no last-line button", file: hello,
      check: async (page) => {
        const mark = await page.$("#report mark");
        const hidden = await page.$eval("#last-line", (b) => b.hidden);
        return [mark === null && hidden, `${mark} ${hidden}`];
      } },
    { name: "Home, End and the arrow keys in the listing", file: hello,
      check: async (page) => {
        const last = native(hello).listing.toString("latin1").split("\n").filter((l) => l).pop();
        await keys(page, "#listing", "End");
        const end = await selectedText(page);
        await keys(page, "#listing", "Home", "ArrowDown");
        const second = await selectedText(page);
        await keys(page, "#listing", "ArrowDown", "ArrowUp");
        const back = await selectedText(page);
        return [end === last && second?.startsWith("0000 : cafebabe") && back === second,
          `${end} | ${second} | ${back}`];
      } },
    { name: "the arrow keys in the bytes view", file: hello,
      check: async (page) => {
        await clickByte(page, 0);
        await keys(page, "#hex", "ArrowRight");
        const next = (await heldBytes(page)).join();
        await keys(page, "#hex", "ArrowLeft");
        const back = (await heldBytes(page)).join();
        await keys(page, "#hex", "ArrowDown");
        const down = (await heldBytes(page)).join();
        // A row down: to the item that holds byte 8 or 16, as the view shows 8 or 16 to a row.
        const perRow = await page.$eval("#hex .row", (r) => r.querySelectorAll(".byte").length);
        const below = { 8: range(8, 10), 16: range(15, 18) }[perRow];
        return [next === range(4, 6) && back === range(0, 4) && down === below,
          `${next} | ${back} | ${down} (${perRow} to a row)`];
      } },
    { name: "one wheel step on a scaled view moves a few lines, as unscaled", file: big,
      check: async (page) => {
        const first = () => page.$eval("#listing .pane", (p) => {
          const view = p.parentElement.getBoundingClientRect();
          const row = [...p.children].find((l) => l.getBoundingClientRect().bottom > view.top + 1);
          return Number(row.dataset.line);
        });
        const box = await page.$eval("#listing", (v) => { const r = v.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
        await page.mouse.move(box[0], box[1]);
        const before = await first();
        await page.mouse.wheel({ deltaY: 90 });
        await page.waitForFunction((b) => {
          const p = document.querySelector("#listing .pane");
          return Number(p.firstElementChild?.dataset.line) !== b;
        }, { timeout: 3000 }, before).catch(() => null);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const after = await first();
        return [after - before >= 4 && after - before <= 6, `${before} -> ${after}`];  // 90 px: 5 rows of 18
      } },
    { name: "the bottom rows of scrolled views", file: big,
      check: async (page) => {
        const [listingOk, listingAt] = await bottomRowShown(page, "#listing", ".line");
        const [hexOk, hexAt] = await bottomRowShown(page, "#hex", ".row");
        return [listingOk && hexOk, `${listingAt}, ${hexAt}`];
      } },
    { name: "the same file chosen twice", file: named("Again.class", hello),
      check: async (page, file) => {
        fs.copyFileSync(input("pool_every_tag"), file);
        await listInPage(page, file);
        const status = await page.$eval("#status", (s) => s.textContent);
        return [status.startsWith(`Again.class: ${fs.statSync(file).size} bytes`), status];
      } },
    { name: "the outline: a table node selects its first line, a line opens its place", file: hello,
      check: async (page) => {
        const pool = await page.$$eval("#outline .node", (nodes) =>
          nodes.filter((n) => n.textContent.includes("constant pool (47)")).map((n) => n.dataset.line));
        await page.click(`#outline .node[data-line="${pool[0]}"]`);
        const first = await page.$eval("#listing .line.selected", (l) => l.dataset.line);
        await clickLine(page, "027e : a20022");
        const place = await page.evaluate(() => {
          const node = document.querySelector("#outline .node.selected");
          return node ? [node.dataset.line, document.querySelector("#listing .line.selected").dataset.line,
            node.getAttribute("aria-level")] : null;
        });
        return [pool.length === 1 && first === pool[0] && place !== null && place[0] === place[1] &&
          Number(place[2]) >= 4, `${pool} ${first} ${place}`];
      } },
    { name: "the outline's root rows with their counts, each table selecting its first element", file: hello,
      check: async (page) => {
        const roots = () => page.$$eval('#outline .node[aria-level="1"]', (nodes) =>
          nodes.map((n) => [n.textContent.replace(/^[▸▾]/, "").replace(/\s+/g, " ").trim(), n.dataset.line]));
        const rows = await roots();
        const expected = ["header", "constant pool (47)", "access_flags: PUBLIC SYNCHRONIZED", "this_class : Hello",
          "super_class : java/lang/Object", "interf_count: 0000 (0)", "field_count : 0001 (1)", "fields (1)",
          "methods_count:0002 (2)", "methods (2)", "attrib_count= 0001", "attributes (1)"];
        // Each table's first element, by the offset its first line shows.
        const firsts = { "constant pool (47)": "000a", "fields (1)": "0227", "methods (2)": "0239",
          "attributes (1)": "02ce" };
        const landed = [];
        for (const [label, offset] of Object.entries(firsts)) {
          const line = rows.find((r) => r[0] === label)?.[1];
          await page.click(`#outline .node[data-line="${line}"]`);
          landed.push((await selectedText(page)).startsWith(`${offset} : `) ? offset : `${label}?`);
        }
        return [rows.map((r) => r[0]).join("|") === expected.join("|") &&
          landed.join() === Object.values(firsts).join(), `${rows.map((r) => r[0]).join("|")} ${landed}`];
      } },
    { name: "a table left open by an error still has its node and count", file: input("pool_tag_13"),
      check: async (page) => {
        const rows = await page.$$eval('#outline .node[aria-level="1"]', (nodes) =>
          nodes.map((n) => n.textContent.replace(/^[▸▾]/, "").replace(/\s+/g, " ").trim()));
        const pool = await page.$eval('#outline .node[aria-level="1"]:nth-child(2)', (n) => n.dataset.line);
        await page.click(`#outline .node[data-line="${pool}"]`);
        const first = await selectedText(page);
        return [rows.join("|") === "header|constant pool (3)" && first.startsWith("000a : 0300000001"),
          `${rows.join("|")} ${first}`];
      } },
    { name: "an item of 1023 bytes keeps its byte count", file: input("utf8_1020_bytes"),
      check: async (page) => {
        await clickLine(page, "000a : 0103fc");
        await keys(page, "#hex", "ArrowRight");  // past the item's last byte: the next item
        const next = await selectedText(page);
        return [next.startsWith("0409 : 0001"), next];
      } },
    { name: "the outline's keys: open a node, move into it and out, typeahead", file: hello,
      check: async (page) => {
        await page.click("#outline .node");
        await keys(page, "#outline", "Home", "ArrowDown", "ArrowRight", "ArrowDown");
        const selected = () => page.$eval("#outline .node.selected", (n) => n.textContent);
        const text = await selected();
        await keys(page, "#outline", "ArrowLeft");  // from a child to its parent
        const parent = await selected();
        await keys(page, "#outline", "ArrowRight");  // on an open node: to its first child
        const child = await selected();
        await keys(page, "#outline", "Home", "m");  // typeahead
        const typed = await selected();
        return [text.includes("[0001] Methodref") && parent.includes("constant pool") &&
          child.includes("[0001] Methodref") && typed.startsWith("methods_count"),
        `${text} | ${parent} | ${child} | ${typed}`];
      } },
    { name: "search: count, next and previous", file: hello,
      check: async (page) => {
        const expected = native(hello).listing.toString("latin1").toLowerCase().split("invoke").length - 1;
        await page.click("input#search", { clickCount: 3 });
        await page.type("input#search", "Invoke");
        const count = await page.$eval("#search-count", (c) => c.textContent);
        await page.keyboard.press("Enter");
        const one = await selectedText(page);
        await page.keyboard.press("Enter");
        const two = await selectedText(page);
        await page.keyboard.down("Shift");
        await page.keyboard.press("Enter");
        await page.keyboard.up("Shift");
        const back = await selectedText(page);
        const after = await page.$eval("#search-count", (c) => c.textContent);
        // Shift+Enter from the first match wraps to the last.
        await page.keyboard.down("Shift");
        await page.keyboard.press("Enter");
        await page.keyboard.up("Shift");
        const wrapped = await page.$eval("#search-count", (c) => c.textContent);
        return [count === `${expected} matches` && one.includes("invoke") && two.includes("invoke") &&
          two !== one && back === one && after === `1 of ${expected}` && wrapped === `${expected} of ${expected}`,
        `${count} | ${one} | ${two} | ${after} | ${wrapped}`];
      } },
    { name: "search counts as grep -o does, says 1 match, and marks every match in view", file: hello,
      check: async (page) => {
        const count = async (query) => {
          await page.$eval("input#search", (input, q) => {
            input.value = q;
            input.dispatchEvent(new Event("input"));
          }, query);
          await page.waitForFunction(() => !document.querySelector("#search-count").textContent.includes("…"));
          return page.$eval("#search-count", (c) => c.textContent);
        };
        const zeros = await count("0000");
        // Every match in the drawn lines is marked: as many marks as "0000"s, none overlapping.
        const [marks, inView] = await page.$$eval("#listing .line", (lines) => [
          lines.reduce((n, l) => n + l.querySelectorAll("mark").length, 0),
          lines.reduce((n, l) => n + l.textContent.split("0000").length - 1, 0)]);
        const one = await count("hello.java");
        const none = await count("no such text");
        return [zeros === "141 matches" && marks === inView && marks > 1 && one === "1 match" && none === "no match",
          `${zeros} | ${marks} marks of ${inView} | ${one} | ${none}`];
      } },
    // A C1 control is one byte of the listing, as grep counts it: a decoder of windows-1252 would
    // read 0x80 as "€" and find none. The listing is longer than what one call decodes at once.
    { name: "search finds U+0080 as the byte 0x80, as grep -o does", file: c1,
      check: async (page, file) => {
        await page.$eval("input#search", (input) => {
          input.value = "\u0080";
          input.dispatchEvent(new Event("input"));
        });
        await page.waitForFunction(() => !document.querySelector("#search-count").textContent.includes("…"));
        const count = await page.$eval("#search-count", (c) => c.textContent);
        const expected = native(file).listing.filter((b) => b === 0x80).length;
        await page.$eval("input#search", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        return [expected > 1000 && native(file).listing.length > 8192 && count === `${expected} matches`,
          `${count} / ${expected}`];
      } },
    { name: "the query stays for the next file, its count made anew", file: hello,
      check: async (page) => {
        await page.$eval("input#search", (input) => {
          input.value = "0000";
          input.dispatchEvent(new Event("input"));
        });
        await listInPage(page, java("Switches.class"));
        await page.waitForFunction(() => !document.querySelector("#search-count").textContent.includes("…"));
        const count = await page.$eval("#search-count", (c) => c.textContent);
        const expected = nativeLines(java("Switches.class")).join("\n").split("0000").length - 1;
        await page.$eval("input#search", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        return [count === `${expected} matches`, `${count} / ${expected}`];
      } },
    { name: "hex: finds a byte pattern in the file, across items", file: hello,
      check: async (page) => {
        await page.click("input#search", { clickCount: 3 });
        await page.type("input#search", "hex:0009bb");
        await page.keyboard.press("Enter");
        const found = await page.$$eval("#hex .byte.found", (b) => b.map((e) => Number(e.dataset.offset)));
        const said = await page.$eval("#status", (e) => e.textContent);
        const count = await page.$eval("#search-count", (c) => c.textContent);
        const text = await selectedText(page);
        await page.$eval("input#search", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        return [found.join() === range(0x282, 0x285) && said === "Bytes found at offset 0x282." && count === "1 of 1" &&
          text?.startsWith("0281 : b20009"), `${found} | ${said} | ${count} | ${text}`];
      } },
    { name: "a listing past 512 MiB is searched whole, its first matches shown while it counts", file: huge,
      check: async (page) => {
        // Every count the page shows, as it shows it, until the count is whole.
        const shown = await page.evaluate(() => new Promise((done) => {
          const count = document.querySelector("#search-count");
          const seen = [];
          const watch = new MutationObserver(() => {
            seen.push(count.textContent);
            if (/^\d/.test(count.textContent) && !count.textContent.includes("…")) {
              watch.disconnect();
              done(seen);
            }
          });
          watch.observe(count, { childList: true, characterData: true, subtree: true });
          const input = document.querySelector("#search");
          input.value = "nop";
          input.dispatchEvent(new Event("input"));
        }));
        const listing = native(huge).listing;
        let expected = 0;
        for (let at = listing.indexOf("nop"); at >= 0; at = listing.indexOf("nop", at + 3)) expected++;
        await page.$eval("input#search", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        // A count of the first matches, still growing, before the whole count.
        const partial = shown.filter((c) => /^\d/.test(c) && c.includes("…"));
        return [listing.length > 2 ** 29 && partial.length > 0 && shown.at(-1) === `${expected} matches`,
          `${listing.length} bytes of listing, ${shown.length} counts shown: ${shown.slice(0, 3).join(" | ")} … ` +
          `${shown.at(-1)} / ${expected}`];
      } },
    { name: "printing prints the selected node's lines", file: hello,
      check: async (page) => {
        await openOutline(page, "methods");
        const line = await page.$$eval("#outline .node", (nodes) => nodes.find((n) => n.textContent.includes("main ("))?.dataset.line);
        await page.click(`#outline .node[data-line="${line}"]`);
        const printed = await page.evaluate(() => {
          window.dispatchEvent(new Event("beforeprint"));
          return document.querySelector("#print").textContent;
        });
        const lines = nativeLines(hello);
        const want = lines.slice(lines.findIndex((l) => l.startsWith("0264 : ")), lines.findIndex((l) => l.startsWith("02cc : ")));
        let hidden = "not emulated";
        if (!firefox) {
          await page.emulateMediaType("print");
          hidden = await page.evaluate(() => [getComputedStyle(document.querySelector(".app")).display,
            getComputedStyle(document.querySelector("#print")).display].join());
          await page.emulateMediaType(null);
        }
        await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
        return [printed.replace(/\n+$/, "") === want.join("\n").replace(/\n+$/, "") &&
          (firefox || hidden === "none,block"), `${printed.split("\n").length} lines | ${hidden}`];
      } },
    { name: "rows tell their place and count: lines, outline nodes, byte rows", file: hello,
      check: async (page) => {
        const line = await page.$eval('#listing .line[data-line="0"]', (l) => [l.getAttribute("aria-posinset"), l.getAttribute("aria-setsize")]);
        const node = await page.$eval('#outline .node[aria-level="1"]:last-child', (n) => [n.getAttribute("aria-posinset"), n.getAttribute("aria-setsize")]);
        const rows = await page.$eval("#hex", (h) => [h.getAttribute("aria-rowcount"), h.querySelector(".row").getAttribute("aria-rowindex")]);
        const perRow = await page.$eval("#hex .row", (r) => r.querySelectorAll(".byte").length);
        await clickLine(page, "0017 : ");
        const item = await page.$eval("#listing .line.selected", (l) => l.getAttribute("aria-label").replace(/ +/g, " "));
        return [line.join() === "1,183" && node.join() === "12,12" && rows.join() === `${Math.ceil(726 / perRow)},1` &&
          item === "0017 : 0100106a6176612f 6c616e672f4f626a 656374 [0004] Utf8: java/lang/Object",
        `${line} | ${node} | ${rows} | ${item}`];
      } },
    { name: "three files dropped at once: the first listed, and the page says so", file: hello,
      check: async (page) => {
        const bytes = [...fs.readFileSync(hello)];
        await page.evaluate((b) => {
          const transfer = new DataTransfer();
          transfer.items.add(new File([new Uint8Array(b)], "First.class"));
          transfer.items.add(new File([new Uint8Array(b)], "Second.class"));
          transfer.items.add(new File([new Uint8Array(b)], "Third.class"));
          document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
        }, bytes);
        await page.waitForFunction(() => document.body.dataset.state === "done" &&
          document.querySelector("#status").textContent.startsWith("First.class"));
        const text = await page.$eval("#status", (e) => e.textContent);
        await page.click("#sample");  // a run not dropped says nothing of it
        await page.waitForFunction(() => document.body.dataset.state === "done" &&
          document.querySelector("#status").textContent.startsWith("Hello.class"));
        const after = await page.$eval("#status", (e) => e.textContent);
        return [text.includes("3 files were dropped") && text.includes("this is First.class.") &&
          !after.includes("dropped"), `${text} | ${after}`];
      } },
    { name: "go to and search with an empty box or while an archive is shown say what to do", file: hello,
      check: async (page) => {
        await page.$eval("input#goto", (g) => { g.value = ""; });
        await page.focus("input#goto");
        await page.keyboard.press("Enter");
        const empty = await page.$eval("#status", (e) => e.textContent);
        await listInPage(page, archive("stored.jar"), "archive");
        await page.focus("input#goto");
        await page.keyboard.press("Enter");
        const shown = await page.$eval("#status", (e) => e.textContent);
        await page.type("input#search", "x");
        const search = await page.$eval("#search-count", (e) => e.textContent);
        await page.$eval("input#search", (s) => {
          s.value = "";
          s.dispatchEvent(new Event("input"));
        });
        return [empty.startsWith("Type an offset") && shown.startsWith("Choose a class of the archive") &&
          search === "choose a class to search its listing", `${empty} | ${shown} | ${search}`];
      } },
    { name: "go to an offset", file: hello,
      check: async (page) => {
        await page.type("input#goto", "0x1a2");
        await page.keyboard.press("Enter");
        const held = await heldBytes(page);
        await page.click("input#goto", { clickCount: 3 });
        await page.type("input#goto", "ffffff");
        await page.keyboard.press("Enter");
        const status = await page.$eval("#status", (e) => e.textContent);
        return [held.includes(0x1a2) && status.startsWith("No listed item"), `${held.join()} | ${status}`];
      } },
    { name: "a passing message gives way to the file's status when the selection moves", file: hello,
      check: async (page) => {
        await page.click("input#goto", { clickCount: 3 });
        await page.type("input#goto", "ffffff");
        await page.keyboard.press("Enter");
        const refused = await page.$eval("#status", (e) => e.textContent);
        await clickLine(page, "0008 : ");
        const after = await page.$eval("#status", (e) => e.textContent);
        return [refused.startsWith("No listed item") && after === "Hello.class: 726 bytes, 183 listing lines, no errors",
          `${refused} | ${after}`];
      } },
    { name: "an error pinned to its byte and explained", file: input("pool_tag_13"),
      check: async (page) => {
        const stop = await page.$eval("#hex .byte.stop", (b) => b.textContent).catch(() => null);
        const explain = await page.$eval("#explain", (e) => (e.hidden ? "" : e.textContent));
        const status = await page.$eval("#status", (e) => e.textContent);
        return [stop === "0d" && explain.includes("tag") && status.includes("error 5 : invalid Constant Typ"),
          `${stop} | ${explain} | ${status}`];
      } },
    // The byte each error judged, by its offset; a file of no bytes has none to mark.
    ...[["no_magic", 0], ["unicode_odd_count", 0x0b], ["utf8_error_four_byte_lead", 0x0d],
      ["utf8_error_three_byte_second", 0x0e], ["attr_unknown_1024", 0x25], ["input_empty", null]].map(([name, at]) => ({
      name: `the byte at fault: ${name}`, file: name === "no_magic" ? noMagic : input(name),
      check: async (page) => {
        const marked = await page.$$eval("#hex .byte.stop", (b) => b.map((e) => Number(e.dataset.offset)));
        const explain = await page.$eval("#explain", (e) => e.textContent);
        const said = at === null ? !explain.includes("marked") : explain.includes(`offset 0x${at.toString(16)}, is marked`);
        return [marked.join() === (at === null ? "" : String(at)) && said, `${marked} | ${explain}`];
      } })),
    { name: "an item of 1 KB in a later file is not said to be a later feature", file: newer16,
      check: async (page) => {
        const explain = await page.$eval("#explain", (e) => e.textContent);
        return [explain.startsWith("One item reaches 1024 bytes") && !explain.includes("later"), explain];
      } },
    { name: "a table cut short by an error says how many of how many entries it lists", file: cut,
      check: async (page) => {
        const roots = await texts(page, '#outline .node[aria-level="1"]');
        return [roots.includes("methods (1 of 2)"), roots.join(" | ")];
      } },
    { name: "a file of a later layout is said to be one", file: newer,
      check: async (page) => {
        const explain = await page.$eval("#explain", (e) => e.textContent);
        return [explain.includes("version 52") && explain.includes("later class-file layout"), explain];
      } },
    { name: "a stored jar: its class files, a filter, an entry listed", file: archive("stored.jar"),
      state: "archive",
      check: async (page) => {
        const names = await page.$$eval("#entries [role=treeitem][data-name]", (b) => b.map((e) => e.dataset.name));
        await page.type("#entry-filter", "tag");
        const filtered = await page.$$eval("#entries [role=treeitem][data-name]", (b) => b.map((e) => e.dataset.name));
        await page.$eval("#entry-filter", (f) => {
          f.value = "";
          f.dispatchEvent(new Event("input"));
        });
        await page.click('#entries [data-name="pkg/Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const listing = await downloaded(page);
        const marked = await page.$$eval('#entries [aria-selected="true"]', (e) => e.map((n) => n.dataset.name));
        return [names.join() === "META-INF/MANIFEST.MF,pkg/Hello.class,pkg/Tag13.class" &&
          filtered.join() === "pkg/Tag13.class" && marked.join() === "pkg/Hello.class" &&
          listing?.bytes.equals(native(hello).listing) && listing.name === "Hello.lst",
        `${names} | ${filtered} | ${marked} | ${listing?.name}`];
      } },
    { name: "the archive's tree by its keys: move, close, open, typeahead, Enter lists", file: archive("stored.jar"),
      state: "archive",
      check: async (page) => {
        const focused = () => page.$eval("#entries .entry.focused", (e) => e.textContent.replace(/^[▸▾]/, "").trim())
          .catch(() => null);
        await keys(page, "#entries", "Home");
        const first = await focused();
        await keys(page, "#entries", "ArrowLeft");  // closes META-INF
        await keys(page, "#entries", "ArrowDown");
        const second = await focused();
        await keys(page, "#entries", "ArrowRight", "ArrowRight");  // into pkg, to its first class
        const inside = await focused();
        await keys(page, "#entries", "t");  // typeahead: Tag13
        const typed = await focused();
        await keys(page, "#entries", "Enter");
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const status = await page.$eval("#status", (e) => e.textContent);
        return [first === "META-INF" && second === "pkg" && inside === "pkg.Hello" && typed === "pkg.Tag13" &&
          status.startsWith("pkg/Tag13.class"), `${first} | ${second} | ${inside} | ${typed} | ${status}`];
      } },
    { name: "hostile names: 12,000 folders deep, and a right-to-left override shown visibly", file: archive("deep.zip"),
      state: "archive",
      check: async (page) => {
        const rows = await page.$eval("#entries-note", (e) => e.textContent);  // the deep one opened
        await page.$eval("#entry-filter", (input) => {
          input.value = "evil";
          input.dispatchEvent(new Event("input"));
        });
        const row = await page.$eval('#entries [data-name^="evil"]', (e) => e.textContent).catch(() => null);
        await page.click('#entries [data-name^="evil"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const status = await page.$eval("#status", (e) => e.textContent);
        const name = await page.$eval("a#download", (a) => a.download);
        const wide = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
        await page.$eval("#entry-filter", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        return [rows.startsWith("2 class files") && row === "evil⟨U+202E⟩gnp" &&
          status.startsWith("evil⟨U+202E⟩gnp.class: 726 bytes") && name === "evilgnp.lst" &&
          !/\p{Cf}/u.test(status + name) && wide, `${rows} | ${row} | ${status} | ${name} | ${wide}`];
      } },
    { name: "a bomb is refused by what it inflates to", file: archive("bomb.zip"),
      state: "archive",
      check: async (page) => {
        const outcome = await paintedWhile(page, "running", '#entries [data-name="Bomb.class"]');
        return [/inflates to more than the 726 bytes its directory gives/.test(outcome.status), outcome.status];
      } },
    { name: "an entry larger than the page takes is refused by its size, before it is inflated", file: archive("claim.zip"),
      state: "archive",
      check: async (page) => {
        const outcome = await paintedWhile(page, "running", '#entries [data-name="Claim.class"]');
        return [outcome.status === "Claim.class is 4294967294 bytes, by its directory; the page takes at most 67108864.",
          outcome.status];
      } },
    { name: "a large entry inflated apart: listed as the program lists it, or refused for its damage",
      file: archive("apart.zip"), state: "archive",
      check: async (page) => {
        await page.click('#entries [data-name="Padded.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done" &&
          document.querySelector("#status").textContent.startsWith("Padded.class"));
        const listing = await downloaded(page);
        const damaged = await paintedWhile(page, "running", '#entries [data-name="Damaged.class"]');
        return [listing?.bytes.equals(native(archive("padded.class")).listing) &&
          /^Damaged\.class is damaged: its CRC-32 is [0-9a-f]{8}, not the [0-9a-f]{8} its directory gives\.$/.test(damaged.status),
        `${listing?.name} | ${damaged.status}`];
      } },
    { name: "the manifest shown as text", file: archive("stored.jar"), state: "archive",
      check: async (page) => {
        await page.click('#entries [data-name="META-INF/MANIFEST.MF"]');
        await page.waitForFunction(() => !document.querySelector("#entry-text").hidden);
        const text = await page.$eval("#entry-text", (e) => e.textContent);
        return [text.startsWith("Manifest-Version: 1.0"), text];
      } },
    { name: "a jar inside the jar opens in place, its class's download named after it", file: archive("nested.jar"),
      state: "archive",
      check: async (page) => {
        await page.click('#entries [data-name="BOOT-INF/lib/inner.jar"]');
        // A click that lands while the tree draws its rows anew (as the nested archive's rows come),
        // or on a row let go as it came, is made again, on the row drawn then.
        for (let attempt = 1; attempt <= 3; attempt++) {
          const hello = await page.waitForSelector('#entries [data-name="pkg/Hello.class"]', { timeout: 5000 });
          if (!await hello.click().then(() => true, () => false)) continue;
          const listed = await page.waitForFunction(() => document.body.dataset.state === "done", { timeout: 8000 })
            .then(() => true, () => false);
          if (listed) break;
        }
        const listing = await downloaded(page);
        return [listing?.bytes.equals(native(path.join(here, "..", "..", "examples", "Hello.class")).listing) &&
          listing.name === "inner-Hello.lst", listing?.name];
      } },
    // Opened from another archive's state, so that the wait is for this archive's own status.
    { name: "100,000 entries: opened and filtered", file: archive("stored.jar"), state: "archive",
      check: async (page) => {
        await listInPage(page, archive("wrapped.zip"), "archive");
        await page.$eval("#entry-filter", (box) => {
          box.value = "C9999";
          box.dispatchEvent(new Event("input"));
        });
        const shown = await page.$$eval("#entries [role=treeitem][data-name]", (e) => e.map((n) => n.dataset.name));
        const note = await page.$eval("#entries-note", (e) => e.textContent);
        return [note.endsWith("; 11 shown") && shown.length > 0 && shown.every((name) => name.includes("C9999")),
          `${note}, ${shown}`];
      } },
    { name: "a deflated entry whose local header carries an extra field", file: archive("extra.jar"),
      state: "archive",
      check: async (page) => {
        await page.click('#entries [data-name="Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const listing = await downloaded(page);
        return [listing?.bytes.equals(native(hello).listing), listing?.name];
      } },
    { name: "a deflated zip entry", file: archive("deflated.zip"), state: "archive",
      check: async (page) => {
        await page.click('#entries [data-name="a/b/Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const listing = await downloaded(page);
        return [listing?.bytes.equals(native(hello).listing), listing?.name];
      } },
    { name: "two entries of one name are two entries, and a class in capitals is one", file: archive("twins.jar"),
      state: "archive",
      check: async (page) => {
        const names = await page.$$eval("#entries [role=treeitem][data-name]", (b) => b.map((e) => `${e.dataset.name}@${e.dataset.index}`));
        await page.click('#entries [data-index="1"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const listing = await downloaded(page);
        return [names.join() === "A.class@0,A.class@1,Upper.CLASS@2" &&
          listing?.bytes.equals(native(input("pool_tag_13")).listing), names.join()];
      } },
    ...[["empty.zip", "it holds no files"], ["manifest.jar", "only META-INF/MANIFEST.MF"],
      ["nested.jar", "only an archive inside it (BOOT-INF/lib/inner.jar)"],
      ["wrapped.zip", "100000 class files; choose one to list it. Note: its end record counts 34464 entries"]].map(
      ([name, words]) => ({ name: `an archive says what it holds: ${name}`, file: archive(name), state: "archive",
        check: async (page) => {
          const status = await page.$eval("#status", (e) => e.textContent);
          return [status.includes(words), status];
        } })),
    ...[["bomb.zip", "Bomb.class", "more than the 726 bytes its directory gives"],
      ["changed.jar", "Hello.class", "is damaged: its CRC-32 is"],
      ["bad-deflate.zip", "Hello.class", "its deflated data is broken"],
      ["bzip2.jar", "Hello.class", "method 12"], ["encrypted.zip", "Hello.class", "encrypted"]].map(
      ([name, entry, words]) => ({ name: `an entry the page can't read or refuses: ${name}`, file: archive(name),
        state: "archive",
        check: async (page) => {
          await page.click(`#entries [data-name="${entry}"]`);
          await page.waitForFunction(() => document.body.dataset.state === "failed");
          const status = await page.$eval("#status", (e) => e.textContent);
          return [status.includes(words), status];
        } })),
    ...[["zip64.zip", "zip64"], ["broken.jar", "end of central directory"]].map(([name, words]) => ({
      name: `an archive the page can't read: ${name}`, file: archive(name), state: "failed",
      check: async (page) => {
        const status = await page.$eval("#status", (e) => e.textContent);
        return [status.includes(words), status];
      } })),
    { name: "a jar of this machine, an entry as the program lists it", file: archive("machine.jar"),
      state: "archive",
      check: async (page) => {
        const entry = fs.readFileSync(archive("machine.entry"), "utf8");
        await page.type("#entry-filter", entry);
        const button = await page.waitForSelector(`#entries [role=treeitem][data-name="${entry}"]`,
          { visible: true, timeout: 5000 }).catch(() => null);
        if (!button) {
          return [false, `${entry}: no entry; ${await page.$$eval("#entries [role=treeitem]", (b) => b.length)} shown, ` +
            `filter ${await page.$eval("#entry-filter", (f) => f.value)}`];
        }
        // Clicked where it is drawn at the moment of the click: a scroll into view draws rows anew.
        await page.$eval(`#entries [role=treeitem][data-name="${entry}"]`, (e) => e.click());
        await page.waitForFunction((n) => document.body.dataset.state === "done" &&
          document.querySelector("#status").textContent.startsWith(n), {}, entry);
        const listing = await downloaded(page);
        const expected = native(archive("machine.class")).listing;
        return [listing?.bytes.equals(expected), `${entry}: ${listing?.bytes.length} / ${expected.length}`];
      } },
    { name: "copy: the selected item's lines", file: input("pool_every_tag"),
      check: async (page) => {
        await page.evaluate(() => {
          navigator.clipboard.writeText = async (text) => { document.body.dataset.copied = text; };
        });
        await clickLine(page, "0024 : ");
        await page.click("button#copy");
        const copied = await page.evaluate(() => document.body.dataset.copied);
        const lines = native(input("pool_every_tag")).listing.toString("latin1").split("\n");
        const at = lines.findIndex((l) => l.startsWith("0024 : "));
        return [copied === lines.slice(at, at + 2).join("\n"), JSON.stringify(copied)];
      } },
    { name: "a word selected by a double click stays", file: hello,
      chromiumOnly: "puppeteer's double click reaches Firefox over WebDriver BiDi as one click",
      check: async (page) => {
        await clickLine(page, "0008 : ");
        const line = await page.$("#listing .line.selected");
        const box = await line.boundingBox();
        await page.mouse.click(box.x + 20, box.y + box.height / 2, { clickCount: 2 });  // on "0008"
        await new Promise((r) => setTimeout(r, 200));
        const selection = await page.evaluate(() => String(window.getSelection()));
        return [selection === "0008", JSON.stringify(selection)];
      } },
    { name: "? shows the keys, and single keys act only in a view", file: hello,
      check: async (page) => {
        await page.focus("#listing");
        await page.keyboard.press("?");
        const open = await page.$eval("#keys", (d) => d.open);
        await page.keyboard.press("Escape");
        const closed = await page.$eval("#keys", (d) => !d.open);
        // Outside the views a single key does nothing (WCAG 2.1.4).
        await page.focus("#sample");
        await page.keyboard.press("g");
        const outside = await page.evaluate(() => document.activeElement.id);
        await page.focus("#listing");
        await page.keyboard.press("g");
        const inside = await page.evaluate(() => document.activeElement.id);
        return [open && closed && outside === "sample" && inside === "goto", `${open} ${closed} ${outside} ${inside}`];
      } },
    { name: "a phone's width: rows of 8 bytes, nothing cut", file: hello,
      check: async (page) => {
        await page.setViewport({ width: 390, height: 844 });
        await new Promise((r) => setTimeout(r, 300));
        const fit = await page.evaluate(() => {
          const view = document.querySelector("#hex");
          return [view.querySelector(".row").querySelectorAll(".byte").length, view.scrollWidth, view.clientWidth];
        });
        await page.setViewport({ width: 1400, height: 900 });
        await new Promise((r) => setTimeout(r, 300));
        return [fit[0] === 8 && fit[1] <= fit[2], fit.join()];
      } },
    { name: "a phone: a chosen entry's listing is in the first screen, and nothing scrolls sideways",
      file: archive("stored.jar"), state: "archive",
      check: async (page) => {
        await page.setViewport({ width: 390, height: 844 });
        await new Promise((r) => setTimeout(r, 300));
        await page.click('#entries [data-name="pkg/Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        await new Promise((r) => setTimeout(r, 300));
        const seen = await page.evaluate(() => [document.querySelector("#listing").getBoundingClientRect().top,
          document.documentElement.scrollWidth, window.innerWidth]);
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.setViewport({ width: 1400, height: 900 });
        await new Promise((r) => setTimeout(r, 300));
        return [seen[0] >= 0 && seen[0] < 844 / 2 && seen[1] <= seen[2], seen.join()];
      } },
    { name: "the splitter widens the outline by its keys, and the width stays for the next file", file: hello,
      check: async (page) => {
        const width = () => page.$eval(".side", (e) => e.getBoundingClientRect().width);
        const before = await width();
        await keys(page, "#splitter", "ArrowRight", "ArrowRight", "ArrowRight");
        const wider = await width();
        await listInPage(page, named("Other.class", hello));
        const kept = await width();
        await keys(page, "#splitter", "Home");
        const least = await width();
        await page.$eval(".side", (e) => { e.style.flex = ""; });  // as it was, for the cases after this one
        return [Math.abs(wider - before - 48) < 1 && kept === wider && least <= before,
          `${before} → ${wider}, kept ${kept}, least ${least}`];
      } },
    { name: "the views stay where they are when a file is listed", file: archive("stored.jar"), state: "archive",
      check: async (page) => {
        const top = () => page.evaluate(() => [document.querySelector("#download").parentElement.getBoundingClientRect().height,
          getComputedStyle(document.querySelector("#download")).visibility]);
        const before = await top();
        await page.click('#entries [data-name="pkg/Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const after = await top();
        return [before[0] === after[0] && before[1] === "hidden" && after[1] === "visible", `${before} | ${after}`];
      } },
    { name: "Cancel ends the run at once", file: hello,
      check: async (page) => {
        const huge = path.join(work, "Huge.class");
        execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "20", huge]);
        await page.evaluate(() => {
          window.terminated = 0;
          const terminate = Worker.prototype.terminate;
          Worker.prototype.terminate = function () {
            window.terminated++;
            return terminate.call(this);
          };
        });
        await (await page.$("input#file")).uploadFile(huge);
        await page.waitForFunction(() => document.body.dataset.state === "running");
        await page.click("button#cancel");
        const state = await page.evaluate(() => [document.body.dataset.state,
          document.querySelector("#status").textContent, window.terminated]);
        await page.click("#sample");
        await page.waitForFunction(() => document.body.dataset.state === "done");
        // The cancelled run's worker is gone: what shows now is the sample's listing alone.
        await new Promise((r) => setTimeout(r, 500));
        const after = await page.evaluate(() => [document.body.dataset.state,
          document.querySelector("#status").textContent]);
        const listing = await downloaded(page);
        // The worker itself is ended, not only its answer ignored.
        return [state[0] === "failed" && state[1].startsWith("Cancelled") && state[2] === 1 && after[0] === "done" &&
          after[1].startsWith("Hello.class") && listing?.bytes.equals(native(hello).listing),
        `${state.join(": ")} | ${after.join(": ")}`];
      } },
    { name: "a file chosen while another lists ends that run: its listing never shows", file: hello,
      check: async (page) => {
        await (await page.$("input#file")).uploadFile(big);
        await page.waitForFunction(() => document.body.dataset.state === "running");
        await listInPage(page, hello);
        const listing = await downloaded(page);
        await new Promise((r) => setTimeout(r, 1500));  // past the end of the run it replaced
        const status = await page.$eval("#status", (e) => e.textContent);
        return [listing?.bytes.equals(native(hello).listing) && status.startsWith("Hello.class: 726 bytes, 183"),
          `${listing?.bytes.length} bytes | ${status}`];
      } },
    { name: "a file chosen while a larger one is still read wins", file: hello,
      check: async (page) => {
        const chooser = await page.$("input#file");
        await chooser.uploadFile(huge);
        await chooser.uploadFile(big);
        await page.waitForFunction(() => document.body.dataset.state === "done" &&
          document.querySelector("#status").textContent.startsWith("Big.class"), { timeout: 60000 });
        await new Promise((r) => setTimeout(r, 3000));  // past the larger file's read
        const status = await page.$eval("#status", (e) => e.textContent);
        return [status.startsWith("Big.class") && await page.evaluate(() => document.body.dataset.state) === "done",
          status];
      } },
    { name: "a jar chosen while a class lists opens, and the class's run is forgotten", file: hello,
      check: async (page) => {
        await (await page.$("input#file")).uploadFile(big);
        await page.waitForFunction(() => document.body.dataset.state === "running");
        await listInPage(page, archive("stored.jar"), "archive");
        await new Promise((r) => setTimeout(r, 1500));
        const state = await page.evaluate(() => [document.body.dataset.state, document.querySelector("#status").textContent]);
        await page.click('#entries [data-name="pkg/Hello.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const listing = await downloaded(page);
        return [state[0] === "archive" && listing?.bytes.equals(native(hello).listing), `${state.join(": ")}`];
      } },
    { name: "a failure in the worker ends the busy state", file: hello,
      check: async (page) => {
        await page.evaluate(() => {
          const post = Worker.prototype.postMessage;
          Worker.prototype.postMessage = function (message, transfer) {
            if (message && message.type === "list") {
              Worker.prototype.postMessage = post;
              return post.call(this, { ...message, bytes: 42 });  // the same run, with bytes the worker fails on
            }
            return post.call(this, message, transfer);
          };
        });
        await page.click("#sample");
        await page.waitForFunction(() => document.body.dataset.state !== "running");
        const state = await page.evaluate(() => [document.body.dataset.state,
          document.querySelector("#status").textContent]);
        await page.click("#sample");
        await page.waitForFunction(() => document.body.dataset.state === "done");
        return [state[0] === "failed" && state[1].startsWith("The program failed"), state.join(": ")];
      } },
    // Names and references.
    { name: "the outline names the sample's members, attributes and pool entries", file: hello,
      check: async (page) => {
        const labels = await texts(page, "#outline .node");
        for (const node of ["attributes", "methods", "fields", "constant pool"]) labels.push(...await openOutline(page, node));
        const wanted = ["TIMES I int TIMES", "<init> ()V void <init>()", "main ([Ljava/lang/String;)V void main(String[])",
          "SourceFile: Hello.java", '[0001] Methodref java/lang/Object."<init>":()V', "[0002] Class java/lang/Object",
          "[0003] NameAndType \"<init>\":()V", "this_class : Hello"];
        return [wanted.every((w) => labels.includes(w)), wanted.filter((w) => !labels.includes(w)).join(" | ")];
      } },
    { name: "the outline names javac's overloads, constructor, static initialiser and fields", file: java("Members.class"),
      check: async (page) => {
        const fields = await openOutline(page, "fields");
        const methods = await openOutline(page, "methods");
        const labels = [...fields.slice(fields.indexOf("fields (4)") + 1, fields.indexOf("fields (4)") + 5),
          ...methods.slice(methods.indexOf("methods (6)") + 1, methods.indexOf("methods (6)") + 7)];
        const wanted = ["count I int count", "name Ljava/lang/String; String name", "grid [[J long[][] grid",
          "RATE F float RATE", "<init> (Ljava/lang/String;)V void <init>(String)", "size ()I int size()",
          "size (I)I int size(int)", "size (DZ)D double size(double, boolean)",
          "all (CBS)[Ljava/lang/Object; Object[] all(char, byte, short)", "<clinit> ()V void <clinit>()"];
        return [labels.join("|") === wanted.join("|"), labels.join(" | ")];
      } },
    { name: "a Unicode name, and references out of range or of the wrong kind", file: input("refs_unicode_and_bad"),
      check: async (page) => {
        const labels = await openOutline(page, "methods");
        await clickLine(page, "002f : ");
        const past = await page.$eval("#listing .line.selected .ref", (r) => [r.className, r.title, r.dataset.line ?? ""]);
        await page.click("#listing .line.selected .ref");
        const said = await page.$eval("#status", (s) => s.textContent);
        await clickLine(page, "0031 : ");
        const kind = await page.$eval("#listing .line.selected .ref", (r) => [r.className, r.title]);
        return [labels.includes("r\u00e9st ()V void r\u00e9st()") && past[0] === "ref bad" && past[2] === "" &&
          past[1] === "index 80 (0x50) names no listed constant" && said === past[1] &&
          kind[0] === "ref bad" && kind[1] === "#5 is a Utf8, where a Class belongs", `${labels} | ${past} | ${said} | ${kind}`];
      } },
    { name: "the filter finds a node by name", file: hello,
      check: async (page) => {
        await page.type("#outline-filter", "println");
        await page.waitForFunction(() => document.querySelectorAll("#outline .node").length < 10);
        const found = await texts(page, "#outline .node");
        await page.$eval("#outline-filter", (input) => { input.value = ""; });
        await page.type("#outline-filter", "main");
        await page.waitForFunction(() => [...document.querySelectorAll("#outline .node")].some((n) => n.textContent.startsWith("main")));
        await page.click("#outline .node:last-child");
        const selected = await selectedText(page);
        await page.$eval("#outline-filter", (input) => { input.value = "integer"; input.dispatchEvent(new Event("input")); });
        const integer = await texts(page, "#outline .node");  // a number read from the file's bytes
        await page.$eval("#outline-filter", (input) => { input.value = ""; input.dispatchEvent(new Event("input")); });
        const back = (await texts(page, '#outline .node[aria-level="1"]'))[0];
        const want = ["[001f] Methodref java/io/PrintStream.println:(Ljava/lang/String;)V",
          "[0021] NameAndType println:(Ljava/lang/String;)V", "[0023] Utf8 println"];
        return [found.join("|") === want.join("|") && selected?.startsWith("0264 : 0009") && back === "header" &&
          integer.join() === "[0028] Integer 3", `${found.join(" | ")} | ${selected} | ${integer} | ${back}`];
      } },
    { name: "a pool index followed, then Back and Forward by button and by key", file: hello,
      check: async (page) => {
        const to = await follow(page, "0281 : ");
        await page.click("button#back");
        const back = await selectedText(page);
        await page.focus("#listing");
        await page.keyboard.down("Alt");
        await page.keyboard.press("ArrowRight");
        await page.keyboard.up("Alt");
        const forward = await selectedText(page);
        await page.keyboard.down("Alt");
        await page.keyboard.press("ArrowLeft");
        await page.keyboard.up("Alt");
        const again = await selectedText(page);
        const disabled = await page.$eval("button#back", (b) => b.disabled);
        return [to?.startsWith("0044 : 09000a000b") && back?.startsWith("0281 : ") && forward?.startsWith("0044 : ") &&
          again?.startsWith("0281 : ") && disabled, `${to} | ${back} | ${forward} | ${again} | ${disabled}`];
      } },
    { name: "the way is forgotten with its file, and following a link ends the way forward", file: hello,
      check: async (page) => {
        await follow(page, "0281 : ");
        await listInPage(page, named("Other.class", hello));
        const back = await page.$eval("button#back", (b) => b.disabled);
        await follow(page, "0281 : ");
        await page.click("button#back");
        await follow(page, "0281 : ");
        const forward = await page.$eval("button#forward", (b) => b.disabled);
        return [back && forward, `back ${back ? "disabled" : "enabled"} after a new file, ` +
          `forward ${forward ? "disabled" : "enabled"} after a new link`];
      } },
    { name: "a node's lit bytes are not carried into the next file", file: hello,
      check: async (page) => {
        const methods = await page.$$eval("#outline .node", (nodes) =>
          nodes.filter((n) => n.textContent.includes("methods (")).map((n) => n.dataset.line));
        await page.click(`#outline .node[data-line="${methods[0]}"]`);
        const lit = (await heldBytes(page)).length;
        await listInPage(page, named("Other.class", hello));
        // The views drawn anew where the node's lines and bytes were.
        await page.$eval("#hex", (view) => { view.scrollTop = view.scrollHeight; });
        await page.$eval("#listing", (view) => { view.scrollTop = view.scrollHeight; });
        await new Promise((r) => setTimeout(r, 200));
        const after = await heldBytes(page);
        const lines = await page.$$eval("#listing .line.item, #listing .line.selected", (l) => l.length);
        return [lit > 0 && after.length === 0 && lines === 0, `${lit} bytes lit, then ${after.length}; ${lines} lines marked`];
      } },
    { name: "Enter follows a branch; a tableswitch target and a handler pc lead to their instructions",
      file: java("Switches.class"),
      check: async (page) => {
        const lines = nativeLines(java("Switches.class"));
        const label = lines.findIndex((l) => l.includes("tableswitch"));
        const at = lines[label];
        let first = label;
        while (lines[first].startsWith(" ")) first--;  // the item's first line shows its offset
        const pc = parseInt(at.match(/tableswitch +([0-9a-f]{8})/)[1], 16);
        const counters = at.match(/(\[[0-9a-f]{4}\] )+/)[0].split(" ").filter(Boolean);
        const want = [...counters.slice(0, -1), `[${pc.toString(16).padStart(4, "0")}]`].join(" ");
        const target = await follow(page, lines[first].slice(0, 7));
        const members = nativeLines(java("Members.class"));
        await listInPage(page, java("Members.class"));
        const handler = members.find((l) => l.includes("handler_pc"));
        const hpc = handler.match(/handler_pc +: ([0-9a-f]{4})/)[1];
        const hcounters = handler.match(/(\[[0-9a-f]{4}\] )+/)[0].split(" ").filter(Boolean);
        const instruction = await follow(page, handler.slice(0, 7));
        await listInPage(page, hello);
        await clickLine(page, "027e : ");
        await keys(page, "#listing", "Enter");
        const branch = await selectedText(page);
        return [target?.includes(` ${want} `) && instruction?.includes(` ${hcounters.slice(0, 2).join(" ")} [${hpc}] `) &&
          branch?.startsWith("02a0 : b1"), `${target} | ${instruction} | ${branch}`];
      } },
    { name: "ifnonnull's offset is a link to its target, and the panel says both", file: java("Numbers.class"),
      check: async (page) => {
        await clickLine(page, "02f3 : c70007");
        const title = await page.$eval("#listing .line.selected .ref", (r) => r.title);
        const step = await page.$eval("#refers button", (b) => b.textContent).catch(() => null);
        await page.click("#listing .line.selected .ref");
        const to = await selectedText(page);
        return [title === "relative offset 0007: target 0008, the instruction at pc 0x8" &&
          step?.startsWith("relative offset 0007: target 0008: ") && to?.includes("[0008] "), `${title} | ${step} | ${to}`];
      } },
    { name: "names beside the listing: what an index names after its value, hidden by the switch", file: hello,
      check: async (page) => {
        await clickLine(page, "0281 : ");
        const said = await page.$eval("#listing .line.selected .names", (n) => [n.textContent,
          getComputedStyle(n).userSelect ?? getComputedStyle(n).webkitUserSelect]).catch(() => [null]);
        await page.click("#show-names");
        const hidden = await page.$eval("#listing .line.selected .names", (n) => getComputedStyle(n).display);
        await page.click("#show-names");
        // The panel's links are targets of 24 px at least (WCAG 2.5.8).
        const heights = await page.$$eval("#refers button, #used-by button", (b) => b.map((e) => e.getBoundingClientRect().height));
        return [said[0] === "  // Fieldref java/lang/System.out:Ljava/io/PrintStream;" && said[1] === "none" &&
          hidden === "none" && heights.length > 0 && Math.min(...heights) >= 24, `${said} | ${hidden} | ${heights}`];
      } },
    { name: "used by: every user, drawn as the list is scrolled", file: used,
      check: async (page, file) => {
        // The constant the class's invocations name most, and the line of its pool entry.
        const text = native(file).listing.toString("latin1");
        const uses = new Map();
        for (const [, index] of text.matchAll(/invoke\w+ +([0-9a-f]{4})$/gm)) uses.set(index, (uses.get(index) ?? 0) + 1);
        const [index, invocations] = [...uses].sort((a, b) => b[1] - a[1])[0];
        // Found by the outline's filter: the pool lies far down the listing.
        await page.$eval("#outline-filter", (input, text) => {
          input.value = text;
          input.dispatchEvent(new Event("input"));
        }, `[${index}]`);
        await page.click("#outline .node");
        await page.$eval("#outline-filter", (input) => {
          input.value = "";
          input.dispatchEvent(new Event("input"));
        });
        const title = await page.$eval("#used-by-title", (t) => t.textContent);
        let drawn = 0;
        for (let turn = 0; turn < 1000; turn++) {
          const now = await page.$eval("#used-by", (list) => {
            const panel = list.closest(".refs");
            panel.scrollTop = panel.scrollHeight;
            panel.dispatchEvent(new Event("scroll"));
            return list.children.length;
          });
          if (now === drawn) break;
          drawn = now;
        }
        const count = Number(title.replace("Used by ", ""));
        return [count >= invocations && invocations > 200 && drawn === count,
          `${title}, ${drawn} drawn, ${invocations} invocations`];
      } },
    { name: "what a Fieldref and a Methodref resolve to, each step a link", file: hello,
      check: async (page) => {
        await clickLine(page, "0281 : ");
        const field = await texts(page, "#refers li");
        await clickLine(page, "028d : ");
        const method = await texts(page, "#refers li");
        await clickLine(page, "0281 : ");
        const steps = await page.$$eval("#refers button[data-line]", (b) => b.length);
        await page.click("#refers li:nth-child(2) button");
        const landed = await selectedText(page);
        const wantField = ["#9 Fieldref java/lang/System.out:Ljava/io/PrintStream;", "#10 Class java/lang/System",
          "#12 Utf8 java/lang/System", "#11 NameAndType out:Ljava/io/PrintStream; (PrintStream out)", "#13 Utf8 out",
          "#14 Utf8 Ljava/io/PrintStream;"];
        return [field.join("|") === wantField.join("|") &&
          method[0] === "#20 Methodref java/lang/StringBuilder.append:(Ljava/lang/String;)Ljava/lang/StringBuilder;" &&
          steps > 0 && landed?.startsWith("0049 : 07000c"), `${field.join(" | ")} || ${method[0]} || ${landed}`];
      } },
    { name: "what uses a Class entry", file: hello,
      check: async (page) => {
        await clickLine(page, "0082 : ");
        const title = await page.$eval("#used-by-title", (t) => t.textContent);
        const users = await texts(page, "#used-by li");
        await page.click('#used-by li:last-child button');
        const landed = await selectedText(page);
        return [title === "Used by 5" && users.length === 5 && landed?.startsWith("0284 : bb000f"),
          `${title} | ${users.join(" | ")} | ${landed}`];
      } },
    { name: "a method chosen in the outline selects, lights and copies all its lines", file: hello,
      check: async (page) => {
        await page.evaluate(() => {
          navigator.clipboard.writeText = async (text) => { document.body.dataset.copied = text; };
        });
        await openOutline(page, "methods");
        const line = await page.$$eval("#outline .node", (nodes) => nodes.find((n) => n.textContent.includes("main ("))?.dataset.line);
        await page.click(`#outline .node[data-line="${line}"]`);
        await page.click(`#outline .node[data-line="${line}"]`);  // the text again: it does not close the node
        const closed = await page.$eval(`#outline .node[data-line="${line}"]`, (n) => n.getAttribute("aria-expanded"));
        const held = await heldBytes(page);
        await page.click("button#copy");
        const copied = await page.evaluate(() => document.body.dataset.copied);
        const lines = nativeLines(hello);
        const want = lines.slice(lines.findIndex((l) => l.startsWith("0264 : ")), lines.findIndex((l) => l.startsWith("02cc : ")));
        const trim = (list) => list.join("\n").replace(/\n+$/, "");
        return [trim(copied.split("\n")) === trim(want) && held.join() === range(0x264, 0x2cc) && closed === "false",
          `${copied?.split("\n").length} lines, ${held.length} bytes, ${closed}`];
      } },
    { name: "error 5 names the later tag and the version that brought it", file: input("pool_tag_18_newer"),
      check: async (page) => {
        const words = await page.$eval("#explain", (e) => e.textContent);
        return [words.includes("The tag met is 18, InvokeDynamic, which class files of version 51 brought."), words];
      } },
  ];
}

const browser = await launch();
try {
  if (!firefox) {
    session = await browser.target().createCDPSession();
    // Each download saved under its id, with an event when it is complete.
    await session.send("Browser.setDownloadBehavior",
      { behavior: "allowAndName", downloadPath: downloads, eventsEnabled: true });
  }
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

  // 2. One table of page cases: a file, what is done with it, and what must follow.
  const hello = path.join(here, "..", "..", "examples", "Hello.class");
  const input = (name) => path.join(inputs, `${name}.class`);
  const named = (name, from) => {
    const file = path.join(work, name);
    fs.copyFileSync(from, file);
    return file;
  };
  const big = path.join(work, "Big.class");
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "2", big]);
  const trailing = path.join(work, "Trailing.class");
  fs.writeFileSync(trailing, Buffer.concat([fs.readFileSync(hello), Buffer.from([1, 2, 3, 4])]));
  const archives = path.join(work, "archives");
  execFileSync("python3", [path.join(here, "archives.py"), archives, hello, input("pool_tag_13")]);
  const newer = path.join(work, "Newer.class");
  const bytes = fs.readFileSync(input("pool_tag_13"));
  bytes.writeUInt16BE(52, 6);  // major version 52, a later layout's
  fs.writeFileSync(newer, bytes);
  const java = (name) => path.join(here, "..", "java", name);
  const noMagic = path.join(work, "NoMagic.class");
  fs.writeFileSync(noMagic, Buffer.from("00febabe0003002d0000", "hex"));
  const newer16 = path.join(work, "Newer16.class");
  const long = fs.readFileSync(input("attr_unknown_1024"));
  long.writeUInt16BE(52, 6);
  fs.writeFileSync(newer16, long);
  const cut = path.join(work, "Cut.class");  // ends in the first method's code: 1 of 2 methods listed
  fs.writeFileSync(cut, fs.readFileSync(hello).subarray(0, 0x250));
  const huge = path.join(work, "Huge.class");  // its listing is past 512 MiB: more than one string holds
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "30", huge]);
  // Four Utf8 constants of 500 U+0080 each (c2 80), which the listing shows as the byte 0x80.
  const c1 = path.join(work, "C1.class");
  const text = Buffer.from("c280".repeat(500), "hex");
  const constant = Buffer.concat([Buffer.from([1, text.length >> 8, text.length & 255]), text]);
  fs.writeFileSync(c1, Buffer.concat([Buffer.from("cafebabe0003002d0005", "hex"), constant, constant, constant,
    constant, Buffer.from("00010000000000000000000000000000", "hex")]));
  const used = path.join(work, "Used.class");  // a method invoked from some 250 places
  execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "5", used]);
  const fixtures = { hello, input, named, big, trailing, archives, newer, java, noMagic, newer16, cut, huge, c1, used };
  const archive = (name) => path.join(archives, name);
  const links = linkCases({ hello, archives, work, pagePath, web: path.dirname(path.resolve(pagePath)), listInPage, clickLine,
    selectedText, java });
  for (const c of [...pageCases(fixtures), ...links]) {
    if (firefox && c.chromiumOnly) {
      skip(`page case: ${c.name}`, c.chromiumOnly);
      continue;
    }
    await listInPage(page, c.file, c.state);
    let outcome;
    try {
      outcome = await c.check(page, c.file);
    } catch (error) {
      outcome = [false, String(error)];
      if (process.env.SHOT) await page.screenshot({ path: process.env.SHOT, fullPage: true });
    }
    check(`page case: ${c.name}`, outcome[0], outcome[1]);
  }

  // 3. Accessibility: axe-core finds no violation, of any impact, in any state, in either scheme.
  const axeSource = fs.readFileSync(path.join(here, "node_modules", "axe-core", "axe.min.js"), "utf8");
  const states = [
    ["start", async (p) => { await p.goto(pathToFileURL(path.resolve(pagePath)).href); }],
    ["listed", async (p) => { await listInPage(p, hello); }],
    ["a line selected", async (p) => { await clickLine(p, "0008 : "); }],
    ["after an error", async (p) => { await listInPage(p, input("pool_tag_13")); }],
    ["an archive open", async (p) => { await listInPage(p, archive("stored.jar"), "archive"); }],
    ["two classes compared", async (p) => {
      await listInPage(p, path.join(here, "..", "java", "pairs", "inserted", "old", "Counter.class"));
      await compareInPage(p, path.join(here, "..", "java", "pairs", "inserted", "new", "Counter.class"));
    }],
    ["an archive searched", async (p) => {
      await listInPage(p, archive("search.jar"), "archive");
      await paintedWhile(p, "indexing", "#index-archive");
      await p.$eval("#archive-search", (input) => {
        input.value = "needle";
        input.dispatchEvent(new Event("input"));
      });
    }],
    ["two jars compared", async (p) => {
      await listInPage(p, archive("old.jar"), "archive");
      await compareInPage(p, archive("new.jar"), "archives");
    }],
  ];
  // Firefox is told the scheme by a preference of a browser of its own, Chromium by emulation.
  for (const scheme of ["light", "dark"]) {
    const own = firefox && scheme === "dark" ? await launch({ "layout.css.prefers-color-scheme.content-override": 0 }) : null;
    const axePage = await (own ?? browser).newPage();
    await axePage.setViewport({ width: 1400, height: 900 });
    if (!firefox) await axePage.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    for (const [state, reach] of states) {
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

  // 4. A line's bytes, and a byte's line, on the sample.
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

  // 5. The page paints while the program runs, which a page that waited for the program could
  // not: frames counted inside the page while a class of 30 MB lists (some seconds' run). Then a
  // 2 MB class file, whose last line can be reached.
  await page.evaluate(() => {
    window.runFrames = 0;
    const count = () => {
      if (document.body.dataset.state === "running") window.runFrames++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  await listInPage(page, huge);
  const frames = await page.evaluate(() => window.runFrames);
  check("the page paints while the program runs", frames >= 5, `${frames} frames painted during the run`);
  const expectedBig = native(big);
  await listInPage(page, big);
  const lastLine = expectedBig.listing.toString("latin1").split("\n").pop();
  await page.focus("#listing");
  await page.keyboard.press("End");
  const end = await selectedText(page);
  check("End selects the last listing line", end === lastLine, `${end} / ${lastLine}`);
  await page.$eval("#listing", (v) => { v.scrollTop = v.scrollHeight; });
  await page.waitForFunction((text) => [...document.querySelectorAll("#listing .line")]
    .some((l) => l.textContent === text), { timeout: 5000 }, lastLine).catch(() => null);
  const shown = await page.$$eval("#listing .line", (lines) => lines.map((l) => l.textContent));
  check("scrolling to the end shows the last line", shown.includes(lastLine));
  const bigListing = await downloaded(page);
  check("the 2 MB file's listing", bigListing !== null && bigListing.bytes.equals(expectedBig.listing));

  // 6. Two class files compared, and two archives by entry.
  const pairs = path.join(here, "..", "java", "pairs");
  const version = (pair, v, cls) => path.join(pairs, pair, v, `${cls}.class`);
  await listInPage(page, version("inserted", "old", "Counter"));
  await compareInPage(page, version("inserted", "new", "Counter"));
  {
    const summary = await page.$eval("#compare-summary", (e) => e.textContent);
    check("compare: the summary in words", summary === "Counter.class and Counter.class: 1 method changed; " +
      "constant pool the same; header the same.", summary);
    const tree = await rowsWithin(page, "#compare-tree [role=treeitem]");
    check("compare: the tree marks each node", tree.some(([c, t]) => c === "changed" && t.includes("method int total(int)")) &&
      tree.some(([c, t]) => c === "same" && t.includes("header")), JSON.stringify(tree));
    const right = await sideRows(page, "right");
    const left = await sideRows(page, "left");
    const added = right.filter(([c]) => c.includes("added")).map(([, , t]) => t.slice(45).trim());
    check("compare: the inserted statement is four instructions added", added.slice(0, 4).join() ===
      "iload_1,iconst_1,ixor,istore_1", added.join());
    check("compare: the left side holds a blank beside each", left.filter(([c]) => c.includes("filler")).length >= 4 &&
      left.length === right.length, `${left.length} / ${right.length}`);
    const marked = await page.$$eval("#right .line.changed mark", (m) => m.map((e) => e.textContent));
    check("compare: the fields that differ in a changed line are marked", marked.includes("00000055"), marked.join());
    // The walk of the changes: by button and by key.
    const selectedRow = () => page.$eval("#right .line.selected", (l) => Number(l.dataset.row)).catch(() => -1);
    const first = await selectedRow();
    await page.click("#next-change");
    const second = await selectedRow();
    await page.focus("#left");
    await page.keyboard.press("n");
    const third = await selectedRow();
    await page.keyboard.press("p");
    const back = await selectedRow();
    check("compare: next and previous change, by button and by key", first >= 0 && second > first && third > second &&
      back === second, `${first} ${second} ${third} ${back}`);
    const bytesShown = await page.$$eval("#hex .byte.held", (b) => b.length);
    check("compare: the bytes view shows the selected side's item", bytesShown > 0, String(bytesShown));
    await page.click("#changed-only");
    const filtered = await rowsWithin(page, "#compare-tree [role=treeitem]");
    check("compare: the filter keeps the changed only", filtered.length > 0 && filtered.every(([c]) => c !== "same"),
      JSON.stringify(filtered));
    await page.click("#changed-only");
    const diff = await linkText(page, "a#download-diff");
    check("compare: the comparison downloads as text", diff?.name === "Counter-vs-Counter.diff" &&
      diff.text.startsWith("--- Counter.class (310 bytes)\n+++ Counter.class (318 bytes)\n1 method changed;") &&
      diff.text.includes("\n+ixor\n"), JSON.stringify(diff).slice(0, 300));
    await page.click("#end-compare");
    const back1 = await page.evaluate(() => [document.body.dataset.mode ?? "", document.querySelectorAll("#listing .line").length]);
    check("compare: back to one file", back1[0] === "" && back1[1] > 0, JSON.stringify(back1));
  }
  {
    // Edges: the same file; a new choice ends a comparison; a class against an archive; too large.
    await compareInPage(page, version("inserted", "old", "Counter"));
    const same = await page.$eval("#compare-summary", (e) => e.textContent);
    check("compare: a file with itself is the same bytes", same.endsWith(": the same bytes."), same);
    await page.click("#sample");
    await page.waitForFunction(() => document.body.dataset.state === "done");
    check("compare: a new choice ends the comparison", await page.evaluate(() => !document.body.dataset.mode));
    await compareInPage(page, path.join(archives, "stored.jar"), "refused");
    const refused = await page.$eval("#status", (e) => e.textContent);
    check("compare: a class and an archive are not compared, and the page says why",
      refused.includes("one is an archive and the other a class file"), refused);
    await listInPage(page, version("inserted", "old", "Counter"));
    await compareInPage(page, huge, "refused");
    const large = await page.$eval("#status", (e) => e.textContent);
    check("compare: a file too large to compare is refused with a message", large.includes("too large to compare"), large);
    // Two files dropped at once are compared.
    await dropFiles(page, [version("field_removed", "old", "Point"), version("field_removed", "new", "Point")]);
    await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
    const dropped = await page.$eval("#compare-summary", (e) => e.textContent);
    check("compare: two files dropped are compared", dropped.includes("1 field removed"), dropped);
  }
  {
    // Two jars by entry; a changed class entry opens its comparison.
    await listInPage(page, path.join(archives, "old.jar"), "archive");
    await compareInPage(page, path.join(archives, "new.jar"), "archives");
    const entries = await page.$$eval("#entries [role=treeitem][data-name]", (rows) => rows.map((r) => `${r.dataset.name}:${r.dataset.change}`));
    const note = await page.$eval("#entries-note", (e) => e.textContent);
    check("compare: two jars by entry", ["META-INF/MANIFEST.MF:changed", "p/Counter.class:changed", "p/Greeter.class:same",
      "p/Point.class:removed", "p/Limits.class:added"].every((e) => entries.includes(e)) &&
      note.startsWith("5 entries: 2 changed, 1 added, 1 removed, 1 the same"), `${entries.join()} ${note}`);
    await page.click('#entries [data-name="p/Counter.class"]');
    await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
    const entrySummary = await page.$eval("#compare-summary", (e) => e.textContent);
    check("compare: a changed entry opens its comparison", entrySummary.includes("1 method changed"), entrySummary);
    await listInPage(page, path.join(archives, "many-old.jar"), "archive");
    await compareInPage(page, path.join(archives, "many-new.jar"), "archives");
    const many = await page.$eval("#entries-note", (e) => e.textContent);
    check("compare: two jars of 10,000 entries by entry", many.startsWith("10000 entries: 1000 changed"), many);
  }
  {
    // Two 2 MB classes of two seeds; a changed method selected.
    const seeds = [1, 2].map((seed) => {
      const file = path.join(work, `Seed${seed}.class`);
      execFileSync("python3", [path.join(here, "..", "..", "bench", "make_class.py"), "2", file, "60000", String(seed)]);
      return file;
    });
    await listInPage(page, seeds[0]);
    await compareInPage(page, seeds[1]);
    const pair = await page.$eval("#compare-summary", (e) => e.textContent);
    check("compare: the two 2 MB classes differ in their methods", pair.startsWith("Seed1.class and Seed2.class: ") &&
      pair.includes(" methods changed"), pair);
    await page.evaluate(() => {
      const rows = [...document.querySelectorAll("#compare-tree [role=treeitem][data-change=changed]")];
      rows[rows.length - 1].click();
    });
    check("compare: selecting a changed method shows its lines", await page.$$eval("#right .line[data-line]",
      (rows) => rows.length > 0));
  }

  {
    // Every class of an archive searched: the index, each query kind, a result chosen, Back, the
    // classes one after another, a class named followed, Cancel.
    await listInPage(page, path.join(archives, "search.jar"), "archive");
    await paintedWhile(page, "indexing", "#index-archive");
    const said = await page.$eval("#index-note", (e) => e.textContent);
    check("search: the index says what it holds, stopped and skipped", /^6 of 7 classes indexed, about 0\.\d MB held; 1 stopped at an error, indexed up to it; 1 skipped \(p\/Broken.class: /.test(said) && said.includes("CRC-32"), said);
    const query = async (text) => {
      await page.$eval("#archive-search", (input, t) => {
        input.value = t;
        input.dispatchEvent(new Event("input"));
      }, text);
      return page.$$eval("#archive-results button.result", (rows) => rows.map((r) => `${r.dataset.entry}@${r.dataset.line}: ${r.textContent}`));
    };
    const needle = await query("needle");
    check("search: a text in three classes (and the one cut short)", needle.map((r) => r.split("@")[0]).join() ===
      "p/A.class,p/B.class,p/C.class,p/Cut.class", needle.join(" | "));
    const uses = await query("uses:p/Util.tag");
    check("search: the users of a method, each instruction in its member", uses.length === 4 &&
      uses.filter((r) => r.includes("String d(): uses Methodref")).length === 2, uses.join(" | "));
    const named = await query("uses:p.Mark");
    check("search: a class named from two", [...new Set(named.map((r) => r.split("@")[0]))].join() === "p/B.class,p/C.class",
      named.join(" | "));
    const member = await query("tag(Ljava/lang/String;)");
    check("search: a member by name and descriptor", member.length === 1 && member[0].startsWith("p/Util.class@"), member.join());
    await query("uses:p/Util.tag");
    const target = await page.$eval('#archive-results button.result[data-entry="p/C.class"]', (b) => Number(b.dataset.line));
    await page.click('#archive-results button.result[data-entry="p/C.class"]');
    await page.waitForFunction(() => document.body.dataset.state === "done" &&
      document.querySelector("#status").textContent.startsWith("p/C.class"));
    const line = await page.$eval("#listing .line.selected", (l) => Number(l.dataset.line)).catch(() => -1);
    check("search: choosing a result lists its entry at its line", line === target, `${line} / ${target}`);
    await page.click("#results-back");
    const focused = await page.evaluate(() => document.activeElement?.dataset.entry ?? "");
    check("search: Back returns to the result chosen", focused === "p/C.class", focused);
    await page.click("#next-class");
    await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("p/Cut.class"));
    await page.click("#prev-class");
    await page.waitForFunction(() => document.body.dataset.state === "done" &&
      document.querySelector("#status").textContent.startsWith("p/C.class"));
    check("search: the next and the previous class", true);
    // The instruction that makes a p.Mark: new, naming the Class constant of the Utf8 p/Mark.
    const cLines = nativeLines(path.join(here, "..", "java", "search", "p", "C.class"));
    const indexOf = (line) => line.match(/\[(\w{4})\]/)[1];
    const utf8 = indexOf(cLines.find((t) => t.endsWith("Utf8: p/Mark")));
    const markClass = indexOf(cLines.find((t) => / Class +name : /.test(t) && t.trimEnd().endsWith(utf8)));
    await clickLine(page, cLines.find((t) => new RegExp(` new +${markClass}$`).test(t.trimEnd())).slice(0, 7));
    const link = await page.$eval("#class-entry", (b) => (b.hidden ? "" : b.textContent));
    check("search: a class the line names, held by the archive, is offered", link === "Open p.Mark", link);
    if (link) {
      await page.click("#class-entry");
      await page.waitForFunction(() => document.body.dataset.state === "done" &&
        document.querySelector("#status").textContent.startsWith("p/Mark.class"));
    }
    // Two classes of the one archive compared: the one listed, then the one chosen.
    await page.click("#compare-entry");
    await page.click('#entries [data-name="p/A.class"]');
    await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
    const two = await page.$eval("#compare-summary", (e) => e.textContent).catch(() => "");
    check("compare: two classes of one archive", two.startsWith("p/Mark.class and p/A.class: ") &&
      two.includes("different classes: p/Mark and p/A, compared anyway"), two);
    await page.click("#end-compare");
    // An archive's archives are indexed as its own entries are, and their classes answer queries.
    await listInPage(page, path.join(archives, "nested.jar"), "archive");
    await paintedWhile(page, "indexing", "#index-archive");
    const inner = await page.$eval("#index-note", (e) => e.textContent);
    const nested = await query("hello");
    check("search: the classes of a jar inside the jar indexed and found", inner.startsWith("2 of 2 classes indexed") &&
      nested.length > 0 && nested.every((r) => r.includes("inner.jar") && r.includes("pkg/Hello.class")), `${inner} | ${nested.join(" | ")}`);
    // The index of 10,000 classes: its time against the program's, a query, and the page painting.
    await listInPage(page, path.join(archives, "many-old.jar"), "archive");
    const cancelled = await page.evaluate(() => new Promise((done) => {
      document.querySelector("#index-archive").click();
      setTimeout(() => {
        document.querySelector("#cancel").click();
        setTimeout(() => done(document.querySelector("#index-note").textContent), 200);
      }, 300);
    }));
    check("search: Cancel stops the index and says so", / classes cancelled/.test(cancelled), cancelled);
    await paintedWhile(page, "indexing", "#index-archive");
    const note = await page.$eval("#index-note", (e) => e.textContent);
    await page.$eval("#archive-search", (input) => {
      input.value = "uses:java/io/PrintStream.println";
      input.dispatchEvent(new Event("input"));
    });
    const answered = await page.$eval("#archive-results-count", (e) => e.textContent);
    check("search: 10,000 classes indexed", note.startsWith("10000 of 10000 classes indexed"), note);
    check("search: a query over 10,000 classes answers", answered.startsWith("10000 results"), answered);
    // The JDK's java.base, where this machine has it: indexed, and the memory its records hold said.
    const base = path.join(archives, "java.base.jar");
    if (fs.existsSync(base)) {
      await listInPage(page, base, "archive");
      await paintedWhile(page, "indexing", "#index-archive");
      const said = await page.$eval("#index-note", (e) => e.textContent);
      check("search: java.base indexed, the memory its records hold said",
        /^6\d\d\d of 6\d\d\d classes indexed, about \d+\.\d MB held/.test(said), said.slice(0, 200));
    } else {
      skip("the index of java.base", "this machine's JDK has no jmods");
    }
  }

  // 7. Nothing left the page: every request was for the page itself or its own blob and data.
  const outside = requests.filter((u) => !/^(file|blob|data):/.test(u));
  check("no request leaves the page", outside.length === 0, outside.join(" "));
  check("no error in the page", problems.length === 0, problems.join(" | "));
  await page.close();

  // 8. The same page from a static server on this machine.
  const html = fs.readFileSync(pagePath);
  const server = http.createServer((req, res) => {
    res.writeHead(req.url === "/" ? 200 : 404, { "content-type": "text/html" });
    res.end(req.url === "/" ? html : "");
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const served = await browser.newPage();
  const servedRequests = [];
  served.on("request", (request) => servedRequests.push(request.url()));
  const servedProblems = [];
  served.on("console", (message) => { if (message.type() === "error") servedProblems.push(message.text()); });
  const origin = `http://127.0.0.1:${server.address().port}/`;
  await served.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (e) => {
      document.documentElement.dataset.violations = `${document.documentElement.dataset.violations ?? ""} ${e.blockedURI}`;
    });
  });
  await served.goto(origin);
  await served.click("#sample");
  await served.waitForFunction(() => document.body.dataset.state === "done" &&
    document.querySelector("#status").textContent.startsWith("Hello.class:"));
  const servedReport = await served.$eval("#report", (r) => r.textContent);
  check("the page from a static server lists the sample", servedReport === "\nno errors\n");
  const others = servedRequests.filter((u) => u !== origin && !/^(blob|data):/.test(u));
  check("the served page asks for nothing but itself", others.length === 0, others.join(" "));
  await new Promise((r) => setTimeout(r, 500));  // a browser asks for an icon after the load
  const violations = await served.evaluate(() => document.documentElement.dataset.violations ?? "");
  check("the served page breaks none of its own policy, its icon included", violations === "" &&
    !servedProblems.some((p) => /Content.Security|favicon/i.test(p)), `${violations} ${servedProblems.join(" | ")}`);
  server.close();
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (reclicks) console.log(`download clicks repeated after Chromium dropped them: ${reclicks}`);
console.log(`${passed} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
