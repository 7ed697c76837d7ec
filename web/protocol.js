// What the program, its worker and the page share: the records the program writes (as
// src/records.h lays them out), the tables they name, the rows the worker hands the page, the
// listing's prefix, the messages between page and worker, and the locations that end a run
// (src/report.h). tests/web/protocol_test.mjs holds them to those headers.

// The items' columns, in the order of their blocks, by the names the run gives them and
// records.h's words for them.
export const ITEM_COLUMNS = { itemStart: "offset", itemLength: "byte count", itemLine: "first line",
  itemLines: "number of lines", itemDepth: "depth", itemCounter: "counter" };

export const RECORD_WORDS = 8;  // every other record is eight 32-bit words; the first is its kind
export const RECORD = { table: 2, end: 3, reference: 4, target: 5, constant: 6, member: 7 };
// The words of the end record, after its kind.
export const END_WORDS = { location: 1, message: 2, stopLow: 3, stopHigh: 4, lines: 5, judgedLow: 6, judgedHigh: 7 };

// The records that the worker keeps as rows: each row is the record's words after its kind, as
// many as the names here, which are records.h's words for them.
export const ROWS = {
  table: { kind: "kind", entries: "entries listed", depth: "depth", first: "first line", last: "last line",
    declared: "declared count" },
  reference: { line: "line", column: "column", digits: "digits", index: "pool index", kinds: "kinds" },
  target: { line: "line", column: "column", digits: "digits", pc: "pc", code: "code line" },
  constant: { line: "first line", index: "pool index", tag: "tag", textLine: "text line",
    textColumn: "text column", textLength: "text length" },
  member: { line: "first line", name: "name index", descriptor: "descriptor index", flags: "flags" },
};
export const ROW_WIDTH = Object.fromEntries(Object.entries(ROWS).map(([kind, words]) => [kind,
  Object.keys(words).length]));
// The place of each word in its row: FIELD.table.first is 3.
export const FIELD = Object.fromEntries(Object.entries(ROWS).map(([kind, words]) => [kind,
  Object.fromEntries(Object.keys(words).map((name, i) => [name, i]))]));

// The tables by their kind, in the order of the program's Table.
export const TABLE_NAMES = ["constant pool", "interfaces", "fields", "methods", "attributes", "code",
  "exception table", "exceptions", "line numbers", "local variables", "switch entries"];
export const TABLE = Object.fromEntries(["pool", "interfaces", "fields", "methods", "attributes", "code",
  "exceptionTable", "exceptions", "lineNumbers", "localVariables", "switchEntries"].map((k, i) => [k, i]));

// The constant-pool tags the early layout knows, by tag; and the names of later ones, with the
// class-file version that brought each.
export const TAGS = [null, "Utf8", "Unicode", "Integer", "Float", "Long", "Double", "Class", "String",
  "Fieldref", "Methodref", "InterfaceMethodref", "NameAndType"];
export const LATER_TAGS = { 15: ["MethodHandle", 51], 16: ["MethodType", 51], 17: ["Dynamic", 55],
  18: ["InvokeDynamic", 51], 19: ["Module", 53], 20: ["Package", 53] };

// The listing's prefix (src/listing.h): a line starts with the offset's four digits, an item's
// bytes go eight to a line, and the counters start at column 24, seven columns each; the label
// follows the counters.
export const PREFIX = { offsetDigits: 4, lineBytes: 8, countersColumn: 24, counterWidth: 7 };
export const labelColumn = (depth) => PREFIX.countersColumn + PREFIX.counterWidth * depth;

// The messages between the page and its worker, by their type: the page sends the compiled module
// once, then a class file to list; the worker answers each with progress, then the listing or why
// it failed. Each message of a run carries the run's number.
export const MESSAGE = { module: "module", list: "list", progress: "progress", listed: "listed", failed: "failed" };

export const SUCCESS = 6;  // the location of a run that ended without an error
