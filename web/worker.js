// The page's worker: one run of the program for each file it is sent, on a fresh instance of the
// module that the page compiled once (the program's state lasts one run). The program reads the
// file and writes the listing and its structure records through devices of its file system, so
// nothing grows by copying; the listing's lines and items are indexed from the records.
/* global createKlasdump */
"use strict";

const NEWLINE = 10;
const RECORD_WORDS = 6;
const PROGRESS_MS = 100;
// Larger listings are refused: the page holds the listing once more while it is assembled.
const LISTING_LIMIT = 1024 * 1024 * 1024;

let compiled = null;  // the program's WebAssembly.Module

class TooLarge extends Error {}

// Collects what a device receives, chunk by chunk, and joins it once at the end.
function collector(limit) {
  const chunks = [];
  let size = 0;
  return {
    write(buffer, offset, length) {
      size += length;
      if (size > limit) throw new TooLarge();
      chunks.push(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice());
      return length;
    },
    join() {
      const all = new Uint8Array(size);
      let at = 0;
      for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
      }
      chunks.length = 0;
      return all;
    },
  };
}

// Runs the program as the command line does, "klasdump in.class out.lst": the listing is what it
// writes to out.lst, the report what it writes to standard output.
function run(bytes) {
  const report = [];
  const listing = collector(LISTING_LIMIT);
  const records = collector(Infinity);
  let shown = 0;
  const module = createKlasdump({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      const instance = new WebAssembly.Instance(compiled, imports);
      receive(instance, compiled);
      return instance.exports;
    },
    preRun: [(m) => {
      m.FS.init(null, (c) => { if (c !== null) report.push(c); }, () => {});
      const device = (name, number, ops) => {
        const id = m.FS.makedev(64, number);
        m.FS.registerDevice(id, ops);
        m.FS.mkdev(name, id);
      };
      device("/in.class", 0, {
        read(stream, buffer, offset, length, position) {
          const n = Math.max(Math.min(length, bytes.length - position), 0);
          new Uint8Array(buffer.buffer, buffer.byteOffset + offset, n)
            .set(bytes.subarray(position, position + n));
          const now = Date.now();
          if (now - shown >= PROGRESS_MS) {
            shown = now;
            self.postMessage({ progress: position + n });
          }
          return n;
        },
      });
      device("/out.lst", 1, { write: (stream, buffer, offset, length) => listing.write(buffer, offset, length) });
      device("/records", 2, { write: (stream, buffer, offset, length) => records.write(buffer, offset, length) });
    }],
  });
  const status = module.callMain(["/in.class", "/out.lst"]);
  return { listing: listing.join(), records: new Uint32Array(records.join().buffer), report, status };
}

// Lines, items and tables from the records; where each line starts from the listing's newlines.
function index(listing, records) {
  const end = records.length - RECORD_WORDS;
  const lineCount = records[end + 5];
  const lineStarts = new Float64Array(lineCount + 1);
  for (let line = 1, at = 0; line <= lineCount; line++) {
    const next = line < lineCount ? listing.indexOf(NEWLINE, at) : -1;
    at = next < 0 ? listing.length : next + 1;
    lineStarts[line] = at;
  }
  let items = 0;
  let tables = 0;
  for (let r = 0; r < end; r += RECORD_WORDS) {
    if (records[r] === 1) items++;
    else tables++;
  }
  const itemStart = new Float64Array(items);
  const itemLength = new Uint32Array(items);
  const itemLine = new Uint32Array(items);
  const itemLines = new Uint32Array(items);
  const lineItem = new Int32Array(lineCount).fill(-1);
  const table = new Uint32Array(tables * 5);  // kind, entries, depth, first line, last line
  let i = 0;
  let t = 0;
  for (let r = 0; r < end; r += RECORD_WORDS) {
    if (records[r] === 1) {
      itemStart[i] = records[r + 1] + records[r + 2] * 2 ** 32;
      itemLength[i] = records[r + 3];
      itemLine[i] = records[r + 4];
      itemLines[i] = records[r + 5];
      lineItem.fill(i, records[r + 4], Math.min(records[r + 4] + records[r + 5], lineCount));
      i++;
    } else {
      table.set(records.subarray(r + 1, r + 6), t * 5);
      t++;
    }
  }
  const stop = { location: records[end + 1], message: records[end + 2],
    offset: records[end + 3] + records[end + 4] * 2 ** 32 };
  return { lineStarts, lineItem, itemStart, itemLength, itemLine, itemLines, table, stop };
}

self.onmessage = (event) => {
  if (event.data.module) {
    compiled = event.data.module;
    return;
  }
  try {
    const result = run(event.data.bytes);
    const idx = index(result.listing, result.records);
    const report = Uint8Array.from(result.report);
    self.postMessage({ listing: result.listing, report, status: result.status, ...idx }, [
      result.listing.buffer, report.buffer, idx.lineStarts.buffer, idx.lineItem.buffer,
      idx.itemStart.buffer, idx.itemLength.buffer, idx.itemLine.buffer, idx.itemLines.buffer,
      idx.table.buffer,
    ]);
  } catch (error) {
    const reason = error instanceof TooLarge
      ? `The listing is larger than this page can hold (${LISTING_LIMIT / 2 ** 30} GiB); ` +
        "list this file with the command-line program klasdump."
      : `The program failed: ${error && error.message ? error.message : error}`;
    self.postMessage({ failed: reason });
  }
};
