// The page's cases of layout: what lies in the viewport at a phone's and a desktop's sizes, the
// splitter, scrolled views' last rows, a wheel step.

import { bottomRowShown, keys, listInPage } from "./harness.mjs";

export default ({ hello, named, archive, big }) => [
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
