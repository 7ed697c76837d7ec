// What the program, its worker and the page share: the records the program writes (as
// src/records.h lays them out), the tables they name, the table rows the worker hands the page,
// and the locations that end a run (src/report.h). tests/web/protocol_test.mjs holds them to those
// headers.

export const RECORD_WORDS = 8;  // every record is eight 32-bit words; the first is its kind
export const RECORD = { item: 1, table: 2, end: 3 };
// The words of each kind of record, after its kind.
export const ITEM_WORDS = { offsetLow: 1, offsetHigh: 2, bytes: 3, line: 4, lines: 5, depth: 6, counter: 7 };
export const TABLE_RECORD_WORDS = { kind: 1, entries: 2, depth: 3, first: 4, last: 5 };
export const END_WORDS = { location: 1, message: 2, stopLow: 3, stopHigh: 4, lines: 5 };

// The worker keeps each table as one row of TABLE_FIELDS.length words, in this order.
export const TABLE_FIELDS = ["kind", "entries", "depth", "first", "last"];
export const TABLE_ROW = TABLE_FIELDS.length;
export const TABLE_FIELD = Object.fromEntries(TABLE_FIELDS.map((name, i) => [name, i]));

// The tables by their kind, in the order of the program's Table.
export const TABLE_NAMES = ["constant pool", "interfaces", "fields", "methods", "attributes", "code",
  "exception table", "exceptions", "line numbers", "local variables", "switch entries"];

export const SUCCESS = 6;  // the location of a run that ended without an error
