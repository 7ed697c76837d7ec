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
  target: { line: "line", column: "column", digits: "digits", pc: "pc", code: "code line", relative: "relative" },
  constant: { line: "first line", index: "pool index", tag: "tag", textLine: "text line",
    textColumn: "text column", textLength: "text length" },
  member: { line: "first line", name: "name index", descriptor: "descriptor index", flags: "flags" },
};
export const ROW_WIDTH = Object.fromEntries(Object.entries(ROWS).map(([kind, words]) => [kind,
  Object.keys(words).length]));
// The place of each word in its row: FIELD.table.first is 3.
export const FIELD = Object.fromEntries(Object.entries(ROWS).map(([kind, words]) => [kind,
  Object.fromEntries(Object.keys(words).map((name, i) => [name, i]))]));

// The tables, one row a kind in the order of the program's Table: the name the code gives it, the
// outline's name for it, and the word that names an entry by its index where nothing else does.
const TABLE_ROWS = [
  ["pool", "constant pool", null],
  ["interfaces", "interfaces", null],
  ["fields", "fields", "field"],
  ["methods", "methods", "method"],
  ["attributes", "attributes", null],
  ["code", "code", null],
  ["exceptionTable", "exception table", "handler"],
  ["exceptions", "exceptions", null],
  ["lineNumbers", "line numbers", null],
  ["localVariables", "local variables", null],
  ["switchEntries", "switch entries", null],
];
export const TABLE = Object.fromEntries(TABLE_ROWS.map(([key], kind) => [key, kind]));
export const TABLE_NAMES = TABLE_ROWS.map(([, name]) => name);
export const ENTRY_WORDS = TABLE_ROWS.map(([, , word]) => word);

// The constant-pool tags the early layout knows, one row a tag: its number, the name the code gives
// it, the name javap and the listing give it, and what it holds: text, a number of 4 or 8 bytes, or
// references to other constants.
const TAG_ROWS = [
  [1, "utf8", "Utf8", "text"],
  [2, "unicode", "Unicode", "text"],
  [3, "integer", "Integer", "number", 4],
  [4, "float", "Float", "number", 4],
  [5, "long", "Long", "number", 8],
  [6, "double", "Double", "number", 8],
  [7, "class", "Class", "refs"],
  [8, "string", "String", "refs"],
  [9, "fieldref", "Fieldref", "refs"],
  [10, "methodref", "Methodref", "refs"],
  [11, "interfaceMethodref", "InterfaceMethodref", "refs"],
  [12, "nameAndType", "NameAndType", "refs"],
];
export const TAG = Object.fromEntries(TAG_ROWS.map(([tag, key]) => [key, tag]));
export const TAGS = [null, ...TAG_ROWS.map(([, , name]) => name)];  // the names, by tag
const HOLDS = [null, ...TAG_ROWS.map(([, , , holds]) => holds)];
export const holdsText = (tag) => HOLDS[tag] === "text";
export const holdsRefs = (tag) => HOLDS[tag] === "refs";
export const numberSize = (tag) => TAG_ROWS[tag - 1]?.[4] ?? 0;  // 0 for a tag that holds no number
// The names of later tags, with the class-file version that brought each.
export const LATER_TAGS = { 15: ["MethodHandle", 51], 16: ["MethodType", 51], 17: ["Dynamic", 55],
  18: ["InvokeDynamic", 51], 19: ["Module", 53], 20: ["Package", 53] };

// The listing's prefix (src/listing.h): a line starts with the offset's four digits, an item's
// bytes go eight to a line, and the counters start at column 24, seven columns each; the label
// follows the counters.
export const PREFIX = { offsetDigits: 4, lineBytes: 8, countersColumn: 24, counterWidth: 7 };
export const labelColumn = (depth) => PREFIX.countersColumn + PREFIX.counterWidth * depth;

