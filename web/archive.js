// The archive reader: the entries of a jar or zip by its central directory, and an entry's bytes,
// inflated no further than its directory allows and checked against its CRC-32. An archive is
// untrusted input: every size and offset in it is checked before it is used.

export class ArchiveError extends Error {}

const u16 = (b, at) => b[at] | (b[at + 1] << 8);
const u32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + b[at + 3] * 2 ** 24;

const END = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_END = 0x06064b50;
const ZIP64_EXTRA = 0x0001;  // the extra field of an entry's sizes and place past 32 bits
const CENTRAL = 0x02014b50;
const LOCAL = 0x04034b50;
const ZIP64 = "its zip64 records are broken";
const u64 = (b, at) => u32(b, at) + u32(b, at + 4) * 2 ** 32;  // exact up to 2^53, past any archive held

// The zip64 end record that the locator before the end record points at: the directory's count,
// size and start; null where there is none.
function zip64End(bytes, end) {
  if (end < 20 || u32(bytes, end - 20) !== ZIP64_LOCATOR) return null;
  const at = u64(bytes, end - 12);
  if (at + 56 > end - 20 || u32(bytes, at) !== ZIP64_END) throw new ArchiveError(ZIP64);
  return { count: u64(bytes, at + 32), size: u64(bytes, at + 40), start: u64(bytes, at + 48) };
}

// An entry's sizes and header place where its directory gives 0xffffffff: from its zip64 extra
// field, in that order, each there only where the directory's own field is full. Its extra fields
// must each lie within its extra data.
function widen(entry, bytes, from, to) {
  const full = ["size", "compressed", "header"].filter((k) => entry[k] === 0xffffffff);
  let widened = full.length === 0;
  for (let at = from; at + 4 <= to;) {
    const id = u16(bytes, at);
    const length = u16(bytes, at + 2);
    if (at + 4 + length > to) throw new ArchiveError(`${entry.name}: its extra field ${id.toString(16).padStart(4, "0")} runs past its end`);
    if (id === ZIP64_EXTRA && !widened) {
      if (length < 8 * full.length) break;
      full.forEach((k, i) => { entry[k] = u64(bytes, at + 4 + 8 * i); });
      widened = true;
    }
    at += 4 + length;
  }
  if (!widened) throw new ArchiveError(`${entry.name}: its zip64 sizes are missing`);
}

// The names of archives: jars, web and enterprise archives, zips, in any letter case.
export const ARCHIVE_SUFFIX = /\.(jar|war|ear|zip)$/i;
export const isArchiveName = (name) => ARCHIVE_SUFFIX.test(name);

// A file that is an archive, by its first bytes or its name.
export function isArchive(name, bytes) {
  return (bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b &&
    (bytes[2] === 3 || bytes[2] === 5) && bytes[3] === bytes[2] + 1) || isArchiveName(name);
}

// A class file by its name, in any letter case (Upper.CLASS).
export function isClassFile(name) {
  return /\.class$/i.test(name);
}

// A name without its .class, in any letter case; a name that has none as it is.
export const classStem = (name) => name.replace(/\.class$/i, "");

// The central directory: every entry (name, method, flags, sizes, CRC-32, where its header is,
// and its place in the directory, which tells entries of one name apart), read to the directory's
// end as its size gives, and a note where the count of the end record disagrees (a 16-bit count
// that wrapped, as old tools write past 65,535 entries).
export function readDirectory(bytes) {
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 65557); at--) {
    if (u32(bytes, at) === END) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new ArchiveError("it has no end of central directory: it is not a zip, or it is cut off");
  // A zip64 archive's counts and places are in its zip64 end record, before its locator.
  const wide = zip64End(bytes, end);
  const count = wide ? wide.count : u16(bytes, end + 10);
  const size = wide ? wide.size : u32(bytes, end + 12);
  const start = wide ? wide.start : u32(bytes, end + 16);
  if (start + size > (wide ? end - 20 : end)) throw new ArchiveError("its central directory lies outside the archive");
  const entries = [];
  const names = new TextDecoder();
  for (let at = start; at < start + size;) {
    if (at + 46 > start + size || u32(bytes, at) !== CENTRAL) throw new ArchiveError("its central directory is broken");
    const nameLength = u16(bytes, at + 28);
    const next = at + 46 + nameLength + u16(bytes, at + 30) + u16(bytes, at + 32);
    if (next > start + size) throw new ArchiveError("its central directory is broken");
    const entry = {
      index: entries.length, flags: u16(bytes, at + 8), method: u16(bytes, at + 10),
      crc: u32(bytes, at + 16), compressed: u32(bytes, at + 20), size: u32(bytes, at + 24),
      header: u32(bytes, at + 42), name: names.decode(bytes.subarray(at + 46, at + 46 + nameLength)),
    };
    const extra = at + 46 + nameLength;
    widen(entry, bytes, extra, extra + u16(bytes, at + 30));
    entries.push(entry);
    at = next;
  }
  const note = wide ? (entries.length === count ? "" : `its zip64 end record counts ${count} entries; its directory holds ${entries.length}`)
    : entries.length % 65536 === count ? (entries.length === count ? "" :
    `its end record counts ${count} entries, a count that wrapped at 65,536; its directory holds ${entries.length}`)
    : `its end record counts ${count} entries; its directory holds ${entries.length}`;
  return { entries, note };
}

