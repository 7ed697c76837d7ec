// The page's cases of archives: the entries' tree and its keys, entries listed, refused or shown as
// text, nested archives, hostile names and sizes.
import fs from "node:fs";
import { clickRow, downloaded, keys, listInPage, paintedWhile } from "./harness.mjs";

export default ({ native, input, hello, named, archive, big }) => [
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
      return [outcome.status === "Claim.class is 4,294,967,294 bytes, by its directory; the page takes at most 64 MiB.",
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
      // The nested archive's rows are drawn with the status that says it is open; its class's row
      // is clicked where it is drawn once in sight.
      await page.waitForFunction(() => document.querySelector("#status").textContent.includes("an archive inside"));
      await clickRow(page, "#entries", '[data-name="pkg/Hello.class"]');
      await page.waitForFunction(() => document.body.dataset.state === "done");
      const listing = await downloaded(page);
      return [listing?.bytes.equals(native(hello).listing) &&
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
];
