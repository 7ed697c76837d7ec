// The page's protocol against the program's own headers: the record layout and the tables of
// src/records.h, the prefix's geometry of src/listing.h, and the success location of src/report.h,
// so that each is said once and checked.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { END_WORDS, FIELD, ITEM_COLUMNS, LOCATION, MESSAGE, PREFIX, RECORD, RECORD_WORDS, ROWS, SUCCESS, TABLE,
  TABLE_NAMES, TAG, TAGS, explain } from "../../web/protocol.js";

const header = (name) => readFileSync(new URL(`../../src/${name}`, import.meta.url), "utf8");
const records = header("records.h");

test("the tables are the program's, in its order", () => {
  const body = records.match(/enum class Table : std::uint8_t \{([^}]*)\}/)[1];
  const kinds = body.split(",").map((k) => k.trim()).filter(Boolean);
  const words = (kind) => kind.replace(/_/g, " ");
  assert.equal(TABLE_NAMES.length, kinds.length);
  const expected = { pool: "constant pool", line_numbers: "line numbers", local_variables: "local variables",
    switch_entries: "switch entries", exception_table: "exception table" };
  assert.deepEqual(TABLE_NAMES, kinds.map((k) => expected[k] ?? words(k)));
  const camel = (k) => k.replace(/_(.)/g, (_, c) => c.toUpperCase()).replace(/^exception_table$/, "exceptionTable");
  assert.deepEqual(Object.keys(TABLE), kinds.map((k) => (k === "pool" ? k : camel(k))));
});

test("the items' columns are the ones records.h lays out, in its order", () => {
  const columns = records.match(/\/\/\s+item columns: (.*)/)[1].split(",").map((w) => w.trim());
  assert.deepEqual(Object.values(ITEM_COLUMNS), columns);
});

test("the records' words are the ones records.h lays out", () => {
  assert.match(records, /Every other record is eight 32-bit words/);
  assert.equal(RECORD_WORDS, 8);
  const enumBody = records.match(/enum class Record : std::int32_t \{([^}]*)\}/)[1];
  assert.deepEqual(Object.fromEntries(enumBody.split(",").map((e) => e.trim()).filter(Boolean)
    .map((e) => e.split(" = ")).map(([k, v]) => [k, Number(v)])), RECORD);
  // "//   item:  1, offset low, ..." : each named word at its place.
  // A layout may go on in lines of its own, indented past the kinds' names.
  const layout = (kind) => records.match(new RegExp(`//\\s+${kind}:\\s+(.*(?:\\n// {8,}.*)*)`))[1]
    .replace(/\n\/\/ +/g, " ").split(",").map((w) => w.trim());
  // Each kept row is its record's words after the kind, then nothing but zeros.
  for (const [kind, words] of Object.entries(ROWS)) {
    const laid = layout(kind);
    assert.equal(Number(laid[0]), RECORD[kind], kind);
    const names = Object.values(words);
    assert.deepEqual(laid.slice(1, 1 + names.length), names, kind);
    assert.ok(laid.slice(1 + names.length).every((w) => w === "0"), kind);
    assert.equal(laid.length, RECORD_WORDS, kind);
    assert.deepEqual(Object.keys(words).map((name) => FIELD[kind][name]), names.map((_, i) => i));
  }
  const end = layout("end");
  assert.equal(Number(end[0]), RECORD.end);
  assert.deepEqual([end[END_WORDS.location], end[END_WORDS.message], end[END_WORDS.stopLow],
    end[END_WORDS.stopHigh], end[END_WORDS.lines], end[END_WORDS.judgedLow], end[END_WORDS.judgedHigh]],
  ["location", "message", "stop offset low", "stop offset high", "listing lines", "judged low", "judged high"]);
});

test("the success location is the one whose message is 0", () => {
  const row = header("report.h").match(/\{(\d+), 0\},\s*\/\/ normal end/);
  assert.equal(Number(row[1]), SUCCESS);
});

test("every location of the program has its row, and every one but success its explanation", () => {
  const body = header("report.h").match(/locations\{\{([^}]*(?:\}[^}]*)*?)\}\};/)[1];
  const numbers = [...body.matchAll(/\{(\d+), \d+\}/g)].map((m) => Number(m[1]));
  assert.ok(numbers.length > 20);
  assert.deepEqual(Object.values(LOCATION).sort((a, b) => a - b), numbers);
  for (const location of numbers) {
    if (location === SUCCESS) assert.equal(explain(location), "");
    else assert.notEqual(explain(location), "", `location ${location}`);
  }
});

test("the pool's tags are the program's: its table of constants, in tag order", () => {
  const pool = header("../src/pool.cpp");
  const labels = [...pool.matchAll(/^ {4}\{Layout::\w+,\s+\d, \d, \d, "(\w*)/gm)].map((m) => m[1]);
  // The listing's labels are the tags' names cut to its columns: "Interface", "Name+Typ".
  assert.equal(labels.length, TAGS.length);
  for (let tag = 1; tag < TAGS.length; tag++) {
    assert.ok(TAGS[tag].startsWith(labels[tag].replace(/\+.*/, "")), `tag ${tag}: ${TAGS[tag]}, ${labels[tag]}`);
  }
  assert.equal(TAG.nameAndType, TAGS.length - 1);
});

test("the prefix's geometry is the listing's", () => {
  const listing = header("listing.h");
  const constant = (name) => Number(listing.match(new RegExp(`constexpr std::size_t ${name} = (\\d+);`))[1]);
  assert.deepEqual([PREFIX.lineBytes, PREFIX.countersColumn, PREFIX.counterWidth],
    [constant("line_bytes"), constant("counters_column"), constant("counter_width")]);
  assert.match(listing, /put_hex2\(line, static_cast<std::uint32_t>\(offset\)\)/);  // the offset: four digits
});

test("every message between the page and its worker names one of the protocol's types, and each is sent", () => {
  const web = new URL("../../web/", import.meta.url);
  const used = new Set();
  for (const name of readdirSync(web).filter((f) => f.endsWith(".js"))) {
    for (const [post] of readFileSync(new URL(name, web), "utf8").matchAll(/postMessage\(\{[^}]*/g)) {
      assert.match(post, /^postMessage\(\{ type: MESSAGE\.\w+/, `${name}: ${post}`);
      used.add(post.match(/MESSAGE\.(\w+)/)[1]);
    }
  }
  assert.deepEqual([...used].sort(), Object.keys(MESSAGE).sort());
});
