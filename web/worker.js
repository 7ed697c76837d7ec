// The page's worker: one run of the program for each file it is sent, on the one instance of the
// module that the page compiled, made when the module comes and set back to its first state before
// each run (the program's state lasts one run). The program reads the file and writes the listing,
// its items, its other structure records and its lines' starts through devices of its file system,
// into buffers that grow; the listing's tables are indexed from the records.
/* global createKlasdump */
"use strict";

import { END_WORDS, FIRST_LINES, ITEM_COLUMNS, MESSAGE, RECORD, RECORD_WORDS, ROW_WIDTH } from "./protocol.js";
import { ArchiveError, extract } from "./archive.js";
import { indexRun } from "./archive_index.js";
import { LISTING_MOST } from "./bounds.js";
import { askForCollection } from "./collect.js";
import { prepare } from "./prepare.js";

const PROGRESS_MS = 100;
const COLLECT_EVERY = 8;  // index runs between collections asked for

let compiled = null;  // the program's WebAssembly.Module
let asked = 0;        // the page's number for the run being made, sent back with all it says
let indexed = 0;      // index runs made

class TooLarge extends Error {}

// A typed array that grows as values come, on plain buffers (an engine may copy a resizable one to
// hand it over): twice as large each time it is full. done() gives the values alone, on a buffer of
// their length (the one they were written in where they fill it); done(false) a view of them,
// which reset() lets the next values write over.
function growing(Type, limit, first = 4096) {
  let array = new Type(Math.min(first, limit));
  let length = 0;
  // The array, with room for n values more.
  const room = (n) => {
    if (length + n > limit) throw new TooLarge();
    if (length + n > array.length) {
      const bigger = new Type(Math.min(limit, Math.max(array.length * 2, length + n)));
      bigger.set(array.subarray(0, length));
      array = bigger;
    }
    return array;
  };
  return {
    room,
    push(value) {
      room(1)[length++] = value;
    },
    append(values) {
      room(values.length).set(values, length);
      length += values.length;
    },
    get size() {
      return length;
    },
    set size(n) {
      length = n;
    },
    done(own = true) {
      if (!own) return array.subarray(0, length);
      return length === array.length ? array : array.slice(0, length);
    },
    reset() {
      length = 0;
    },
  };
}

// Bytes that come in writes, kept in chunks: no chunk moves once written, and each is handed
// over whole, as an engine that copies a grown buffer when it hands it on would not. The first
// chunk is small, each next one twice the last up to size, so that a small class's listing takes
// little room. done() gives the chunks, the last cut to what it holds; done(false) views of them,
// which reset() lets the next bytes write over.
function chunked(limit, size = 4 * 2 ** 20, first = 64 * 2 ** 10) {
  const chunks = [new Uint8Array(Math.min(first, size))];  // every chunk made; the last written is chunks[c]
  let c = 0;
  let used = 0;
  let total = 0;
  return {
    append(values) {
      if (total + values.length > limit) throw new TooLarge();
      for (let at = 0; at < values.length;) {
        if (used === chunks[c].length) {
          c++;
          if (c === chunks.length) chunks.push(new Uint8Array(Math.min(chunks[c - 1].length * 2, size)));
          used = 0;
        }
        const n = Math.min(values.length - at, chunks[c].length - used);
        chunks[c].set(values.subarray(at, at + n), used);
        used += n;
        at += n;
      }
      total += values.length;
    },
    get size() {
      return total;
    },
    // A copy of the first n bytes where they are written and lie in the first chunk, else null.
    head(n) {
      return n <= Math.min(total, chunks[0].length) ? chunks[0].slice(0, n) : null;
    },
    done(own = true) {
      return [...chunks.slice(0, c), own ? chunks[c].slice(0, used) : chunks[c].subarray(0, used)];
    },
    reset() {
      c = 0;
      used = 0;
      total = 0;
    },
  };
}

