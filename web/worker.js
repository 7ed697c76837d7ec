// The page's worker: one run of the program for each file it is sent, on a fresh instance of the
// module (the program's state lasts one run), then the listing's lines and items indexed.
/* global createKlasdump */
"use strict";

const NEWLINE = 10;
const BLANK = 32;

function isHex(c) {
  return (c >= 48 && c <= 57) || (c >= 97 && c <= 102);
}

function hexValue(c) {
  return c <= 57 ? c - 48 : c - 87;
}

// Runs the program as the command line does, "klasdump in.class out.lst": the listing is the
// file it writes, the report what it writes to standard output.
async function run(bytes) {
  const report = [];
  const module = await createKlasdump({
    noInitialRun: true,
    preRun: [(m) => m.FS.init(null, (c) => { if (c !== null) report.push(c); }, () => {})],
  });
  module.FS.writeFile("/in.class", bytes);
  const status = module.callMain(["/in.class", "/out.lst"]);
  let listing = new Uint8Array(0);
  if (module.FS.analyzePath("/out.lst").exists) listing = module.FS.readFile("/out.lst");
  return { listing, report: Uint8Array.from(report), status };
}

// Where each line starts, and for each item (a prefix line with its continuation lines) its line,
// file offset and byte count. A prefix shows only the low 16 bits of the offset; items come in
// file order, so a smaller offset than the last one has passed a multiple of 65536.
function index(listing) {
  const starts = [];
  for (let i = 0; i <= listing.length; i++) {
    if (i === 0 || listing[i - 1] === NEWLINE) starts.push(i);
  }
  const lineStarts = Uint32Array.from(starts);
  const lineItem = new Int32Array(starts.length).fill(-1);
  const itemLine = [];
  const itemStart = [];
  const itemLength = [];
  let high = 0;
  let last = -1;
  for (let line = 0; line < starts.length; line++) {
    const s = starts[line];
    const prefix = listing.length - s >= 9 && isHex(listing[s]) && isHex(listing[s + 1]) &&
      isHex(listing[s + 2]) && isHex(listing[s + 3]) && listing[s + 4] === BLANK &&
      listing[s + 5] === 58 && listing[s + 6] === BLANK;
    const continuation = !prefix && itemLine.length > 0 && lineItem[line - 1] >= 0 &&
      listing.length - s >= 9 && listing.subarray(s, s + 7).every((c) => c === BLANK) &&
      isHex(listing[s + 7]);
    if (!prefix && !continuation) continue;
    let digits = 0;
    for (let i = s + 7; i < listing.length && isHex(listing[i]) && digits < 16; i++) digits++;
    if (prefix) {
      let low = 0;
      for (let i = 0; i < 4; i++) low = low * 16 + hexValue(listing[s + i]);
      if (low < last) high += 65536;
      last = low;
      itemLine.push(line);
      itemStart.push(high + low);
      itemLength.push(0);
    }
    itemLength[itemLength.length - 1] += digits >> 1;
    lineItem[line] = itemLine.length - 1;
  }
  return {
    lineStarts,
    lineItem,
    itemLine: Uint32Array.from(itemLine),
    itemStart: Float64Array.from(itemStart),
    itemLength: Uint32Array.from(itemLength),
  };
}

self.onmessage = async (event) => {
  const { bytes } = event.data;
  const result = await run(bytes);
  const idx = index(result.listing);
  self.postMessage({ ...result, ...idx }, [
    result.listing.buffer, result.report.buffer, idx.lineStarts.buffer, idx.lineItem.buffer,
    idx.itemLine.buffer, idx.itemStart.buffer, idx.itemLength.buffer,
  ]);
};
