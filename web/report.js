// The report under the views, its error line marked, and what the location that ended the run
// means in words.

import { LATER_TAGS, SUCCESS } from "./protocol.js";
import { hear, lastListedLine, reportError, selectLine, shown, stopOffset } from "./shown.js";

// What each location that ends a run means, in words.
const EXPLAIN = {
  1: "The program was given the wrong number of names.",
  2: "The class file could not be opened.",
  3: "The listing could not be created.",
  4: "The file does not start with the magic number cafebabe, so it is no class file.",
  5: "A constant-pool entry has a tag that the early layout does not know (it knows 1 to 12).",
  7: "A Unicode constant has an odd number of bytes; each of its characters takes two.",
  8: "A Utf8 constant holds a zero byte where a character should start.",
  9: "A Utf8 constant holds a continuation byte where a character should start.",
  10: "A two-byte Utf8 character's second byte is not a continuation byte.",
  11: "A three-byte Utf8 character's second byte is not a continuation byte.",
  12: "A three-byte Utf8 character's third byte is not a continuation byte.",
  13: "A Utf8 constant holds a four-byte form, which Utf8 constants never use.",
  14: "A Utf8 constant ends in the middle of a character.",
  15: "The file ends in the middle of an item: it is cut off, or a count in it is too large.",
  16: "One item reaches 1024 bytes, more than the lister reads for one line.",
  17: "A SourceFile attribute's length is not 2.",
  18: "A ConstantValue attribute's length is not 2.",
  19: "A newarray instruction names an array type other than 4 to 11.",
  20: "A wide prefix stands before an instruction that the early layout does not widen.",
  21: "An opcode has no known operand kind.",
  22: "The instructions of a code array do not end exactly at its length.",
  23: "Tables nest more than nine deep.",
  24: "The listing would have overwritten the class file.",
  25: "The listing could not be written completely.",
};
const NEWER = new Set([5, 20]);  // what files of a later layout meet first

const reportView = document.getElementById("report");
const explainView = document.getElementById("explain");
const lastLineButton = document.getElementById("last-line");

function majorVersion() {
  const b = shown.file.bytes;
  return b.length >= 8 ? b[6] * 256 + b[7] : 0;
}

function explanation() {
  const location = shown.run.stop.location;
  if (location === SUCCESS || !EXPLAIN[location]) return "";
  let text = EXPLAIN[location];
  const at = stopOffset();
  const tag = shown.file.bytes[at];
  if (location === 5 && LATER_TAGS[tag]) {
    const [name, version] = LATER_TAGS[tag];
    text += ` The tag met is ${tag}, ${name}, which class files of version ${version} brought.`;
  }
  if (location >= 4 && at >= 0) text += ` The byte at fault, at offset 0x${at.toString(16)}, is marked in the bytes.`;
  const major = majorVersion();
  if (NEWER.has(location) && major > 45) {
    text += ` This file is of version ${major}, so it uses features of a later class-file layout` +
      " than this lister reads (the early one, version 45); the listing shows it up to the first.";
  }
  return text;
}

function showReport() {
  reportView.replaceChildren();
  explainView.hidden = true;
  lastLineButton.hidden = true;
  if (!shown.run) return;
  const text = String.fromCharCode.apply(null, shown.run.report);
  const error = reportError();
  if (error) {
    const mark = document.createElement("mark");
    mark.textContent = error[0];
    reportView.append(text.slice(0, error.index), mark, text.slice(error.index + error[0].length));
  } else {
    reportView.textContent = text;
  }
  lastLineButton.hidden = !error;
  const words = explanation();
  explainView.textContent = words;
  explainView.hidden = !words;
}

hear("run", showReport);

lastLineButton.addEventListener("click", () => {
  if (!shown.run) return;
  selectLine(lastListedLine());
  document.getElementById("listing").focus();
});