// About as many items, lines and rows of each kind as a class file of javac's holds for each of its
// bytes, or a little more: the buffers start that large, so that few grow.
const ITEMS_A_BYTE = 0.35;
const LINES_A_BYTE = 0.4;
const ROWS_A_BYTE = 0.1;
const expected = (size, rate) => 4096 + Math.ceil(size * rate);

// Takes the program's records as they come and keeps what the page needs of them: the items'
// columns, each one array; the records of ROW_WIDTH as rows of one array each, by kind; the end of
// the run.
function recordIndex(size) {
  const most = LISTING_MOST / 16;  // an item takes one line of at least 16 characters
  const types = { itemStart: Uint32Array, itemLength: Uint16Array, itemLine: Uint32Array,
    itemLines: Uint32Array, itemDepth: Uint8Array, itemCounter: Uint32Array };
  const items = Object.keys(ITEM_COLUMNS).map((name) => [name, growing(types[name], most, expected(size, ITEMS_A_BYTE))]);
  // By record kind: its name and its rows. Every line but a pool entry's holds one row at most,
  // and such a line takes twice the 16 characters.
  const rows = [];
  for (const [name, width] of Object.entries(ROW_WIDTH)) {
    rows[RECORD[name]] = { name, width, values: growing(Uint32Array, most * width, expected(size, ROWS_A_BYTE) * width) };
  }
  let end = null;
  return {
    // A block of items: a column of n words for each column, so its size says n.
    writeItems(source, offset, length) {
      const words = wordsOf(source, offset, length);
      const n = words.length / items.length;
      if (!Number.isInteger(n)) throw new Error("an item was cut");
      items.forEach(([, column], c) => column.append(words.subarray(c * n, (c + 1) * n)));
      return length;
    },
    // The program writes whole records, from an array of words, on an unbuffered stream, by the
    // thousand: each kind's rows are made room for once a write.
    write(source, offset, length) {
      if (length % (RECORD_WORDS * 4) !== 0) throw new Error("a record was cut");
      const words = wordsOf(source, offset, length);
      const count = rows.map(() => 0);
      for (let r = 0; r < words.length; r += RECORD_WORDS) count[words[r]]++;
      const into = rows.map((row, kind) => row && count[kind] > 0 && row.values.room(count[kind] * row.width));
      const at = rows.map((row) => row && row.values.size);
      for (let r = 0; r < words.length; r += RECORD_WORDS) {
        const kind = words[r];
        const array = into[kind];
        if (array) {
          const width = rows[kind].width;
          for (let w = 1; w <= width; w++) array[at[kind]++] = words[r + w];
        } else if (kind === RECORD.end) {
          end = { location: words[r + END_WORDS.location], message: words[r + END_WORDS.message],
            offset: words[r + END_WORDS.stopLow] + words[r + END_WORDS.stopHigh] * 2 ** 32,
            lines: words[r + END_WORDS.lines],
            judged: words[r + END_WORDS.judgedLow] + words[r + END_WORDS.judgedHigh] * 2 ** 32 };
        }
      }
      rows.forEach((row, kind) => { if (into[kind]) row.values.size = at[kind]; });
      return length;
    },
    done(own = true) {
      const kept = Object.fromEntries(rows.filter(Boolean).map((row) => [row.name, row.values.done(own)]));
      return { ...Object.fromEntries(items.map(([name, column]) => [name, column.done(own)])), ...kept, stop: end };
    },
    reset() {
      for (const [, column] of items) column.reset();
      for (const row of rows.filter(Boolean)) row.values.reset();
      end = null;
    },
  };
}

// Where each of count lines starts, and where the last ends: starts holds the first line's start
// and what the program gave, the start of each line after it (and of an empty line after the
// last, which is none).
function lineStarts(length, starts, count, own) {
  if (starts.size < count + 1) starts.push(length);
  starts.size = count + 1;
  return starts.done(own);
}

// The words of a write, which the program makes from an array of them.
function wordsOf(source, offset, length) {
  const at = source.byteOffset + offset;
  if (at % 4 !== 0 || length % 4 !== 0) throw new Error("a record was cut");
  return new Uint32Array(source.buffer, at, length / 4);
}

