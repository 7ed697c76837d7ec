// The page's cases of comparisons: two class files side by side (their summary, tree, sides, the
// walk of the changes, the filter and the download), its edges, two jars by entry, two 2 MB classes,
// and the verdict for callers with its switches and reports.
import { compareInPage, dropFiles, generated, linkText, listInPage, rowsWithin, sideRows } from "./harness.mjs";

export default ({ work, archive, version, verdictPair, huge }) => [
  { name: "two classes compared", file: version("inserted", "old", "Counter"),
    check: async (page, file, expect) => {
      await compareInPage(page, version("inserted", "new", "Counter"));
      const summary = await page.$eval("#compare-summary", (e) => e.textContent);
      expect("the summary in words", summary === "Counter.class (the first, 310 bytes) and Counter.class (the second, " +
        "318 bytes): 1 method changed; constant pool the same; header the same.", summary);
      const tree = await rowsWithin(page, "#compare-tree [role=treeitem]");
      expect("the tree marks each node", tree.some(([c, t]) => c === "changed" && t.includes("method int total(int)")) &&
        tree.some(([c, t]) => c === "same" && t.includes("header")), JSON.stringify(tree));
      const right = await sideRows(page, "right");
      const left = await sideRows(page, "left");
      const added = right.filter(([c]) => c.includes("added")).map(([, , t]) => t.slice(45).trim());
      expect("the inserted statement is four instructions added", added.slice(0, 4).join() ===
        "iload_1,iconst_1,ixor,istore_1", added.join());
      expect("the left side holds a blank beside each", left.filter(([c]) => c.includes("filler")).length >= 4 &&
        left.length === right.length, `${left.length} / ${right.length}`);
      // The changed line (a line number moved by the statement) stands at the method's end.
      const marked = await page.evaluate(() => new Promise((done) => {
        const view = document.getElementById("right");
        const top = view.scrollTop;
        view.scrollTop = view.scrollHeight;
        const drawn = (then) => requestAnimationFrame(() => requestAnimationFrame(then));
        drawn(() => {
          const marks = [...view.querySelectorAll(".line.changed mark")].map((e) => e.textContent);
          view.scrollTop = top;
          drawn(() => done(marks));  // both sides back where they were before the walk below
        });
      }));
      expect("the fields that differ in a changed line are marked", marked.includes("0009"), marked.join());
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
      expect("next and previous change, by button and by key", first >= 0 && second > first && third > second &&
        back === second, `${first} ${second} ${third} ${back}`);
      const bytesShown = await page.$$eval("#hex .byte.held", (b) => b.length);
      expect("the bytes view shows the selected side's item", bytesShown > 0, String(bytesShown));
      await page.click("#changed-only");
      const filtered = await rowsWithin(page, "#compare-tree [role=treeitem]");
      expect("the filter keeps the changed only", filtered.length > 0 && filtered.every(([c]) => c !== "same"),
        JSON.stringify(filtered));
      await page.click("#changed-only");
      const diff = await linkText(page, "a#download-diff");
      expect("the comparison downloads as text", diff?.name === "Counter-vs-Counter.diff" &&
        diff.text.startsWith("--- Counter.class (310 bytes)\n+++ Counter.class (318 bytes)\n1 method changed;") &&
        diff.text.includes("\n+ixor\n"), JSON.stringify(diff).slice(0, 300));
      await page.click("#end-compare");
      const back1 = await page.evaluate(() => [document.body.dataset.mode ?? "", document.querySelectorAll("#listing .line").length]);
      expect("back to one file", back1[0] === "" && back1[1] > 0, JSON.stringify(back1));
    } },
  { name: "the edges of a comparison", file: version("inserted", "old", "Counter"),
    check: async (page, file, expect) => {
      // Edges: the same file; a new choice ends a comparison; a class against an archive; too large.
      await compareInPage(page, version("inserted", "old", "Counter"));
      const same = await page.$eval("#compare-summary", (e) => e.textContent);
      expect("a file with itself is the same bytes", same.endsWith(": the same bytes."), same);
      await page.click("#sample");
      await page.waitForFunction(() => document.body.dataset.state === "done");
      expect("a new choice ends the comparison", await page.evaluate(() => !document.body.dataset.mode));
      await compareInPage(page, archive("stored.jar"), "refused");
      const refused = await page.$eval("#status", (e) => e.textContent);
      expect("a class and an archive are not compared, and the page says why",
        refused.includes("one is an archive and the other a class file"), refused);
      await listInPage(page, version("inserted", "old", "Counter"));
      await compareInPage(page, huge, "refused");
      const large = await page.$eval("#status", (e) => e.textContent);
      expect("a file too large to compare is refused with a message", large.includes("too large to compare"), large);
      // Two files dropped at once are compared.
      await dropFiles(page, [version("field_removed", "old", "Point"), version("field_removed", "new", "Point")]);
      await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
      const dropped = await page.$eval("#compare-summary", (e) => e.textContent);
      expect("two files dropped are compared", dropped.includes("1 field removed"), dropped);
    } },
  { name: "two jars compared by entry", file: archive("old.jar"), state: "archive",
    check: async (page, file, expect) => {
      // Two jars by entry; a changed class entry opens its comparison.
      await compareInPage(page, archive("new.jar"), "archives");
      const entries = await page.$$eval("#entries [role=treeitem][data-name]", (rows) => rows.map((r) => `${r.dataset.name}:${r.dataset.change}`));
      const note = await page.$eval("#entries-note", (e) => e.textContent);
      expect("two jars by entry", ["META-INF/MANIFEST.MF:changed", "p/Counter.class:changed", "p/Greeter.class:same",
        "p/Point.class:removed", "p/Limits.class:added"].every((e) => entries.includes(e)) &&
        note.startsWith("5 entries: 2 changed, 1 added, 1 removed, 1 the same"), `${entries.join()} ${note}`);
      await page.click('#entries [data-name="p/Counter.class"]');
      await page.waitForFunction(() => document.body.dataset.compare === "classes", { timeout: 20000 }).catch(() => null);
      const entrySummary = await page.$eval("#compare-summary", (e) => e.textContent);
      expect("a changed entry opens its comparison", entrySummary.includes("1 method changed"), entrySummary);
      await listInPage(page, archive("many-old.jar"), "archive");
      await compareInPage(page, archive("many-new.jar"), "archives");
      const many = await page.$eval("#entries-note", (e) => e.textContent);
      expect("two jars of 10,000 entries by entry", many.startsWith("10000 entries: 1000 changed"), many);
    } },
  { name: "two jars whose entry's CRC-32 lies", file: archive("crc-old.jar"), state: "archive",
    check: async (page, file, expect) => {
      // An entry whose size and CRC-32 agree but whose bytes differ is found by its bytes, and a
      // folder counts as a folder.
      await compareInPage(page, archive("crc-lying.jar"), "archives");
      await page.waitForFunction(() => /by their bytes/.test(document.getElementById("entries-note").textContent),
        { timeout: 20000 }).catch(() => null);
      const note = await page.$eval("#entries-note", (e) => e.textContent);
      const data = await page.$eval('#entries [data-name="p/data.bin"]', (r) => r.dataset.change).catch(() => null);
      expect("an entry of a CRC-32 that lies is changed by its bytes", data === "changed" && note ===
        "2 entries: 1 changed, 0 added, 0 removed, 1 the same; 2 folders: 0 changed, 1 added, 0 removed, 1 the same; " +
        "1 found changed by their bytes, though their sizes and CRC-32s agree", `${data} ${note}`);
    } },
  { name: "the verdict for callers leads, marks the tree, filters it and downloads", file: verdictPair("method_removed", "old"),
    check: async (page, file, expect) => {
      await compareInPage(page, verdictPair("method_removed", "new"));
      const [said, verdict, seen] = await page.$eval("#compare-verdict", (e) => {
        const r = e.getBoundingClientRect();
        return [e.textContent, e.dataset.verdict, r.width > 0 && r.top >= 0 && r.bottom <= innerHeight];
      });
      expect("the verdict in words, in sight", said === "breaks callers: public method `int f(int)` removed." &&
        verdict === "breaks" && seen, `${said} ${verdict} ${seen}`);
      const verdicts = () => page.$$eval("#compare-tree [role=treeitem]", (rows) => rows.map((r) => [r.dataset.verdict, r.textContent]));
      const marks = await verdicts();
      expect("each node drawn carries its verdict", marks.length > 0 &&
        marks.every(([v]) => ["breaks", "source", "inlined", "compatible"].includes(v)), JSON.stringify(marks));
      await page.click("#breaking-only");
      const breaking = await verdicts();
      expect("breaking only: the methods and the method removed, nothing compatible", breaking.length === 2 &&
        /methods/.test(breaking[0][1]) && breaking[1][1].includes("method int f(int)") &&
        breaking.every(([v]) => v === "breaks"), JSON.stringify(breaking));
      await page.click("#breaking-only");
      // The reports, as their links give them.
      const report = async (id) => (await linkText(page, `a#${id}`))?.text ?? "";
      const json = JSON.parse(await report("download-diff-json"));
      const removed = json.changes.find((c) => c.path === "Api#method int f(int)");
      expect("the JSON report: its schema, the verdict and each change", json.format === "klasdump-comparison" &&
        json.version === 1 && json.verdict === "breaks" && removed?.verdict === "breaks" && removed.change === "removed" &&
        json.changes.every((c) => typeof c.path === "string" && ["breaks", "source", "inlined", "compatible"].includes(c.verdict)),
      JSON.stringify(json).slice(0, 300));
      const md = await report("download-diff-md");
      expect("the Markdown report: the verdict, the table and the differing lines",
        md.startsWith("# Api.class → Api.class\n\n**breaks callers: public method `int f(int)` removed**") &&
        md.includes("| removed | Api#method int f(int) | breaks callers |") && md.includes("```diff\n"), md.slice(0, 300));
      // A rebuild that differs only in its line numbers, with debug information set aside.
      await listInPage(page, verdictPair("lines_only", "old"));
      await compareInPage(page, verdictPair("lines_only", "new"));
      await page.click("#aside-debug");
      const aside = await page.$eval("#compare-verdict", (e) => e.textContent);
      await page.click("#aside-debug");
      expect("debug information set aside says so in one line",
        /^compatible: no change but what is set aside; \d+ parts changed only in debug information, set aside\.$/.test(aside), aside);
      // Two jars: each class entry judged, and the classes by package.
      await listInPage(page, archive("old.jar"), "archive");
      await compareInPage(page, archive("new.jar"), "archives");
      await page.waitForFunction(() => document.querySelectorAll("#packages tbody tr").length > 0 &&
        document.getElementById("packages-note").textContent === "", { timeout: 30000 }).catch(() => null);
      const packages = await page.$$eval("#packages tbody tr", (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent).join("|")));
      const entries = await page.$$eval("#entries [data-name]", (rows) => rows.map((r) => `${r.dataset.name}:${r.dataset.verdict ?? ""}`));
      expect("two jars: each class judged, by package", packages.join() === "p|1|1|1|breaks callers" &&
        entries.includes("p/Point.class:breaks") && entries.includes("p/Counter.class:compatible") &&
        entries.includes("p/Limits.class:compatible"), `${packages.join()} ${entries.join()}`);
    } },
  { name: "two 2 MB classes compared", file: version("inserted", "old", "Counter"),
    check: async (page, file, expect) => {
      // Two 2 MB classes of two seeds; a changed method selected.
      const seeds = [1, 2].map((seed) => {
        return generated(work, `Seed${seed}.class`, 2, 60000, seed);
      });
      await listInPage(page, seeds[0]);
      await compareInPage(page, seeds[1]);
      const pair = await page.$eval("#compare-summary", (e) => e.textContent);
      expect("the two 2 MB classes differ in their methods", pair.startsWith("Seed1.class and Seed2.class: ") &&
        pair.includes(" methods changed"), pair);
      await page.evaluate(() => {
        const rows = [...document.querySelectorAll("#compare-tree [role=treeitem][data-change=changed]")];
        rows[rows.length - 1].click();
      });
      expect("selecting a changed method shows its lines", await page.$$eval("#right .line[data-line]",
        (rows) => rows.length > 0));
    } },
];
