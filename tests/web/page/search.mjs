// The page's cases of search: a listing's (counts as grep's, next and previous, bytes, a listing past
// 512 MiB) and every class of an archive's (the index, each query kind, results, Cancel, java.base).

import fs from "node:fs";
import { clickLine, listInPage, paintedWhile, range, selectedText, skip } from "./harness.mjs";

// Waits for the class named to be listed: its name, or the status met instead.
const listed = (page, name) => page.waitForFunction((n) => document.body.dataset.state === "done" &&
  document.querySelector("#status").textContent.startsWith(n), { timeout: 8000 }, name)
  .then(() => name, () => page.$eval("#status", (e) => e.textContent));

export default ({ native, hello, nativeLines, java, archive, huge, c1 }) => [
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
  { name: "every class of an archive searched", file: archive("search.jar"), state: "archive",
    check: async (page, file, expect) => {
      // Every class of an archive searched: the index, each query kind, a result chosen, Back, the
      // classes one after another, a class named followed, Cancel.
      await paintedWhile(page, "indexing", "#index-archive");
      const said = await page.$eval("#index-note", (e) => e.textContent);
      expect("the index says what it holds, stopped and skipped", /^6 of 7 classes indexed, about 0\.\d MB held; 1 stopped at an error, indexed up to it; 1 skipped \(p\/Broken.class: /.test(said) && said.includes("CRC-32"), said);
      const query = async (text) => {
        await page.$eval("#archive-search", (input, t) => {
          input.value = t;
          input.dispatchEvent(new Event("input"));
        }, text);
        return page.$$eval("#archive-results button.result", (rows) => rows.map((r) => `${r.dataset.entry}@${r.dataset.line}: ${r.textContent}`));
      };
      const back = await page.$eval("#results-back", (b) => b.disabled);
      const needle = await query("needle");
      expect("a text in three classes (and the one cut short)", needle.map((r) => r.split("@")[0]).join() ===
        "p/A.class,p/B.class,p/C.class,p/Cut.class", needle.join(" | "));
      const uses = await query("uses:p/Util.tag");
      expect("the users of a method, each instruction in its member", uses.length === 4 &&
        uses.filter((r) => r.includes("String d(): uses Methodref")).length === 2, uses.join(" | "));
      const named = await query("uses:p.Mark");
      expect("a class named from two", [...new Set(named.map((r) => r.split("@")[0]))].join() === "p/B.class,p/C.class",
        named.join(" | "));
      // The switches: a pattern, whole words, the letter case; each box answers as it changes.
      const switched = [];
      for (const [box, text] of [["#search-regex", "needle in [BC]"], ["#search-word", "needl"], ["#search-case", "NEEDLE"]]) {
        await query(text);
        await page.click(box);
        switched.push((await page.$$eval("#archive-results button.result", (rows) => rows.map((r) => r.dataset.entry))).join("+"));
        await page.click(box);
      }
      expect("the regular expression, whole word and match case switches", switched.join() === "p/B.class+p/C.class,,",
        switched.join());
      const member = await query("tag(Ljava/lang/String;)");
      expect("a member by name and descriptor", member.length === 1 && member[0].startsWith("p/Util.class@"), member.join());
      // Who calls it, and who calls those: a level a click.
      await page.click("#archive-results button.callers");
      const callers = await page.$$eval("#archive-results ul.callers > li > button.result", (rows) => rows.map((r) => r.textContent));
      await page.click('#archive-results ul.callers button.result[data-entry="p/C.class"] + button.callers');
      const deeper = await page.$eval("#archive-results ul.callers ul.callers", (list) => list.textContent).catch(() => "none");
      expect("the callers of a method, then theirs", callers.map((c) => c.replace(/, line \d+/, "")).join() ===
        "p/A.class: String a() (1 call),p/B.class: String b() (1 call),p/C.class: String d() (2 calls)" &&
        deeper === "No class indexed calls it.", `${callers.join(" | ")} | ${deeper}`);
      await query("uses:p/Util.tag");
      // The results and the whole index saved, as the page makes them for the download.
      const saves = await page.evaluate(async () => {
        const make = URL.createObjectURL;
        let blob = null;
        URL.createObjectURL = (given) => make.call(URL, (blob = given));
        const made = [];
        for (const id of ["save-results-jsonl", "save-results-text", "save-index"]) {
          const anchor = document.getElementById(id);
          anchor.addEventListener("click", (event) => event.preventDefault(), { once: true });
          blob = null;
          anchor.click();
          made.push([anchor.download, blob ? (await blob.text()).split("\n") : []]);
        }
        URL.createObjectURL = make;
        return made;
      });
      const [jsonl, text, whole] = saves;
      expect("the results saved as JSON Lines and as text, the index as JSON Lines, each with its version",
        jsonl[0] === "search-results.jsonl" && JSON.parse(jsonl[1][0]).version === 1 && JSON.parse(jsonl[1][0]).count === 4 &&
        jsonl[1].filter(Boolean).length === 5 && text[0] === "search-results.txt" &&
        text[1][0] === 'Search of "uses:p/Util.tag": 4 results in 3 classes' && whole[0] === "search-index.jsonl" &&
        JSON.parse(whole[1][0]).format === "klasdump-archive-index" && whole[1].filter(Boolean).length === 7,
      JSON.stringify(saves).slice(0, 400));
      // The result's line, and the line its words say (counted from 1).
      const [target, told] = await page.$eval('#archive-results button.result[data-entry="p/C.class"]',
        (b) => [Number(b.dataset.line), Number(/\(line (\d+)\)$/.exec(b.textContent)?.[1])]);
      await page.click('#archive-results button.result[data-entry="p/C.class"]');
      await page.waitForFunction(() => document.body.dataset.state === "done" &&
        document.querySelector("#status").textContent.startsWith("p/C.class"));
      const line = await page.$eval("#listing .line.selected", (l) => Number(l.dataset.line)).catch(() => -1);
      expect("choosing a result lists its entry at the line it says", line === target && told === line + 1,
        `${line} / ${target} / ${told}`);
      await page.click("#results-back");
      const focused = await page.evaluate(() => document.activeElement?.dataset.entry ?? "");
      expect("Back returns to the result chosen, disabled until one is", back && focused === "p/C.class", `${back} ${focused}`);
      const stepped = [];
      for (const [button, name] of [["#next-class", "p/Cut.class"], ["#prev-class", "p/C.class"]]) {
        await page.click(button);
        stepped.push(await listed(page, name));
      }
      expect("the next and the previous class", stepped.join() === "p/Cut.class,p/C.class", stepped.join());
      // The instruction that makes a p.Mark: new, naming the Class constant of the Utf8 p/Mark.
      const cLines = nativeLines(java("search/p/C.class"));
      const indexOf = (line) => line.match(/\[(\w{4})\]/)[1];
      const utf8 = indexOf(cLines.find((t) => t.endsWith("Utf8: p/Mark")));
      const markClass = indexOf(cLines.find((t) => / Class +name : /.test(t) && t.trimEnd().endsWith(utf8)));
      await clickLine(page, cLines.find((t) => new RegExp(` new +${markClass}$`).test(t.trimEnd())).slice(0, 7));
      const link = await page.$eval("#class-entry", (b) => (b.hidden ? "" : b.textContent));
      expect("a class the line names, held by the archive, is offered", link === "Open p.Mark", link);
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
      expect("two classes of one archive", two.startsWith("p/Mark.class and p/A.class: ") &&
        two.includes("different classes: p/Mark and p/A, compared anyway"), two);
      await page.click("#end-compare");
      // An archive's archives are indexed as its own entries are, and their classes answer queries.
      await listInPage(page, archive("nested.jar"), "archive");
      await paintedWhile(page, "indexing", "#index-archive");
      const inner = await page.$eval("#index-note", (e) => e.textContent);
      const nested = await query("hello");
      expect("the classes of a jar inside the jar indexed and found", inner.startsWith("2 of 2 classes indexed") &&
        nested.length > 0 && nested.every((r) => r.includes("inner.jar") && r.includes("pkg/Hello.class")), `${inner} | ${nested.join(" | ")}`);
      // Two levels down: a result lists its class, Next and Previous step within its own archive,
      // and a class of that archive the line names is offered.
      await listInPage(page, archive("deep-nested.jar"), "archive");
      await paintedWhile(page, "indexing", "#index-archive");
      const within = "lib/mid.jar!lib/search.jar!";
      const deep = await query("uses:p.Mark");
      await page.click(`#archive-results button.result[data-entry="${within}p/C.class"]`);
      const walked = [await listed(page, `${within}p/C.class`)];
      for (const [button, name] of [["#next-class", "p/Mark.class"], ["#prev-class", "p/C.class"]]) {
        await page.click(button);
        walked.push(await listed(page, `${within}${name}`));
      }
      await clickLine(page, cLines.find((t) => new RegExp(` new +${markClass}$`).test(t.trimEnd())).slice(0, 7));
      const deepLink = await page.$eval("#class-entry", (b) => (b.hidden ? "" : b.textContent));
      if (deepLink) await page.click("#class-entry");
      walked.push(deepLink ? await listed(page, `${within}p/Mark.class`) : "no link");
      expect("a jar's jar's classes: their results, the next and previous class, a class named opened",
        [...new Set(deep.map((r) => r.split("@")[0]))].join() === `${within}p/B.class,${within}p/C.class` &&
        walked.join() === [`${within}p/C.class`, `${within}p/Mark.class`, `${within}p/C.class`, `${within}p/Mark.class`].join(),
      `${deep.join(" | ")} | ${walked.join()}`);
      // Entries of one name: Previous from the second lists the first.
      await listInPage(page, archive("twins.jar"), "archive");
      await page.click('#entries [data-index="1"]');
      await listed(page, "A.class");
      await page.click("#prev-class");
      const twin = await page.waitForFunction(() => document.body.dataset.state === "archive" ||
        document.body.dataset.state === "done" && document.querySelector("#entries .listed")?.dataset.index === "0", { timeout: 8000 })
        .then(() => page.$eval("#status", (e) => e.textContent), () => "no answer");
      expect("Previous from the second of two entries of one name lists the first", twin.startsWith("A.class: "), twin);
      // The index of 10,000 classes: its time against the program's, a query, and the page painting.
      await listInPage(page, archive("many-old.jar"), "archive");
      const cancelled = await page.evaluate(() => new Promise((done) => {
        document.querySelector("#index-archive").click();
        setTimeout(() => {
          document.querySelector("#cancel").click();
          setTimeout(() => done(document.querySelector("#index-note").textContent), 200);
        }, 300);
      }));
      expect("Cancel stops the index and says so", / classes cancelled/.test(cancelled), cancelled);
      await query("uses:java/io/PrintStream.println");
      const partial = await page.$eval("#archive-results-count", (e) => e.textContent);
      expect("a cancelled index answers for what it indexed, and says so",
        / of 10000 classes indexed before the index was cancelled\.?$/.test(partial), partial);
      await paintedWhile(page, "indexing", "#index-archive");
      const note = await page.$eval("#index-note", (e) => e.textContent);
      await page.$eval("#archive-search", (input) => {
        input.value = "uses:java/io/PrintStream.println";
        input.dispatchEvent(new Event("input"));
      });
      const answered = await page.$eval("#archive-results-count", (e) => e.textContent);
      expect("10,000 classes indexed", note.startsWith("10000 of 10000 classes indexed"), note);
      expect("a query over 10,000 classes answers", answered.startsWith("10000 results"), answered);
      // The JDK's java.base, where this machine has it: indexed, and the memory its records hold said.
      const base = archive("java.base.jar");
      if (fs.existsSync(base)) {
        await listInPage(page, base, "archive");
        await paintedWhile(page, "indexing", "#index-archive");
        const said = await page.$eval("#index-note", (e) => e.textContent);
        expect("java.base indexed, the memory its records hold said",
          /^6\d\d\d of 6\d\d\d classes indexed, about \d+\.\d MB held/.test(said), said.slice(0, 200));
      } else {
        skip("the index of java.base", "this machine's JDK has no jmods");
      }
    } },
];
