// The program's records against its own listing, for every golden input and every javac-built
// class: each line starts where the program says; each reference and target stands where it says,
// in the digits it says; each constant's text span lies in its item; each member names what its
// name and descriptor lines show; and the page's structure (items by offset, the outline's nodes)
// reads as the listing's prefixes do.
// Run by node's test runner with KLASDUMP_WEB, the web build's folder (klasdump_web.js and .wasm).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { FIELD, PREFIX, ROW_WIDTH, SUCCESS, TABLE, TAG, labelColumn } from "../../web/protocol.js";
import { makeNames } from "../../web/names.js";
import { makeRun } from "../../web/run.js";
import { makeStructure } from "../../web/structure.js";
import { goldenInputs as inputs, program } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = process.env.KLASDUMP_WEB;


// The rows of one kind as objects.
function rows(run, kind) {
  const width = ROW_WIDTH[kind];
  const values = run[kind];
  const out = [];
  for (let r = 0; r < values.length; r += width) {
    out.push(Object.fromEntries(Object.entries(FIELD[kind]).map(([name, i]) => [name, values[r + i]])));
  }
  return out;
}

const text = (run, line, column, length) => Buffer.from(run.listing.subarray(run.lineStarts[line] + column,
  run.lineStarts[line] + column + length)).toString("latin1");
const hex = (v, digits) => v.toString(16).padStart(digits, "0").slice(-digits);

// Where each line starts, by the listing's own newlines; the last ends the listing.
function newlineStarts(listing, count) {
  const starts = [0];
  for (let at = listing.indexOf(10); at >= 0 && starts.length < count; at = listing.indexOf(10, at + 1)) starts.push(at + 1);
  return [...starts.slice(0, count), listing.length];
}

function check(run, name) {
  const lines = run.lineStarts.length - 1;
  assert.deepEqual(Array.from(run.lineStarts), newlineStarts(run.listing, lines), `${name}: the lines' starts`);
  const within = (line, why) => assert.ok(line < lines, `${name}: ${why} at line ${line} of ${lines}`);
  const refs = rows(run, "reference");
  for (const r of refs) {
    within(r.line, "a reference");
    assert.equal(text(run, r.line, r.column, r.digits), hex(r.index, r.digits), `${name}: reference at ${r.line}`);
    assert.notEqual(r.kinds, 0, `${name}: a reference that may name nothing`);
  }
  const tables = rows(run, "table");
  const codes = new Set(tables.filter((t) => t.kind === TABLE.code).map((t) => t.first));
  // The pc of the instruction on each line, for the targets shown as an offset from it.
  const pcOn = new Map(Array.from(run.itemLine, (line, i) => [line, run.itemCounter[i]]));
  let relative = 0;
  for (const t of rows(run, "target")) {
    within(t.line, "a target");
    const offset = (t.pc - pcOn.get(t.line)) % 2 ** (4 * t.digits);
    const shown = t.relative ? (offset + 2 ** (4 * t.digits)) % 2 ** (4 * t.digits) : t.pc;
    assert.equal(text(run, t.line, t.column, t.digits), hex(shown, t.digits), `${name}: target at ${t.line}`);
    relative += t.relative;
    assert.ok(t.code === 0 || codes.has(t.code), `${name}: a target's code at line ${t.code} is no code table`);
  }
  const itemFirst = new Map(Array.from(run.itemLine, (line, i) => [line, i]));
  for (const c of rows(run, "constant")) {
    const item = itemFirst.get(c.line);
    assert.ok(item !== undefined, `${name}: a constant at line ${c.line} starts no item`);
    if (c.textLength === 0) continue;
    assert.ok(c.textLine >= c.line && c.textLine < c.line + run.itemLines[item], `${name}: text outside its item`);
    // The text ends its item's lines: what follows it is the next line's newline or the listing's end.
    const end = run.lineStarts[c.textLine] + c.textColumn + c.textLength;
    assert.ok(end === run.listing.length || run.listing[end] === 10, `${name}: text of ${c.index} ends mid-line`);
  }
  const refOn = new Map(refs.map((r) => [r.line, r]));
  for (const m of rows(run, "member")) {
    assert.equal(refOn.get(m.line + 1)?.index, m.name, `${name}: member at ${m.line}: its name`);
    assert.equal(refOn.get(m.line + 2)?.index, m.descriptor, `${name}: member at ${m.line}: its descriptor`);
  }
  for (const t of tables) {
    const most = t.kind === TABLE.pool ? Math.max(t.declared - 1, 0) : t.declared;
    assert.ok(t.entries <= most || t.kind === TABLE.code, `${name}: table at ${t.first}: ${t.entries} of ${t.declared}`);
    const counted = ![TABLE.pool, TABLE.code].includes(t.kind);
    if (run.stop.location === SUCCESS && counted) assert.equal(t.entries, t.declared, `${name}: table at ${t.first}`);
  }
  return [refs.length, relative];
}