// The messages between the page and its worker, by their type: the page sends the compiled module
// once, then a class file to list (or an archive's entry to index, as its local header and data:
// the worker inflates it and answers with the archive index's record of it alone; or two entries
// to compare, whose bytes it inflates and says alike or not; or an entry to inflate); the worker
// answers each with progress, for a listing longer than its first write the text of its first
// lines (first: text, the bytes of its first lines; starts, where each starts and the last ends),
// then the listing (or the record, the comparison, the bytes) or why it failed. Each message of a
// run carries the run's number.
export const MESSAGE = { module: "module", list: "list", index: "index", inflate: "inflate", compare: "compare",
  progress: "progress", first: "first", listed: "listed", indexed: "indexed", inflated: "inflated",
  compared: "compared", failed: "failed" };
export const FIRST_LINES = 200;  // lines sent ahead of the listing: more than a screen holds

// The locations that end a run (src/report.h), one row each: its number, the name the code gives
// it where the page treats it apart, what it means in words, whether it judged a byte of the file
// (one the page marks), and whether files of a later layout are the likely cause.
const LOCATION_ROWS = [
  [1, "usage", "The program was given the wrong number of names.", false, false],
  [2, "noInput", "The class file could not be opened.", false, false],
  [3, "noOutput", "The listing could not be created.", false, false],
  [4, "noMagic", "The file does not start with the magic number cafebabe, so it is no class file.", true, false],
  [5, "badTag", "A constant-pool entry has a tag that the early layout does not know (it knows 1 to 12).", true, true],
  [6, "success", "", false, false],
  [7, "oddUnicode", "A Unicode constant has an odd number of bytes; each of its characters takes two.", true, false],
  [8, "utf8Zero", "A Utf8 constant holds a zero byte where a character should start.", true, false],
  [9, "utf8Stray", "A Utf8 constant holds a continuation byte where a character should start.", true, false],
  [10, "utf8Second", "A two-byte Utf8 character's second byte is not a continuation byte.", true, false],
  [11, "utf8ThreeSecond", "A three-byte Utf8 character's second byte is not a continuation byte.", true, false],
  [12, "utf8ThreeThird", "A three-byte Utf8 character's third byte is not a continuation byte.", true, false],
  [13, "utf8Four", "A Utf8 constant holds a four-byte form, which Utf8 constants never use.", true, false],
  [14, "utf8Cut", "A Utf8 constant ends in the middle of a character.", true, false],
  [15, "cutOff", "The file ends in the middle of an item: it is cut off, or a count in it is too large.", true, false],
  [16, "overrun", "One item reaches 1024 bytes, more than the lister reads for one line.", true, false],
  [17, "sourceFileLength", "A SourceFile attribute's length is not 2.", true, false],
  [18, "constantValueLength", "A ConstantValue attribute's length is not 2.", true, false],
  [19, "arrayType", "A newarray instruction names an array type other than 4 to 11.", true, false],
  [20, "badWide", "A wide prefix stands before an instruction that the early layout does not widen.", true, true],
  [21, "noKind", "An opcode has no known operand kind.", true, false],
  [22, "codeEnd", "The instructions of a code array do not end exactly at its length.", true, false],
  [23, "tooDeep", "Tables nest more than nine deep.", true, false],
  [24, "sameFile", "The listing would have overwritten the class file.", true, false],
  [25, "unwritten", "The listing could not be written completely.", true, false],
  [26, "noMemory", "The program could not get the memory for its buffers.", false, false],
];
export const LOCATION = Object.fromEntries(LOCATION_ROWS.map(([location, key]) => [key, location]));
export const SUCCESS = LOCATION.success;  // the location of a run that ended without an error
const locationRow = (location) => LOCATION_ROWS.find(([l]) => l === location);
export const explain = (location) => locationRow(location)?.[2] ?? "";
export const judgesByte = (location) => Boolean(locationRow(location)?.[3]);
export const laterLayoutMeets = (location) => Boolean(locationRow(location)?.[4]);