// Why an archive offers nothing to list, or "" when it holds class files.
export function nothingToList(entries) {
  if (entries.some((e) => isClassFile(e.name))) return "";
  const files = entries.filter((e) => !e.name.endsWith("/"));
  if (files.length === 0) return "it holds no files";
  const nested = files.filter((e) => isArchiveName(e.name));
  if (nested.length > 0 && nested.length === files.filter((e) => !/^META-INF\//i.test(e.name)).length) {
    return `it holds no class files, only ${nested.length === 1 ? "an archive" : `${nested.length} archives`} ` +
      `inside it (${nested[0].name}${nested.length > 1 ? ", …" : ""}), which this page does not open`;
  }
  if (files.every((e) => /^META-INF\//i.test(e.name))) return `it holds no class files, only ${files.map((e) => e.name).join(", ")}`;
  return `it holds no class files among its ${files.length} ${files.length === 1 ? "file" : "files"}`;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

// The CRC-32 of bytes, or of what came before them (whose CRC-32 was crc) and them.
export function crc32(bytes, crc = 0) {
  let c = (crc ^ 0xffffffff) >>> 0;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const hex8 = (v) => v.toString(16).padStart(8, "0");
// A count of bytes as a refusal says it: 4,294,967,294; a bound of whole MiB as 64 MiB.
const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ",");
const bound = (n) => (n >= 2 ** 20 && n % 2 ** 20 === 0 ? `${n / 2 ** 20} MiB` : `${grouped(n)} bytes`);

const FEED = 1 << 13;  // compressed bytes handed to the inflater at a time (zeros: 8 MB inflated)
const YIELD_MS = 8;    // inflating gives the page its turn this often

// Inflates data into a buffer of the declared size and stops at once where the stream would give
// more: a deflate bomb costs no more memory than its directory claims. The compressed data goes in
// a piece at a time, each once the last is taken, so that a stream that lies is refused within a
// piece of its claim, and the page paints and hears Cancel between pieces. progress(n) hears how
// far it is; cancelled() ends it.
async function inflate(entry, data, progress, cancelled) {
  // Deflate expands 1032 times at most: a larger claim can't be true, and gets no larger buffer.
  const out = new Uint8Array(Math.min(entry.size, data.length * 1032 + 1024));
  const stream = new DecompressionStream("deflate-raw");
  const writer = stream.writable.getWriter();
  // The writer's own promises fail too when the stream is broken or cancelled; the reader says why.
  (async () => {
    for (let at = 0; at < data.length; at += FEED) {
      await writer.ready;
      await writer.write(data.subarray(at, at + FEED));
    }
    await writer.close();
  })().catch(() => {});
  const reader = stream.readable.getReader();
  let length = 0;
  let turn = performance.now();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (length + value.length > entry.size) {
        throw new ArchiveError(`${entry.name} inflates to more than the ${grouped(entry.size)} bytes its directory gives`);
      }
      if (length + value.length > out.length) break;  // more than deflate gives: the size check refuses it
      out.set(value, length);
      length += value.length;
      if (progress) progress(length);
      if (performance.now() - turn > YIELD_MS) {
        await new Promise((resolve) => setTimeout(resolve));
        turn = performance.now();
      }
      if (cancelled && cancelled()) throw new ArchiveError(`${entry.name}: cancelled while it was inflated`);
    }
  } catch (error) {
    reader.cancel().catch(() => {});
    if (error instanceof ArchiveError) throw error;
    throw new ArchiveError(`${entry.name} can't be inflated: its deflated data is broken`);
  }
  return out.subarray(0, length);
}

// Where an entry stands in its archive: the bytes from its local header to the end of its data,
// each checked to be there.
function entrySpan(bytes, entry) {
  const at = entry.header;
  if (at + 30 > bytes.length || u32(bytes, at) !== LOCAL) throw new ArchiveError(`${entry.name}: its local header is broken`);
  const start = at + 30 + u16(bytes, at + 26) + u16(bytes, at + 28);
  if (start + entry.compressed > bytes.length) throw new ArchiveError(`${entry.name} is cut off`);
  return bytes.subarray(at, start + entry.compressed);
}

// An entry as an archive of its own, enough for extract: { bytes, its span, and entry, what
// extract reads of it, at header 0 }. It goes to a worker without the archive it stands in.
export function entryAlone(bytes, entry) {
  const { name, size, flags, compressed, method, crc } = entry;
  return { bytes: entrySpan(bytes, entry), entry: { name, size, flags, compressed, method, crc, header: 0 } };
}

// The bytes of one entry, checked against its directory: its size and its CRC-32. An entry whose
// directory gives more than most bytes is refused before a byte is inflated.
export async function extract(bytes, entry, { progress, cancelled, most = Infinity } = {}) {
  if (entry.size > most) {
    throw new ArchiveError(`${entry.name} is ${grouped(entry.size)} bytes, by its directory; the page takes at most ${bound(most)}`);
  }
  if (entry.flags & 1) throw new ArchiveError(`${entry.name} is encrypted`);
  const span = entrySpan(bytes, entry);
  const data = span.subarray(span.length - entry.compressed);
  let out;
  if (entry.method === 0) {
    out = data.slice();
  } else if (entry.method === 8) {
    out = await inflate(entry, data, progress, cancelled);
  } else {
    throw new ArchiveError(`${entry.name} is compressed by method ${entry.method}; this page reads stored and deflated entries`);
  }
  if (out.length !== entry.size) {
    throw new ArchiveError(`${entry.name} has ${grouped(out.length)} bytes, not the ${grouped(entry.size)} its directory gives`);
  }
  const crc = crc32(out);
  if (crc !== entry.crc) {
    throw new ArchiveError(`${entry.name} is damaged: its CRC-32 is ${hex8(crc)}, not the ${hex8(entry.crc)} its directory gives`);
  }
  return out;
}
