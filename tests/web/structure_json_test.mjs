// The structure download against its schema (structure_schema.json) and against the program's
// records, for every golden input and every javac-built class; the same file gives the same text;
// and a table of what the sample's structure holds where a reader looks first.
// Run by node's test runner with KLASDUMP_WEB, the web build's folder (klasdump_web.js and .wasm).
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { FIELD, ROW_WIDTH, TABLE } from "../../web/protocol.js";
import { structureOf, structureText } from "../../web/structure_json.js";
import { goldenInputs, program, shownRun } from "./program.mjs";

const here = path.dirname(new URL(import.meta.url).pathname);
const web = process.env.KLASDUMP_WEB;
const skip = !web && "KLASDUMP_WEB is not set";
const schema = JSON.parse(readFileSync(path.join(here, "structure_schema.json"), "utf8"));

// The schema's words that the download's schema uses: type, const, enum, pattern, required,
// properties, additionalProperties, items, oneOf and $ref into $defs. The first fault, or "".
function fault(value, rule, at = "$") {
  if (rule.$ref) return fault(value, schema.$defs[rule.$ref.split("/").pop()], at);
  if (rule.oneOf) {
    const faults = rule.oneOf.map((r) => fault(value, r, at));
    const fits = faults.filter((f) => f === "").length;
    return fits === 1 ? "" : fits ? `${at}: more than one of its forms` : faults[faults.length - 1];
  }
  const type = value === null ? "null" : Array.isArray(value) ? "array" : Number.isInteger(value) ? "integer" : typeof value;
  if (rule.type && ![rule.type].flat().includes(type)) return `${at}: ${type}, not ${rule.type}`;
  if ("const" in rule && value !== rule.const) return `${at}: ${JSON.stringify(value)}, not ${rule.const}`;
  if (rule.enum && !rule.enum.includes(value)) return `${at}: ${JSON.stringify(value)} is none of its values`;
  if (rule.pattern && type === "string" && !new RegExp(rule.pattern, "u").test(value)) return `${at}: ${value}`;
  if (type === "array" && rule.items) {
    for (const [k, v] of value.entries()) {
      const f = fault(v, rule.items, `${at}[${k}]`);
      if (f) return f;
    }
  }
  if (type !== "object") return "";
  for (const key of rule.required ?? []) if (!(key in value)) return `${at}: no ${key}`;
  for (const [key, v] of Object.entries(value)) {
    const inner = rule.properties?.[key];
    if (!inner) {
      if (rule.additionalProperties === false) return `${at}: ${key} is not in the schema`;
      continue;
    }
    const f = fault(v, inner, `${at}.${key}`);
    if (f) return f;
  }
  return "";
}

const rows = (run, kind) => run[kind].length / ROW_WIDTH[kind];
const word = (run, kind, r, name) => run[kind][r * ROW_WIDTH[kind] + FIELD[kind][name]];

// Every attribute, at any depth, of a structure.
function* allAttributes(s) {
  const walk = function* (list) {
    for (const a of list) {
      yield a;
      yield* walk(a.attributes);
    }
  };
  for (const m of [...s.fields, ...s.methods]) yield* walk(m.attributes);
  yield* walk(s.attributes);
}

// The structure held against the records: one constant for each constant record, standing on its
// item; one member for each member record, with its words; one instruction for each item of a
// code table at its depth, with its pc; and the run's end as the program recorded it.
function againstRecords(shown, s, name) {
  const { run } = shown;
  assert.equal(s.constants.length, rows(run, "constant"), `${name}: constants`);
  s.constants.forEach((c, r) => {
    const item = run.itemOfLine(word(run, "constant", r, "line"));
    assert.deepEqual([c.index, c.offset, c.length], [word(run, "constant", r, "index"), run.itemStart[item],
      run.itemLength[item]], `${name}: constant ${r}`);
  });
  // (a member cut short before its name has no record)
  const members = [...s.fields, ...s.methods].filter((m) => m.flags !== null);
  assert.equal(members.length, rows(run, "member"), `${name}: members`);
  members.forEach((m, r) => {
    assert.deepEqual([m.flags, m.nameIndex, m.descriptorIndex], ["flags", "name", "descriptor"]
      .map((w) => word(run, "member", r, w)), `${name}: member ${r}`);
  });
  const pcs = [];
  for (let t = 0; t < run.tableCount; t++) {
    if (run.tableWord(t, "kind") !== TABLE.code) continue;
    for (let i = run.itemFrom(run.tableWord(t, "first")); i < run.itemLine.length &&
      run.itemLine[i] <= run.tableWord(t, "last"); i++) {
      if (run.itemDepth[i] === run.tableWord(t, "depth")) pcs.push(`${run.itemStart[i]}:${run.itemCounter[i]}`);
    }
  }
  const listed = [...allAttributes(s)].flatMap((a) => a.code?.instructions ?? []).map((i) => `${i.offset}:${i.pc}`);
  assert.deepEqual(listed.sort(), pcs.sort(), `${name}: instructions`);
  assert.deepEqual([s.end.location, s.end.message, s.end.offset, s.end.error], [run.end.location, run.end.message,
    run.end.offset, run.reportError?.[0] ?? null], `${name}: the end`);
}

