// Page cases of links, the structure's download and marks: a link copied from a selection and
// opened in a fresh page, into a jar's entry (and a jar's jar's), onto a changed file, one that
// names nothing, one of 10,000 characters and one with a format character; the structure as the
// page downloads it against the same made from the records in node; marks saved and loaded again.
// Each checks what the user sees inside the viewport.
import fs from "node:fs";
import path from "node:path";
import { crc32 } from "../../../web/archive.js";
import { structureText } from "../../../web/structure_json.js";
import { program, shownRun } from "../program.mjs";
import { linkText } from "./harness.mjs";

const HELLO = { size: 726, crc: "aeb86b37" };
const MAIN = "m=main(%5BLjava/lang/String%3B)V";

// Whether the element that selector finds lies inside the window and inside its view.
// Found and measured in one step, so that a row drawn anew meanwhile is not measured detached.
const inView = (page, selector) => page.evaluate((s) => {
  const e = document.querySelector(s);
  const r = e.getBoundingClientRect();
  const view = e.closest(".view")?.getBoundingClientRect() ?? { top: 0, bottom: innerHeight, left: 0, right: innerWidth };
  return r.height > 0 && r.top >= Math.max(view.top, 0) - 1 && r.bottom <= Math.min(view.bottom, innerHeight) + 1 &&
    r.left < Math.min(view.right, innerWidth);
}, selector).catch(() => false);

// The page's text on the clipboard after a click on selector.
async function copiedBy(page, selector) {
  await page.evaluate(() => {
    Object.defineProperty(navigator, "clipboard", { configurable: true,
      value: { writeText: async (text) => { document.body.dataset.copied = text; } } });
  });
  await page.click(selector);
  await page.waitForFunction(() => document.body.dataset.copied !== undefined);
  return page.evaluate(() => document.body.dataset.copied);
}

// The page opened afresh at link, and what its note says, with whether it is in sight.
async function openLink(page, link) {
  await page.goto("about:blank");
  await page.goto(link);
  const note = await page.$eval("#place-note", (n) => (n.hidden ? "" : n.textContent));
  return { note, shown: note === "" || await inView(page, "#place-note") };
}

const placeNote = (page) => page.$eval("#place-note", (n) => (n.hidden ? "" : n.textContent));

