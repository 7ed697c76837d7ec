// The page's cases of one class listed: the bytes and lines selected from each other, the outline's
// rows and keys, go-to, errors pinned and explained, copy and print, keys, runs ended and replaced.
import fs from "node:fs";
import { clickByte, clickLine, downloaded, firefox, generated, heldBytes,
  keys, listInPage, openOutline, range, scrollView, selectedText, texts } from "./harness.mjs";

export default ({ work, native, input, hello, nativeLines, named, archive, java,
  big, huge, trailing, newer, newer16, noMagic, cut, cutLong }) => [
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
  { name: "Cancel ends the run at once", file: hello,
    check: async (page) => {
      const slow = generated(work, "Huge20.class", 20);
      await page.evaluate(() => {
        window.terminated = 0;
        const terminate = Worker.prototype.terminate;
        Worker.prototype.terminate = function () {
          window.terminated++;
          return terminate.call(this);
        };
      });
      await (await page.$("input#file")).uploadFile(slow);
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
  { name: "a line's bytes, and a byte's line, on the sample", file: hello,
    check: async (page, file, expect) => {
      await page.click("#sample");
      await page.waitForFunction(() => document.body.dataset.state === "done" &&
        document.querySelector("#status").textContent.startsWith("Hello.class:"));
      const poolLine = await page.$$eval("#listing .line", (lines) =>
        lines.findIndex((l) => l.textContent.startsWith("000a : ")));
      expect("the sample's first pool entry is in view", poolLine >= 0);
      await page.click(`#listing .line[data-line="${await page.$$eval("#listing .line",
        (lines, i) => lines[i].dataset.line, poolLine)}"]`);
      const held = await heldBytes(page);
      expect("a line highlights its item's bytes", held.join() === "10,11,12,13,14", held.join());
      await page.click('#hex .byte[data-offset="2"]');
      const selected = await page.$eval("#listing .line.selected", (l) => l.textContent);
      expect("a byte selects the line of its item", selected.startsWith("0000 : cafebabe"), selected);
    } },
  // A page that waited for the program would paint no frame while it runs: frames are counted
  // inside the page while a class of 30 MB lists, a run of some seconds.
  { name: "the page paints while the program runs", file: hello,
    check: async (page) => {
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
      return [frames >= 5, `${frames} frames painted during the run`];
    } },
  { name: "a 2 MB class: its last line reached, and its listing downloaded", file: big,
    check: async (page, file, expect) => {
      const expected = native(big);
      const lastLine = expected.listing.toString("latin1").split("\n").pop();
      await page.focus("#listing");
      await page.keyboard.press("End");
      const end = await selectedText(page);
      expect("End selects the last listing line", end === lastLine, `${end} / ${lastLine}`);
      await scrollView(page, "#listing", "end");
      const shown = await page.$$eval("#listing .line", (lines) => lines.map((l) => l.textContent));
      expect("scrolling to the end shows the last line", shown.includes(lastLine));
      const listing = await downloaded(page);
      expect("its listing", listing !== null && listing.bytes.equals(expected.listing));
    } },
  // The row a click selects is the row drawn under the pointer, in a long listing scrolled to its
  // middle once the view has drawn the rows there.
  { name: "a click lands on the row drawn under it", file: big,
    check: async (page) => {
      await scrollView(page, "#listing", 1234567);
      const aim = await page.evaluate(() => {
        const box = document.querySelector("#listing").getBoundingClientRect();
        const [x, y] = [box.left + 12, box.top + box.height / 2];
        return { x, y, line: document.elementFromPoint(x, y).closest(".line")?.dataset.line };
      });
      await page.mouse.click(aim.x, aim.y);
      const after = await page.evaluate((x, y) => {
        const row = document.elementFromPoint(x, y).closest(".line");
        return [document.querySelector("#listing .line.selected")?.dataset.line, row?.dataset.line, row?.classList.contains("selected")];
      }, aim.x, aim.y);
      return [aim.line !== undefined && after[0] === aim.line && after[1] === aim.line && after[2],
        `aimed at ${aim.line}, selected ${after[0]}, drawn there now ${after[1]} (${after[2] ? "" : "not "}selected)`];
    } },
  // After an error the views show where it stopped, once the page has drawn the run: its last
  // listed line selected in the listing, the byte it judged in the bytes view, each inside its
  // view and the window (on a phone, whose views stand one above the other, once the window is
  // scrolled to the view), at a desktop's size and a phone's.
  ...[["a long class", "cutLong"], ["a short class", "cut"]].flatMap(([what, fixture]) => [[1280, 720], [390, 844]].map(
    ([width, height]) => ({ name: `${what} that ends in an error shows its last line and its byte, at ${width}x${height}`,
      file: { cutLong, cut }[fixture],
      check: async (page, file) => {
        await page.setViewport({ width, height });
        await listInPage(page, file);
        const last = nativeLines(file).filter((l) => l !== "").pop();
        const judged = native(file).report.toString("latin1");
        const seen = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
          const inside = (selector, view) => {
            const e = document.querySelector(selector);
            if (!e) return false;
            document.querySelector(view).scrollIntoView({ block: "nearest" });  // the window only
            const r = e.getBoundingClientRect();
            const v = document.querySelector(view).getBoundingClientRect();
            return r.top >= v.top - 1 && r.bottom <= v.bottom + 1 && r.top >= -1 && r.bottom <= innerHeight + 1 ||
              `${r.top}-${r.bottom} of ${v.top}-${v.bottom}, ${innerHeight}`;
          };
          const line = document.querySelector("#listing .line.selected");
          done({ text: line && [...line.childNodes].filter((n) => !n.classList?.contains("names")).map((n) => n.textContent).join(""),
            line: inside("#listing .line.selected", "#listing"), byte: inside("#hex .byte.stop", "#hex"),
            stop: Number(document.querySelector("#hex .byte.stop")?.dataset.offset) });
        })));
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.setViewport({ width: 1400, height: 900 });
        return [seen.text === last && seen.line === true && seen.byte === true && judged.includes("error"),
          `${seen.text} / ${last}; line in sight ${seen.line}, byte ${seen.stop} in sight ${seen.byte}`];
      } }))),
];
