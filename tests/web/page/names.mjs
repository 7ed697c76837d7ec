// The page's cases of names and references in one class listed: the outline's names, links
// followed and the way back, what a line's indices name beside it, what uses a constant.
import { clickLine, follow, heldBytes, keys, listInPage, openOutline, range, selectedText, texts } from "./harness.mjs";

export default ({ native, input, hello, nativeLines, named, java, used }) => [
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
      // Found and read in one step: a row the view draws anew meanwhile (as the panel's height
      // changes) would have no style of its own.
      const names = () => page.evaluate(() => {
        const n = document.querySelector("#listing .line.selected .names");
        return n && [n.textContent, getComputedStyle(n).userSelect ?? getComputedStyle(n).webkitUserSelect];
      });
      const said = await names() ?? [null];
      await page.click("#show-names");
      // Awaited as one step in the page: the selected line may be drawn anew meanwhile.
      const hidden = await page.waitForFunction(() => {
        const names = document.querySelector("#listing .line.selected .names");
        return names && getComputedStyle(names).display === "none";
      }, { timeout: 5000 }).then(() => "none", () => "shown");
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
