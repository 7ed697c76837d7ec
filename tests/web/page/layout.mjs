// The page's cases of layout: what lies in the viewport at a phone's and a desktop's sizes (the
// rooms, the archive's summary, a comparison's sides, nothing sideways on a phone), the splitter,
// scrolled views' last rows, a wheel step.

import { bottomRowShown, clickLine, compareInPage, keys, linkText, listInPage } from "./harness.mjs";

// ---- The layout: what each room shows inside the window, at the sizes people use ----------------

const DESKTOPS = [[1280, 720], [1366, 768], [1920, 1080]];
const PHONE = [[390, 844]];

// The rows of a view that lie wholly in sight: inside the view's own box (its scroll bars left out)
// and inside the window; with the page's own scroll, which must be none.
const rowsInSight = (page, view, row) => page.evaluate((v, r) => {
  const element = document.querySelector(v);
  const box = element.getBoundingClientRect();
  const top = Math.max(box.top + element.clientTop, 0);
  const bottom = Math.min(box.top + element.clientTop + element.clientHeight, innerHeight);
  const right = Math.min(box.left + element.clientLeft + element.clientWidth, innerWidth);
  const seen = [...element.querySelectorAll(r)].filter((e) => {
    const b = e.getBoundingClientRect();
    return b.height > 0 && b.top >= top - 0.5 && b.bottom <= bottom + 0.5 && b.left < right && b.right > box.left;
  });
  return { rows: seen.length, scrolled: scrollY };
}, view, row);

// Whether an element lies wholly inside the window.
const inWindow = (page, selector) => page.$eval(selector, (e) => {
  const b = e.getBoundingClientRect();
  return b.width > 0 && b.height > 0 && b.top >= 0 && b.left >= 0 && b.bottom <= innerHeight && b.right <= innerWidth;
}).catch(() => false);

// What scrolls sideways: the page's width past the window's, and the controls shown that lie
// outside it, by id or text.
const sideways = (page) => page.evaluate(() => {
  const outside = [...document.querySelectorAll("button, input, select, a.button, [role=tab], label.switch")].filter((e) => {
    const b = e.getBoundingClientRect();
    return b.width > 0 && getComputedStyle(e).visibility !== "hidden" && e.closest(".idle") === null &&
      (b.left < -0.5 || b.right > innerWidth + 0.5);
  }).map((e) => e.id || e.textContent.trim().slice(0, 20));
  return { over: document.documentElement.scrollWidth - innerWidth, outside };
});

// A query typed in the search of every class (which indexes the archive first), once the index is
// made and the count final.
async function typeQuery(page, text) {
  await page.$eval("#archive-search", (input) => { input.value = ""; });
  await page.type("#archive-search", text);
  await page.waitForFunction(() => / classes indexed/.test(document.querySelector("#index-note").textContent) &&
    !document.querySelector("#archive-results-count").textContent.endsWith("so far"), { timeout: 60000 });
}

// The right end of each instruction line's text (its offset, mnemonic and operands, not the
// names beside it) past its side's visible width, in pixels: the most of any line drawn.
const instructionsCut = (page, side) => page.$eval(side, (view) => {
  const right = view.getBoundingClientRect().left + view.clientLeft + view.clientWidth;
  let most = -Infinity;
  let lines = 0;
  for (const div of view.querySelectorAll(".line[data-line]")) {
    const text = [...div.childNodes].filter((n) => !n.classList?.contains("names")).map((n) => n.textContent).join("");
    // An instruction: three indices, then a mnemonic and operands, with no field's " : ".
    const code = /^\w{4} : .*?(\[\w{4}\] ){3}(\w.*)$/.exec(text);
    if (!code || code[2].includes(" : ")) continue;
    const range = document.createRange();
    range.setStart(div, 0);
    const last = [...div.childNodes].filter((n) => !n.classList?.contains("names")).pop();
    range.setEndAfter(last);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0);
    most = Math.max(most, Math.max(...rects.map((r) => r.right)) - right);
    lines++;
  }
  return { most, lines };
});