// The buffers a run of a class file of size bytes writes into: its listing, its records and its
// lines' starts.
const buffers = (size) => ({ listing: chunked(LISTING_MOST), records: recordIndex(size),
  starts: growing(Uint32Array, LISTING_MOST / 16, expected(size, LINES_A_BYTE)) });

// The buffers of runs whose results are read within the run and let go (the index's): each such
// run writes over the last one's, so that thousands of runs leave the collector next to nothing.
// A run takes them; only one that ends within REUSED_MOST bytes of listing gives them back.
let reused = null;
const REUSED_MOST = 2 ** 20;
function reuse() {
  const taken = reused ?? buffers(0);
  reused = null;
  Object.values(taken).forEach((buffer) => buffer.reset());
  return taken;
}

// What the devices of the run being made read and write: the class file, the run's buffers and
// its report.
let sink = null;

// The devices the program opens, each read or written into the run being made's sink.
const DEVICES = {
  "/in.class": {
    read(stream, buffer, offset, length, position) {
      const { bytes } = sink;
      const n = Math.max(Math.min(length, bytes.length - position), 0);
      new Uint8Array(buffer.buffer, buffer.byteOffset + offset, n).set(bytes.subarray(position, position + n));
      const now = Date.now();
      if (now - sink.shown >= PROGRESS_MS) {
        sink.shown = now;
        self.postMessage({ type: MESSAGE.progress, done: position + n, id: asked });
      }
      return n;
    },
  },
  "/out.lst": {
    write(stream, buffer, offset, length) {
      // A write after the first: the listing is more than its last write, so its first lines go ahead.
      if (sink.ahead && sink.listing.size > 0) sendFirst();
      sink.listing.append(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
      return length;
    },
  },
  "/records": { write: (stream, buffer, offset, length) => sink.records.write(buffer, offset, length) },
  "/lines": {
    write(stream, buffer, offset, length) {
      sink.starts.append(wordsOf(buffer, offset, length));
      return length;
    },
  },
  "/items": { write: (stream, buffer, offset, length) => sink.records.writeItems(buffer, offset, length) },
};

// The text of the listing's first lines, sent while the program goes on, once their starts and
// their bytes are written and lie within the first chunk.
function sendFirst() {
  const { listing, starts } = sink;
  const lines = Math.min(starts.size - 1, FIRST_LINES);
  if (lines < 1) return;
  const ends = starts.done(false).slice(0, lines + 1);
  const text = listing.head(ends[lines]);
  if (!text) return;
  sink.ahead = false;
  self.postMessage({ type: MESSAGE.first, text, starts: ends, id: asked }, [text.buffer, ends.buffer]);
}

// The program, instantiated once for the worker's life: its runtime, its memory and that memory as
// it stands before the first run, which every run starts from.
let program = null;
function instantiate() {
  let memory = null;
  const module = createKlasdump({
    noInitialRun: true,
    noExitRuntime: true,  // its exit ends a run, not the runtime that the next run uses
    instantiateWasm(imports, receive) {
      memory = Object.values(imports).flatMap(Object.values).find((value) => value instanceof WebAssembly.Memory);
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    },
    preRun: [(m) => m.FS.init(null, (c) => { if (c !== null) sink.report.push(c); }, () => {})],
  });
  Object.keys(DEVICES).forEach((name, number) => module.FS.registerDevice(module.FS.makedev(64, number), DEVICES[name]));
  return { module, memory, initial: new Uint8Array(memory.buffer).slice(), stack: module.stackSave() };
}

// The program's state as a fresh instance has it, and its devices in place: a run that ended in an
// error leaves its state and its streams open.
function restart() {
  program ??= instantiate();
  const { module, memory, initial, stack } = program;
  new Uint8Array(memory.buffer).set(initial);
  module.stackRestore(stack);
  for (const stream of module.FS.streams) if (stream && stream.fd > 2) module.FS.close(stream);
  Object.keys(DEVICES).forEach((name, number) => {
    if (!module.FS.analyzePath(name).exists) module.FS.mkdev(name, module.FS.makedev(64, number));
  });
  return module;
}

// Runs the program as the command line does, "klasdump in.class out.lst": the listing is what it
// writes to out.lst, the report what it writes to standard output. With own false, the result's
// arrays are views of buffers the next such run writes over; with ahead, the listing's first lines
// are sent while it runs.
function run(bytes, own = true, ahead = false) {
  const taken = own ? buffers(bytes.length) : reuse();
  const { listing, records, starts } = taken;
  starts.push(0);
  const module = restart();
  const report = [];
  sink = { bytes, listing, records, starts, report, shown: 0, ahead };
  let status;
  try {
    status = module.callMain(["/in.class", "/out.lst"]);
  } finally {
    sink = null;
  }
  const index = records.done(own);
  const result = { listing: listing.done(own), report: Uint8Array.from(report), status, ...index,
    lineStarts: lineStarts(listing.size, starts, index.stop.lines, own) };
  if (!own && listing.size <= REUSED_MOST) reused = taken;
  return result;
}

// The archive index's record of an entry, inflated here: only what a search of the archive needs
// goes back, and the run is let go.
async function index({ bytes, entry, most, name }) {
  const data = await extract(bytes, entry, { most });
  const record = indexRun(prepare(run(data, false), name, data), null);
  self.postMessage({ type: MESSAGE.indexed, record, id: asked }, [record.words.buffer]);
  if (++indexed % COLLECT_EVERY === 0) askForCollection();
}

// An entry chosen on the page, given alone, inflated and checked here, its bytes sent back.
async function inflateEntry({ bytes, entry, most }) {
  let shown = Date.now();
  const progress = (n) => {
    if (Date.now() - shown < PROGRESS_MS) return;
    shown = Date.now();
    self.postMessage({ type: MESSAGE.progress, done: n, id: asked });
  };
  const data = await extract(bytes, entry, { most, progress });
  self.postMessage({ type: MESSAGE.inflated, bytes: data, id: asked }, [data.buffer]);
}

// Two archives' entries, each given alone, inflated here and compared by their bytes. An entry that
// fails its directory's check (a CRC-32 that does not hold) is not alike.
async function compareEntries({ left, right, most }) {
  let same = true;
  try {
    const [a, b] = [await extract(left.bytes, left.entry, { most }), await extract(right.bytes, right.entry, { most })];
    same = a.length === b.length && a.every((v, k) => v === b[k]);
  } catch (error) {
    if (!(error instanceof ArchiveError)) throw error;
    same = false;
  }
  self.postMessage({ type: MESSAGE.compared, same, id: asked });
}

self.onmessage = async (event) => {
  if (event.data.type === MESSAGE.module) {
    compiled = event.data.module;
    program = instantiate();  // ready before the first file comes
    return;
  }
  asked = event.data.id;
  try {
    if (event.data.type === MESSAGE.index) {
      await index(event.data);
      return;
    }
    if (event.data.type === MESSAGE.inflate) {
      await inflateEntry(event.data);
      return;
    }
    if (event.data.type === MESSAGE.compare) {
      await compareEntries(event.data);
      return;
    }
    const result = run(event.data.bytes, true, Boolean(event.data.ahead));
    const arrays = [...Object.values(result).filter((value) => ArrayBuffer.isView(value)), ...result.listing];
    self.postMessage({ type: MESSAGE.listed, ...result, id: asked }, arrays.map((array) => array.buffer));
  } catch (error) {
    const reason = error instanceof TooLarge
      ? `The listing is larger than this page can hold (${LISTING_MOST / 2 ** 30} GiB); ` +
        "list this file with the command-line program klasdump."
      : error instanceof ArchiveError ? error.message
        : `The program failed: ${error && error.message ? error.message : error}`;
    self.postMessage({ type: MESSAGE.failed, reason, id: asked });
  }
};
