// The report under the views, its error line marked, and what the location that ended the run
// means in words.

import { LATER_TAGS, LOCATION, SUCCESS, explain, judgesByte, laterLayoutMeets } from "./protocol.js";
import { shown } from "./runs.js";
import { selectLine } from "./selection.js";
import { onUpdate } from "./updates.js";

const reportView = document.getElementById("report");
const explainView = document.getElementById("explain");
const lastLineButton = document.getElementById("last-line");

function explanation() {
  const { run } = shown;
  const location = run.end.location;
  if (location === SUCCESS || !explain(location)) return "";
  let text = explain(location);
  const at = run.end.judged;
  const tag = run.bytes[at];
  if (location === LOCATION.badTag && LATER_TAGS[tag]) {
    const [name, version] = LATER_TAGS[tag];
    text += ` The tag met is ${tag}, ${name}, which class files of version ${version} brought.`;
  }
  if (judgesByte(location) && at >= 0) text += ` The byte at fault, at offset 0x${at.toString(16)}, is marked in the bytes.`;
  const major = run.majorVersion;
  if (laterLayoutMeets(location) && major > 45) {
    text += ` This file is of version ${major}, so it uses features of a later class-file layout` +
      " than this lister reads (the early one, version 45); the listing shows it up to the first.";
  }
  return text;
}

function showReport() {
  reportView.replaceChildren();
  explainView.hidden = true;
  lastLineButton.hidden = true;
  const { run } = shown;
  if (!run) return;
  const text = run.reportText;
  const error = run.reportError;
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

onUpdate(({ what }) => {
  if (what === "run") showReport();
});

lastLineButton.addEventListener("click", () => {
  if (!shown.run) return;
  selectLine(shown.run.lastListedLine());
  document.getElementById("listing").focus();
});