// The rooms' figures: each case at every size it names, from the file it opens (listed, or open
// as an archive), the page unscrolled as a file opened fresh.
const roomCases = ({ hello, archive, version }) => {
  const counter = (side) => version("inserted", side, "Counter");
  const limits = (side) => version("constant_changed", side, "Limits");
  return [
    { name: "the archive's room: at least 15 rows of its tree", file: archive("many-old.jar"), state: "archive",
      sizes: DESKTOPS,
      check: async (page) => {
        const seen = await rowsInSight(page, "#entries", ".entry");
        return [seen.rows >= 15 && seen.scrolled === 0, JSON.stringify(seen)];
      } },
    { name: "an archive with no class chosen: its summary in the main area, no empty pane", file: archive("stored.jar"),
      state: "archive", sizes: DESKTOPS,
      check: async (page) => {
        await page.waitForFunction(() => !document.querySelector("#summary-facts").textContent.includes("…"));
        const facts = await page.$$eval("#summary-facts dt", (dts) => dts.map((dt) => `${dt.textContent}: ${dt.nextElementSibling.textContent}`).join(" | "));
        const empty = await page.evaluate(() => ["#listing", "#hex"].filter((v) => document.querySelector(v).getBoundingClientRect().width > 0));
        const ok = await inWindow(page, "#summary-facts") && facts === "Class files: 2 | Other entries: 1 | " +
          "Classes by folder: pkg/ 2 | Main class: none named";
        return [ok && empty.length === 0, `${facts} | shown: ${empty}`];
      } },
    { name: "the search's room: the count and at least 10 results in sight as a query is typed", file: archive("search.jar"),
      state: "archive", sizes: DESKTOPS,
      check: async (page) => {
        await typeQuery(page, "a");
        const count = await inWindow(page, "#archive-results-count");
        const seen = await rowsInSight(page, "#archive-results", "button.result");
        const tab = await page.$eval("#tab-search", (t) => t.getAttribute("aria-selected"));
        return [count && seen.rows >= 10 && seen.scrolled === 0 && tab === "true", `count ${count}, ${JSON.stringify(seen)}, tab ${tab}`];
      } },
    { name: "the outline's room: at least 15 rows, and the listing at least 25 lines", file: hello, sizes: DESKTOPS,
      check: async (page) => {
        await clickLine(page, "027e : a20022");
        const outline = await rowsInSight(page, "#outline", ".node");
        const listing = await rowsInSight(page, "#listing", ".line");
        return [outline.rows >= 15 && listing.rows >= 25 && outline.scrolled === 0 && listing.scrolled === 0,
          `outline ${JSON.stringify(outline)}, listing ${JSON.stringify(listing)}`];
      } },
    { name: "the rooms are tabs: each names its panel, shows it alone, and a choice keeps its room", file: archive("search.jar"),
      state: "archive", sizes: [[1366, 768]],
      check: async (page) => {
        const shown = () => page.evaluate(() => [...document.querySelectorAll("[role=tab]")].filter((t) => !t.hidden).map((t) => {
          const panel = document.getElementById(t.getAttribute("aria-controls"));
          return `${t.id}:${t.getAttribute("aria-selected")}:${panel.getAttribute("role")}:${panel.getBoundingClientRect().height > 0}`;
        }).join());
        const rooms = [];
        for (const tab of ["#tab-outline", "#tab-search", "#tab-archive"]) {
          await page.click(tab);
          rooms.push(await shown());
        }
        await page.click('#entries [data-name="p/A.class"]');
        await page.waitForFunction(() => document.body.dataset.state === "done");
        const afterEntry = await shown();
        await page.focus("#tab-archive");
        await page.keyboard.press("ArrowRight");
        const byKey = await page.evaluate(() => document.activeElement.id);
        await typeQuery(page, "needle");
        await page.click('#archive-results button.result[data-entry="p/B.class"]');
        await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("p/B.class"));
        const afterResult = await shown();
        const want = (room) => ["archive", "search", "outline"].map((r) => `tab-${r}:${r === room}:tabpanel:${r === room}`).join();
        return [rooms.join("|") === [want("outline"), want("search"), want("archive")].join("|") &&
          afterEntry === want("archive") && byKey === "tab-search" && afterResult === want("search"),
          `${rooms.join(" | ")} / ${afterEntry} / ${byKey} / ${afterResult}`];
      } },
    ...[["two class files", counter("old"), "done", (page) => compareInPage(page, counter("new"))],
      ["a class of two jars, beside the archive's room", archive("old.jar"), "archive", async (page) => {
        await compareInPage(page, archive("new.jar"), "archives");
        // Clicked once where it stands: the background comparisons mark the rows, not draw them anew.
        await page.$eval('#entries [data-name="p/Counter.class"]', (row) => row.click());
        await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
      }]].map(([what, file, state, reach]) => ({
      name: `${what} compared: every instruction in full on both sides, scrolled together both ways, with names`,
      file, state, sizes: DESKTOPS,
      check: async (page) => {
        await reach(page);
        const cut = [await instructionsCut(page, "#left"), await instructionsCut(page, "#right")];
        // The right side follows as far as it can go: its lines may be narrower.
        const together = await page.evaluate(async () => {
          const [left, right] = ["#left", "#right"].map((s) => document.querySelector(s));
          left.scrollLeft = 30;
          left.scrollTop = 36;
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          const got = [right.scrollLeft === Math.min(left.scrollLeft, right.scrollWidth - right.clientWidth),
            right.scrollTop === left.scrollTop, left.scrollLeft > 0, left.scrollTop > 0];
          left.scrollLeft = 0;
          return got;
        });
        const names = await page.$$eval("#right .line .names", (n) => [n.length, n[0] && getComputedStyle(n[0]).userSelect]);
        const ok = cut.every((c) => c.lines > 10 && c.most <= 0.5) && together[0] && together[1] && names[0] > 0 &&
          names[1] === "none";
        return [ok, `${JSON.stringify(cut)} ${together} ${names}`];
      } })),
    { name: "one column: the removed rows, then the added, each with its side's offset", file: limits("old"),
      sizes: [[1366, 768], [390, 844]],
      check: async (page) => {
        await compareInPage(page, limits("new"));
        const narrow = await page.evaluate(() => innerWidth < 900);
        if (!narrow) await page.click("#unified");
        const rows = await page.$$eval("#left .line[data-line]", (r) => r.map((e) =>
          `${e.className.replace(/line|selected/g, "").trim()}:${e.textContent.replace(/ +/g, " ").slice(0, 41)}`));
        const right = await page.$eval("#right", (v) => v.getBoundingClientRect().width);
        if (!narrow) await page.click("#unified");
        const at = (row) => rows.indexOf(row);
        // sipush 1000 became sipush 5000, at 0x011b on both sides.
        const removed = at("changed removed:011b : 1103e8 [0001] [0000] [0000] sipush");
        const added = at("changed added:011b : 111388 [0001] [0000] [0000] sipush");
        const ok = removed > 0 && added === removed + 1 && rows[removed - 1].startsWith(":") && right === 0;
        return [ok, `${rows.filter((r) => r.includes("added") || r.includes("removed")).join()} right ${right}`];
      } },
    { name: "two jars compared: changed only, the next and previous change, the comparison by entry", file: archive("old.jar"),
      state: "archive", sizes: [[1366, 768]],
      check: async (page) => {
        await compareInPage(page, archive("new.jar"), "archives");
        const names = () => page.$$eval("#entries [data-name]", (rows) => rows.map((r) => r.dataset.name).join());
        await page.click("#entries-changed");
        const changed = await names();
        await page.click("#entries-changed");
        await page.click("#next-entry-change");
        await page.click("#next-entry-change");
        await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
        const second = await page.$eval("#compare-summary", (e) => e.textContent).catch(() => "");
        await page.click("#prev-entry-change");
        await page.waitForFunction(() => document.querySelector("#status").textContent.startsWith("META-INF/MANIFEST.MF"));
        const back = await page.$eval("#status", (e) => e.textContent);
        const text = await linkText(page, "#download-entries");
        const ok = changed === "META-INF/MANIFEST.MF,p/Counter.class,p/Limits.class,p/Point.class" &&
          second.includes("1 method changed") && back.startsWith("META-INF/MANIFEST.MF") &&
          text?.name === "old-vs-new.entries.txt" && /^--- old\.jar \(\d+ bytes\)\n\+\+\+ new\.jar/.test(text.text) &&
          ["~p/Counter.class (", "+p/Limits.class (", "-p/Point.class ("].every((l) => text.text.includes(`\n${l}`)) &&
          !text.text.includes("Greeter");
        return [ok, `${changed} | ${second} | ${back} | ${JSON.stringify(text)}`];
      } },
    ...[["one file", hello, "done", null], ["an archive", archive("search.jar"), "archive", null],
      ["its search", archive("search.jar"), "archive", (page) => typeQuery(page, "needle")],
      ["two classes compared", counter("old"), "done", (page) => compareInPage(page, counter("new"))],
      ["two jars compared", archive("old.jar"), "archive", (page) => compareInPage(page, archive("new.jar"), "archives")]]
      .map(([mode, file, state, reach]) => ({ name: `a phone: nothing scrolls sideways, every control in reach: ${mode}`,
        file, state, sizes: PHONE,
        check: async (page) => {
          if (reach) await reach(page);
          await new Promise((r) => setTimeout(r, 200));
          const seen = await sideways(page);
          return [seen.over <= 0 && seen.outside.length === 0, JSON.stringify(seen)];
        } })),
  ];
};

// Each room case once for each of its sizes, as a case of its own (run.mjs sets the size).
const sized = (cases) => cases.flatMap((c) => c.sizes.map(([width, height]) => ({ ...c,
  name: `${c.name}, at ${width}x${height}`, size: { width, height } })));

export default (fixtures) => [...baseCases(fixtures), ...sized(roomCases(fixtures))];

const baseCases = ({ hello, named, archive, big }) => [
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
];