test("every record stands where it says in the listing", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const list = program();
  let references = 0;
  let relative = 0;
  const files = inputs();
  for (const file of files) {
    const [refs, offsets] = check(list(new Uint8Array(readFileSync(file))), path.basename(file));
    references += refs;
    relative += offsets;
  }
  assert.ok(files.length > 50 && references > 500 && relative >= 3,
    `${files.length} files, ${references} references, ${relative} targets shown as offsets`);
});

// The structure against the listing's own prefixes: each item's first line starts with its offset
// and its bytes as the file holds them, and the item that holds each of its bytes is that item;
// every node of the outline, opened whole, lies within its parent after its elder sibling, and a
// table has as many entries as its lines show runs of one counter in its column.
// seen gathers what the inputs showed: items named from two references, long items labelled, the
// words of entries that have no member's name.
function checkStructure(result, bytes, name, seen) {
  const run = makeRun(result, name, bytes);
  const names = makeNames(run);
  const structure = makeStructure(run, names);
  for (let item = 0; item < run.itemStart.length; item++) {
    const start = run.itemStart[item];
    const length = run.itemLength[item];
    const shown = Array.from(bytes.subarray(start, start + Math.min(length, PREFIX.lineBytes)), (b) => hex(b, 2)).join("");
    assert.ok(structure.lineText(run.itemLine[item]).startsWith(`${hex(start, PREFIX.offsetDigits)} : ${shown}`),
      `${name}: item ${item}'s first line`);
    if (length > 0) assert.deepEqual([structure.itemAt(start), structure.itemAt(start + length - 1)], [item, item], `${name}: item ${item}`);
    // An item of several lines is labelled by its label, wherever among its lines that stands.
    const labelled = Array.from({ length: run.itemLines[item] }, (_, k) =>
      structure.lineText(run.itemLine[item] + k).slice(labelColumn(run.itemDepth[item])).trim()).some(Boolean);
    if (length > PREFIX.lineBytes && labelled) {
      assert.notEqual(structure.itemLabel(item), hex(start, PREFIX.offsetDigits), `${name}: item ${item}'s label`);
      seen.long++;
    }
    // Every constant an item's label names stands in it, in the order of the indices.
    const refs = names.refsOn(structure.labelLine(item)).filter((r) => !names.fault(r) && names.describe(r.index) !== null);
    if (refs.length > 1) {
      const label = structure.namedLabel(item);
      let at = 0;
      for (const r of refs) {
        const said = names.describe(r.index).replace(/\s+/g, " ").trim();
        const found = label.indexOf(said, at);
        assert.ok(found >= 0, `${name}: item ${item}'s label ${JSON.stringify(label)} lacks ${JSON.stringify(said)}`);
        at = found + said.length;
      }
      seen.twoNamed++;
    }
  }
  let tables = 0;
  const walk = (nodes, first, last) => {
    let after = first - 1;
    for (const node of nodes) {
      assert.ok(node.first > after && node.last >= node.first - 1 && node.last <= last, `${name}: node at ${node.first}`);
      after = Math.max(after, node.last);
      const kids = node.kids ? node.kids() : [];
      if (node.count !== undefined && node.tableDepth > 0) {
        const column = labelColumn(node.tableDepth - 1);
        let runs = 0;
        let counter = null;
        for (let line = node.first; line <= node.last; line++) {
          const said = structure.lineText(line).slice(column, column + PREFIX.counterWidth);
          if (!/^\[[0-9a-f]{4}\] $/.test(said) || said === counter) continue;
          runs++;
          counter = said;
        }
        assert.equal(kids.length, runs, `${name}: ${node.label} at ${node.first}`);
        // A whole table and its last entry end before the blank line that closes the table.
        if (run.end.location === SUCCESS) {
          assert.equal(structure.lineText(node.last + 1), "", `${name}: the line after ${node.label} at ${node.first}`);
        }
        for (const kid of kids) {
          const word = /^([a-z]+) \d+$/.exec(kid.label)?.[1];
          if (word) seen.words.add(word);
        }
        assert.equal(Number(node.count.split(" ")[0]), node.kind === TABLE.pool || node.kind === TABLE.code
          ? Number(node.count) : runs, `${name}: ${node.label}'s count`);
        tables++;
      }
      walk(kids, node.first, node.last);
    }
  };
  walk(structure.rootNodes(), 0, run.lineCount - 1);
  return tables;
}

