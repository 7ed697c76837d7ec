// What leaves the page of an archive's search: the results of a query as text and as JSON Lines
// (one result a line), and the whole index as JSON Lines (one class a line), each JSON Lines file
// led by a line that names its format and version. Lines are the listing's, counted from 1.

import { membersOf, partsOf } from "./archive_index.js";

export const RESULTS_FORMAT = { format: "klasdump-search-results", version: 1 };
export const INDEX_FORMAT = { format: "klasdump-archive-index", version: 1 };

const jsonLines = (objects) => objects.map((o) => `${JSON.stringify(o)}\n`);

// The results as lines of text: what was asked and what it came to, then each class's path and
// its results. found: [{ path, rows }], rows as makeQuery gives them; complete: whether the index
// was whole.
export function resultsText(query, found, complete) {
  const count = found.reduce((n, f) => n + f.rows.length, 0);
  const lines = [`Search of ${JSON.stringify(query)}: ${count} ${count === 1 ? "result" : "results"} in ${found.length} ` +
    `${found.length === 1 ? "class" : "classes"}${complete ? "" : " (the index was not whole)"}\n`];
  for (const { path, rows } of found) {
    lines.push(`\n${path}\n`);
    for (const row of rows) lines.push(`  line ${row.line + 1}: ${row.member ? `${row.member}: ` : ""}${row.what}\n`);
  }
  return lines;
}

// The results as JSON Lines: the format's line (with the query, the count and whether the index
// was whole), then { entry, line, member, what } for each result.
export function resultsJsonLines(query, found, complete) {
  const count = found.reduce((n, f) => n + f.rows.length, 0);
  return jsonLines([{ ...RESULTS_FORMAT, query, count, complete },
    ...found.flatMap(({ path, rows }) => rows.map((row) => ({ entry: path, line: row.line + 1, member: row.member, what: row.what })))]);
}

// The index as JSON Lines: the format's line (the archive, its classes, how many are indexed,
// whether it is whole, and the entries skipped with why), then for each class its entry, its
// class, its stop (the report's error line, or null), its texts, its references with the
// instructions that use them, and its members.
export function indexJsonLines(archive, { records, skipped, classes, done }, pathOf) {
  const head = { ...INDEX_FORMAT, archive, classes, indexed: records.length, complete: done,
    skipped: skipped.map(({ name, why }) => ({ entry: name, why })) };
  return jsonLines([head, ...records.map((record) => {
    const { texts, refs } = partsOf(record);
    return { entry: pathOf(record), class: record.className, stopped: record.stopped,
      texts: texts.map((t) => ({ line: t.line + 1, text: t.text })),
      references: refs.map((r) => ({ kind: r.kind, name: r.name, line: r.line + 1, users: r.users.map((u) => u + 1) })),
      members: membersOf(record).map((m) => ({ kind: m.kind, name: m.name, descriptor: m.descriptor, declaration: m.said,
        first: m.first + 1, last: m.last + 1 })) };
  })]);
}