test("every input's structure holds to the schema and to the records, the same each time", { skip }, () => {
  const run = program();
  const files = goldenInputs();
  for (const file of files) {
    const bytes = new Uint8Array(readFileSync(file));
    const name = path.basename(file);
    const shown = shownRun(run, name, bytes);
    const text = structureText(shown);
    const s = JSON.parse(text);
    assert.equal(fault(s, schema), "", `${name}: the schema`);
    againstRecords(shown, s, name);
    assert.equal(structureText(shownRun(run, name, bytes)), text, `${name}: made again`);
  }
  assert.ok(files.length > 50, `${files.length} inputs`);
});

test("the schema check finds what breaks the schema", { skip }, () => {
  const hello = new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class")));
  const good = JSON.parse(structureText(shownRun(program(), "Hello.class", hello)));
  const broken = [
    ["a later version", (s) => { s.version = 2; }, "$.version"],
    ["a word of its own", (s) => { s.methods[0].extra = 1; }, "$.methods[0]: extra"],
    ["a pc as text", (s) => { s.methods[1].attributes[0].code.instructions[0].pc = "0"; }, "instructions[0].pc"],
    ["no end", (s) => { delete s.end; }, "no end"],
  ];
  for (const [what, change, said] of broken) {
    const s = structuredClone(good);
    change(s);
    assert.match(fault(s, schema), new RegExp(said.replace(/[[\].$]/g, "\\$&")), what);
  }
});

test("the sample's structure: its header, a constant, main's code and its end", { skip }, () => {
  const hello = new Uint8Array(readFileSync(path.join(here, "..", "..", "examples", "Hello.class")));
  const s = structureOf(shownRun(program(), "Hello.class", hello));
  const main = s.methods.find((m) => m.name === "main");
  const code = main.attributes.find((a) => a.name === "Code").code;
  const at = (pc) => code.instructions.find((i) => i.pc === pc);
  const cases = [
    ["the file", s.file, { name: "Hello.class", size: 726, crc32: "aeb86b37" }],
    ["the header", s.header.map((f) => [f.field, f.value]), [["magic", 0xcafebabe], ["minor_version", 0],
      ["major_version", 52], ["constant_pool_count", 48]]],
    ["this_class", s.class[1].reference, { index: 7, kind: "Class", resolves: "Hello", fault: null }],
    ["constant 9", s.constants[8], { index: 9, tag: 9, kind: "Fieldref", offset: 0x44, length: 5,
      resolves: "java/lang/System.out:Ljava/io/PrintStream;", references: [10, 11] }],
    ["main", [main.flags, main.descriptor, main.offset], [9, "([Ljava/lang/String;)V", 0x264]],
    ["main's code", [code.maxStack, code.maxLocals, code.codeLength, code.instructions.length], [3, 2, 0x27, 18]],
    ["a branch", at(4), { pc: 4, offset: 0x27e, length: 3, opcode: 0xa2, mnemonic: "if_icmpge", operands: "0022",
      references: [], targets: [0x26] }],
    ["a field's use", at(7).references, [{ index: 9, kind: "Fieldref",
      resolves: "java/lang/System.out:Ljava/io/PrintStream;", fault: null }]],
    ["the class's attribute", [s.attributes[0].name, s.attributes[0].references[1].resolves], ["SourceFile", "Hello.java"]],
    ["the end", s.end, { location: 6, message: 0, offset: 726, judged: 725, error: null }],
  ];
  for (const [what, got, expected] of cases) assert.deepEqual(got, expected, what);
});