test("the structure reads as the listing's prefixes", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const list = program();
  let tables = 0;
  const seen = { long: 0, twoNamed: 0, words: new Set() };
  for (const file of inputs()) {
    const bytes = new Uint8Array(readFileSync(file));
    tables += checkStructure(list(bytes), bytes, path.basename(file), seen);
  }
  assert.ok(tables > 300, `${tables} tables`);
  assert.ok(seen.long > 10 && seen.twoNamed > 0, `${seen.long} long items, ${seen.twoNamed} named twice`);
  // An entry without a member's name is called by its table's word.
  assert.deepEqual([...seen.words].sort(), ["field", "handler", "method"]);
});

// The worker makes one instance and sets it back before each run: the inputs listed in one order
// and in the other give each the same listing, report and records, and each array handed over is
// a plain buffer that holds its values alone.
test("every run on the worker's one instance is as its first would be", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const files = inputs();
  const forward = program();
  const first = files.map((file) => forward(new Uint8Array(readFileSync(file))));
  const backward = program();
  for (let i = files.length - 1; i >= 0; i--) {
    const again = backward(new Uint8Array(readFileSync(files[i])));
    const name = path.basename(files[i]);
    for (const [key, value] of Object.entries(first[i])) {
      if (!ArrayBuffer.isView(value)) {
        assert.equal(JSON.stringify(again[key]), JSON.stringify(value), `${name}: ${key}`);
        continue;
      }
      assert.ok(Buffer.from(again[key].buffer, again[key].byteOffset, again[key].byteLength)
        .equals(Buffer.from(value.buffer, value.byteOffset, value.byteLength)), `${name}: ${key}`);
      if (key === "listing") continue;  // joined from its chunks here
      assert.ok(!value.buffer.resizable && value.byteOffset === 0 && value.byteLength === value.buffer.byteLength,
        `${name}: ${key} is not handed over alone on a plain buffer`);
    }
  }
  // Thousands of runs, as an archive's index makes, each ended by the program's exit deep in its
  // stack: the last lists as the first did.
  const sample = new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class")));
  const listing = Buffer.from(forward(sample).listing);
  for (let i = 0; i < 5000; i++) forward(sample);
  assert.ok(Buffer.from(forward(sample).listing).equals(listing), "the sample after 5000 runs");
});