export function linkCases({ hello, archives, work, pagePath, web, listInPage, clickLine, selectedText, java }) {
  const pageUrl = `file://${path.resolve(pagePath)}`;
  const stored = path.join(archives, "stored.jar");
  const storedBytes = fs.readFileSync(stored);
  const jar = `file=stored.jar;size=${storedBytes.length};crc=${crc32(storedBytes).toString(16).padStart(8, "0")}`;
  const hashOf = (fields) => `${pageUrl}#file=Hello.class;size=${HELLO.size};crc=${HELLO.crc};${fields}`;
  // A link opened, the file chosen: what the note says after, and the selected line, in sight.
  const follow = async (page, link, file, state = "done") => {
    const before = await openLink(page, link);
    await listInPage(page, file, state);
    await page.waitForFunction(() => document.querySelector("#listing .line.selected") ||
      !document.querySelector("#place-note").hidden, { timeout: 5000 }).catch(() => null);
    const line = await selectedText(page);
    return { before, after: await placeNote(page), line, seen: line !== null && await inView(page, "#listing .line.selected") };
  };
  return [
    { name: "links: a link copied from a line opens in a fresh page at that line once the file is chosen", file: hello,
      check: async (page) => {
        const sizes = [[1280, 720], [390, 844]];
        const said = [];
        let ok = true;
        for (const [width, height] of sizes) {
          await page.setViewport({ width, height });
          await listInPage(page, hello);
          await clickLine(page, "0297 : ");
          const link = await copiedBy(page, "#copy-link");
          const got = await follow(page, link, hello);
          ok &&= link.endsWith(`#file=Hello.class;size=726;crc=aeb86b37;${MAIN};pc=1d`) &&
            got.before.note === "This link points into Hello.class, 726 bytes: choose Hello.class to go there." &&
            got.before.shown && got.line?.startsWith("0297 : ") && got.seen && got.after === "";
          said.push(`${width}x${height}: ${link.split("#")[1]} / ${got.before.note} / ${got.line} in sight ${got.seen}`);
        }
        await page.setViewport({ width: 1400, height: 900 });
        return [ok, said.join(" | ")];
      } },
    { name: "links: the way taken is walked by Back and Forward, and the selection adds nothing to the address's history",
      file: hello,
      check: async (page) => {
        const got = await follow(page, hashOf(`${MAIN};pc=7`), hello);
        const length = await page.evaluate(() => history.length);
        await page.click("#listing .line.selected .ref");
        const followed = await selectedText(page);
        await page.click("#back");
        const back = await selectedText(page);
        await page.click("#forward");
        const forward = await selectedText(page);
        // The fragment is written a moment after the selection last moved.
        await page.waitForFunction(() => location.hash.endsWith(";t=pool;i=9"), { timeout: 3000 }).catch(() => null);
        const after = await page.evaluate(() => [history.length, location.hash]);
        return [got.line?.startsWith("0281 : ") && followed?.startsWith("0044 : ") && back?.startsWith("0281 : ") &&
          forward?.startsWith("0044 : ") && after[0] === length && after[1].endsWith(";t=pool;i=9"),
        `${got.line} / ${followed} / ${back} / ${forward} / ${after}`];
      } },
    { name: "links: the listing's menu copies a link, and marks the line from the keyboard", file: hello,
      check: async (page) => {
        await clickLine(page, "027e : ");
        const box = await (await page.$("#listing .line.selected")).boundingBox();
        await page.mouse.click(box.x + 12, box.y + box.height / 2, { button: "right" });
        const seen = await inView(page, "#listing-menu");
        const link = await copiedBy(page, '#listing-menu [data-does="copy-link"]');
        const closed = await page.$eval("#listing-menu", (m) => m.hidden);
        await page.focus("#listing");
        await page.keyboard.down("Shift");
        await page.keyboard.press("F10");
        await page.keyboard.up("Shift");
        const focused = await page.evaluate(() => document.activeElement.textContent);
        await page.keyboard.press("End");
        await page.keyboard.press("Enter");
        const marked = await page.$eval("#listing .line.selected", (l) => l.classList.contains("marked"));
        const back = await page.evaluate(() => document.activeElement.id);
        await page.keyboard.press("m");
        const unmarked = await page.$eval("#listing .line.selected", (l) => !l.classList.contains("marked"));
        return [seen && link.endsWith(`${MAIN};pc=4`) && closed && focused === "Copy the lines" && marked &&
          back === "listing" && unmarked, `${seen} ${link} ${closed} ${focused} ${marked} ${back} ${unmarked}`];
      } },
    { name: "links: the panel's Copy link names a constant by its index", file: hello,
      check: async (page) => {
        await clickLine(page, "0044 : ");
        const link = await copiedBy(page, "#copy-link-panel");
        const got = await follow(page, link, hello);
        return [link.endsWith(";t=pool;i=9") && got.line?.startsWith("0044 : ") && got.seen, `${link} / ${got.line}`];
      } },
    { name: "links: a link into a jar's entry, or a jar's jar's, lists the entry when the jar is chosen", file: hello,
      check: async (page) => {
        const said = [];
        let ok = true;
        for (const [name, entry] of [["stored.jar", "pkg/Hello.class"], ["nested.jar", "BOOT-INF/lib/inner.jar!pkg/Hello.class"]]) {
          const file = path.join(archives, name);
          const bytes = fs.readFileSync(file);
          const id = `file=${name};size=${bytes.length};crc=${crc32(bytes).toString(16).padStart(8, "0")}`;
          const before = await openLink(page, `${pageUrl}#${id};entry=${entry};${MAIN};pc=4`);
          await (await page.$("input#file")).uploadFile(file);
          await page.waitForFunction((e) => document.body.dataset.state === "done" &&
            document.querySelector("#status").textContent.startsWith(`${e}:`) &&
            document.querySelector("#listing .line.selected"), { timeout: 20000 }, entry);
          const line = await selectedText(page);
          const listed = await page.$eval("#entries .entry.listed", (e) => e.textContent).catch(() => null);
          ok &&= before.note.startsWith(`This link points into ${entry} in ${name},`) && line?.startsWith("027e : ") &&
            await inView(page, "#listing .line.selected") && listed === "pkg.Hello";
          said.push(`${before.note} / ${line} / ${listed}`);
        }
        return [ok, said.join(" | ")];
      } },
    { name: "links: a changed file goes to the member by name, and says so", file: hello,
      check: async (page) => {
        const old = fs.readFileSync(java("pairs/inserted/old/Counter.class"));
        const changed = java("pairs/inserted/new/Counter.class");
        const link = `${pageUrl}#file=Counter.class;size=${old.length};crc=${crc32(old).toString(16).padStart(8, "0")};` +
          "m=total(I)I;pc=9";
        const got = await follow(page, link, changed);
        const seen = await inView(page, "#place-note");
        await listInPage(page, hello);
        const later = await placeNote(page);
        return [/not the one the link was made in .*went to total\(I\)I, the nearest place/.test(got.after) &&
          got.line !== null && got.seen && seen && later === "", `${got.after} / ${got.line} / ${later}`];
      } },
    { name: "links: a fragment that names nothing, or no place in the file, says so", file: hello,
      check: async (page) => {
        const anchor = await openLink(page, `${pageUrl}#L14`);
        const gone = await follow(page, hashOf("m=nothing()V"), hello);
        return [/not a place this page writes \(it holds words that are no part of a place\)/.test(anchor.note) &&
          anchor.shown && gone.after === "This link's place can't be shown: the place it names is not in this file.",
        `${anchor.note} / ${gone.after}`];
      } },
    { name: "links: a fragment of 10,000 characters is refused, and one with a format character shown visibly", file: hello,
      check: async (page) => {
        const long = await openLink(page, `${pageUrl}#${jar};at=`.padEnd(pageUrl.length + 10001, "0"));
        const format = await openLink(page, `${pageUrl}#file=a%E2%80%AEb.class;size=726;crc=aeb86b37`);
        const ok = long.note.includes("10000 characters long") && long.note.length < 200 && long.shown &&
          format.note.includes("a⟨U+202E⟩b.class") && !format.note.includes("\u202e");
        return [ok, `${long.note} / ${format.note}`];
      } },
    { name: "structure: the download is the structure made from the records, and names its file", file: hello,
      check: async (page) => {
        const got = await linkText(page, "#download-structure");
        const bytes = new Uint8Array(fs.readFileSync(hello));
        const expected = structureText(shownRun(program(web), "Hello.class", bytes));
        const parsed = got && JSON.parse(got.text);
        return [got?.name === "Hello.json" && got.text === expected && parsed.methods[1].name === "main" &&
          await inView(page, "#download-structure"), `${got?.name}, ${got?.text.length} characters`];
      } },
    { name: "marks: lines marked with a note are saved and loaded again onto the same file, not another", file: hello,
      check: async (page) => {
        const lineOf = () => page.$eval("#listing .line.selected", (l) => Number(l.dataset.line) + 1);
        await clickLine(page, "0297 : ");
        await page.click("#mark");
        const first = await lineOf();
        await clickLine(page, "0044 : ");
        await page.type("#mark-note", "System.out");
        const second = await lineOf();
        const saved = await linkText(page, "#download-marks");
        const file = path.join(work, "Hello.marks.json");
        fs.writeFileSync(file, saved.text);
        await listInPage(page, hello);
        const cleared = await page.$$eval("#marks li", (l) => l.length);
        await (await page.$("#marks-file")).uploadFile(file);
        await page.waitForFunction(() => document.querySelectorAll("#marks li").length === 2);
        const listed = await page.$$eval("#marks li", (l) => l.map((e) => e.textContent));
        await clickLine(page, "0044 : ");
        // (Firefox gives the mark's content as its rule, so the note is read where the rule takes it)
        const marked = await page.$eval("#listing .line.selected", (l) => [l.classList.contains("marked"), l.dataset.note]);
        const seen = await inView(page, "#listing .line.marked");
        await listInPage(page, java("pairs/inserted/old/Counter.class"));
        await (await page.$("#marks-file")).uploadFile(file);
        await page.waitForFunction(() => document.querySelector("#status").textContent.includes("not loaded"));
        const refused = await page.$eval("#status", (s) => s.textContent);
        const ok = saved.name === "Hello.marks.json" && cleared === 0 && listed.join() === `line ${second}: System.out,line ${first}` &&
          marked[0] && marked[1] === "System.out" && seen &&
          /its marks are for Hello.class, 726 bytes with CRC-32 aeb86b37, and this file differs/.test(refused);
        return [ok, `${saved.name} ${cleared} ${listed.join()} ${marked} ${refused}`];
      } },
  ];
}
