// Marks on listing lines, each with a note, as the JSON file they are saved in and read back from:
// made for one file (by its name, size and CRC-32, and its archive entry), and read strictly,
// bounded, onto that file alone. The page itself keeps no mark.

export const MARKS_SCHEMA = "klasdump-marks";
export const MARKS_VERSION = 1;
export const MAX_MARKS_FILE = 1 << 20;  // bytes of a marks file read at most
const MAX_NOTE = 4096;                  // characters of one note
const MAX_MARKS = 100000;

// The marks file's text: marks is a Map of line (from 0) to note, written by line from 1.
export function marksText(file, entry, marks) {
  const list = [...marks].sort((a, b) => a[0] - b[0]).map(([line, note]) => ({ line: line + 1, note }));
  return `${JSON.stringify({ schema: MARKS_SCHEMA, version: MARKS_VERSION, file: { name: file.file, size: file.size,
    crc32: file.crc }, entry: entry ?? null, marks: list }, null, 2)}\n`;
}

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

// A marks file's text read for the file shown (its identity and entry, and its listing's line
// count): { marks } as a Map, or { refused: why }.
export function readMarks(text, file, entry, lineCount) {
  if (text.length > MAX_MARKS_FILE) return { refused: `it is larger than ${MAX_MARKS_FILE} bytes` };
  let doc;
  try {
    doc = JSON.parse(text);
  } catch {
    return { refused: "it is not JSON" };
  }
  if (!isObject(doc) || doc.schema !== MARKS_SCHEMA) return { refused: "it is no marks file of this page" };
  if (doc.version !== MARKS_VERSION) return { refused: `it is of version ${doc.version}, not ${MARKS_VERSION}` };
  const f = doc.file;
  if (!isObject(f) || typeof f.name !== "string" || !Number.isInteger(f.size) || typeof f.crc32 !== "string" ||
      !Array.isArray(doc.marks) || doc.marks.length > MAX_MARKS) {
    return { refused: "it does not hold a file and its marks" };
  }
  if (f.size !== file.size || f.crc32 !== file.crc || (doc.entry ?? null) !== (entry ?? null)) {
    const of = `${typeof doc.entry === "string" ? `${doc.entry} in ` : ""}${f.name}, ${f.size} bytes`;
    return { refused: `its marks are for ${of} with CRC-32 ${f.crc32}, and this file differs`, other: true };
  }
  const marks = new Map();
  for (const m of doc.marks) {
    if (!isObject(m) || !Number.isInteger(m.line) || m.line < 1 || m.line > lineCount || typeof m.note !== "string") {
      return { refused: "a mark is not a line of this listing with a note" };
    }
    if (m.note.length > MAX_NOTE) return { refused: `a note is longer than ${MAX_NOTE} characters` };
    if (/[\p{Cc}]/u.test(m.note.replace(/[\n\t]/g, ""))) return { refused: "a note holds control characters" };
    if (marks.has(m.line - 1)) return { refused: `line ${m.line} is marked twice` };
    marks.set(m.line - 1, m.note);
  }
  return { marks };
}