test("the sample's references and targets", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const run = program()(new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class"))));
  const refs = rows(run, "reference");
  // "0281 : b20009 ... getstatic 0009": a Fieldref wanted.
  const getstatic = refs.find((r) => r.index === 9 && r.digits === 4 && r.kinds === 1 << 9);
  assert.ok(getstatic, "getstatic's index");
  assert.match(text(run, getstatic.line, 0, 4), /^0281$/);
  // ldc1 12: two digits, a one-word constant.
  assert.ok(refs.some((r) => r.index === 0x12 && r.digits === 2 && r.kinds === (1 << 3 | 1 << 4 | 1 << 8)));
  const targets = rows(run, "target");
  const branch = targets.find((t) => t.pc === 0x26 && text(run, t.line, 0, 4) === "027e");
  assert.ok(branch && branch.code !== 0, "if_icmpge's target, in its code");
  const goto = targets.find((t) => t.pc === 2 && text(run, t.line, 0, 4) === "029d");
  assert.equal(goto?.code, branch.code, "goto back, in the same code");
  // The line-number entries' pcs are of the code of their Code attribute.
  const lineNumbers = targets.filter((t) => t.line > goto.line);
  assert.deepEqual(lineNumbers.map((t) => t.pc), [0, 7, 0x20, 0x26]);
  assert.ok(lineNumbers.every((t) => t.code === branch.code));
  const members = rows(run, "member");
  assert.deepEqual(members.map((m) => [m.name, m.descriptor, m.flags]), [[0x25, 0x26, 0x18], [5, 6, 1], [0x2b, 0x2c, 9]]);
  const main = rows(run, "constant").find((c) => c.index === 0x2b);
  assert.equal(text(run, main.textLine, main.textColumn, main.textLength), "main");
});

// The run's lookups at their edges, on the sample: the outline's first root is the header; an
// offset between two items (an empty one's) and one past the last item lie in no item.
test("the header is the outline's first root; offsets outside every item lie in none", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const bytes = new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class")));
  const run = makeRun(program()(bytes), "Hello.class", bytes);
  const structure = makeStructure(run, makeNames(run));
  const roots = structure.rootNodes();
  assert.equal(roots[0].label, "header");
  assert.deepEqual(roots[0].kids().map((n) => n.label.split(" ")[0]), ["magic", "minor_version", "major_version",
    "const_pool_count:"]);
  // A constant of a kind that is not wanted there is said in words, with their articles.
  const names = makeNames(run);
  const ldc = 1 << TAG.integer | 1 << TAG.float | 1 << TAG.string;
  // A Class where ldc takes a number or a string: named, and the versions that allow it said.
  const early = Uint8Array.from(bytes, (b, i) => (i === 7 ? 45 : b));
  for (const [file, expected] of [[bytes, "; class files of version 49 and later, as this one (52), may load a Class so"], [early, ""]]) {
    assert.equal(makeNames(makeRun(program()(file), "Hello.class", file)).fault({ index: 2, kinds: ldc }),
      `#2 is a Class (java/lang/Object), where an Integer, a Float or a String belongs${expected}`);
  }
  assert.equal(names.fault({ index: 1, kinds: 1 << TAG.interfaceMethodref }),
    "#1 is a Methodref, where an InterfaceMethodref belongs");
  const last = run.itemStart.length - 1;
  const end = run.itemStart[last] + run.itemLength[last];
  assert.deepEqual([run.itemAt(end), run.itemAt(end + 100), run.itemAt(0), run.itemAt(end - 1)], [-1, -1, 0, last]);
  // A file with bytes past its last item: they lie in no item.
  const trailing = Uint8Array.from([...bytes, 1, 2, 3]);
  const longer = makeRun(program()(trailing), "Trailing.class", trailing);
  assert.equal(longer.itemAt(bytes.length + 1), -1);
});

// Offsets between items lie in none: past an item's end, at a zero-byte item, before the next.
test("an offset between two items lies in neither", () => {
  const run = makeRun({ listing: new Uint8Array(0), lineStarts: Uint32Array.of(0, 0, 0, 0),
    itemStart: Uint32Array.of(0, 4, 10), itemLength: Uint16Array.of(4, 0, 2), itemLine: Uint32Array.of(0, 1, 2),
    itemLines: Uint32Array.of(1, 1, 1), table: new Uint32Array(0), report: new Uint8Array(0),
    stop: { location: SUCCESS, message: 0, offset: 12, judged: 0 } }, "gaps.class", new Uint8Array(12));
  const cases = [[0, 0], [3, 0], [4, -1], [5, -1], [9, -1], [10, 2], [11, 2], [12, -1], [1000, -1]];
  assert.deepEqual(cases.map(([offset]) => run.itemAt(offset)), cases.map(([, item]) => item));
});

// Index 0 stands for no class where a class is named (super_class of java/lang/Object, a handler
// of any exception); where anything else is named, it names nothing.
test("index 0 is no class where a class may be named, else a fault", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const bytes = Uint8Array.from(Buffer.from("cafebabe0003002d0001" + "000100000000" + "0000" +
    "0001" + "000000000000" + "0000" + "0000" + "0000", "hex"));  // this 0, super 0, a field named 0
  const result = program()(bytes);
  const names = makeNames(makeRun(result, "in.class", bytes));
  const faults = rows(result, "reference").map((r) => names.fault({ ...r }));
  assert.deepEqual(faults, ["", "", "index 0 names no constant", "index 0 names no constant"]);
});

// javap -v -p's constant pool and members: { pool: Map(index -> [kind, text]), members: [label] }.
function javap(file) {
  const out = execFileSync("javap", ["-v", "-p", file], { encoding: "utf8" });
  const pool = new Map();
  for (const m of out.matchAll(/^ +#(\d+) = (\w+) +(.*)$/gm)) {
    const [args, comment] = m[3].split(/ +\/\/ /);
    pool.set(Number(m[1]), [m[2], m[2] === "Utf8" || comment === undefined ? args.trimEnd() : comment]);
  }
  const members = [];
  for (const m of out.matchAll(/^ {2}(\S.*);\n {4}descriptor: (.*)$/gm)) {
    const declared = m[1];
    let name = declared === "static {}" ? "<clinit>" : declared.replace(/\(.*$/, "").split(" ").pop();
    if (declared.includes("(") && !/ /.test(declared.replace(/\(.*$/, "").replace(/^(public|private|protected) /, "").trim())) name = "<init>";
    members.push(`${name} ${m[2]}`);
  }
  return { pool, members };
}

test("the pool's names and the members' are javap's", { skip: !web && "KLASDUMP_WEB is not set" }, () => {
  const list = program();
  const java = path.join(here, "..", "java");
  const files = readdirSync(java).filter((f) => f.endsWith(".class")).map((f) => path.join(java, f));
  files.push(path.join(here, "..", "..", "examples", "Hello.class"));
  for (const file of files) {
    const bytes = new Uint8Array(readFileSync(file));
    const run = list(bytes);
    const names = makeNames(makeRun(run, path.basename(file), bytes));
    const expected = javap(file);
    let compared = 0;
    for (const [index, [kind, said]] of expected.pool) {
      const e = names.entry(index);
      if (!e) continue;  // past the entry that ended the listing
      assert.equal(e.kind, kind, `${path.basename(file)} #${index}`);
      // javap drops a line's trailing blanks, a text's own among them.
      assert.equal(names.describe(index).trimEnd(), said, `${path.basename(file)} #${index} ${kind}`);
      compared++;
    }
    assert.ok(compared > 0, file);
    const members = rows(run, "member").map((m) => names.member(m.line).label);
    assert.deepEqual(members, expected.members.slice(0, members.length), path.basename(file));
  }
});
