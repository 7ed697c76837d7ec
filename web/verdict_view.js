// The comparison's verdict for callers: its line above the summary, the switches that set noise
// aside or show the breaking changes only, accepted changes loaded from a file, and the report
// downloaded as Markdown and JSON.

import { classStem } from "./archive.js";
import { acceptedOf, assess, reportJson, reportMarkdown, verdictSaid } from "./assess.js";
import { comparisonText } from "./compare.js";
import { setState } from "./status.js";
import { forFile } from "./untrusted.js";

const line = document.getElementById("compare-verdict");
const breakingOnly = document.getElementById("breaking-only");
const asideDebug = document.getElementById("aside-debug");
const asideSynthetic = document.getElementById("aside-synthetic");
const acceptedFile = document.getElementById("accepted-file");
const downloads = { md: document.getElementById("download-diff-md"), json: document.getElementById("download-diff-json") };

// What is assessed: { cmp, sides, redraw, assessed, accepted }, or null.
let current = null;
const urls = { md: null, json: null };

const options = () => ({ debug: asideDebug.checked, synthetic: asideSynthetic.checked, accepted: current?.accepted ?? [] });

function assessAgain() {
  current.assessed = assess(current.cmp, current.sides, options());
  line.textContent = `${verdictSaid(current.assessed)}.`;
  if (current.assessed.verdict) line.dataset.verdict = current.assessed.verdict;
  else delete line.dataset.verdict;
}

// Assesses a comparison as it is entered; redraw() draws its tree again when a switch changes.
export function showVerdict(cmp, sides, redraw) {
  current = { cmp, sides, redraw, assessed: null, accepted: current?.accepted ?? [] };
  assessAgain();
  const stem = (s) => forFile(classStem(s.run.name.split("/").pop()));
  for (const [kind, a] of Object.entries(downloads)) a.download = `${stem(sides[0])}-vs-${stem(sides[1])}.${kind}`.slice(0, 200);
}

export function hideVerdict() {
  current = null;
  line.textContent = "";
  delete line.dataset.verdict;
  for (const [kind, a] of Object.entries(downloads)) {
    if (urls[kind]) URL.revokeObjectURL(urls[kind]);
    urls[kind] = null;
    a.href = "#";
  }
}

// Whether the tree shows a node under the switches: set-aside nodes count as the same, and with
// breaking only, a compatible node is left out.
export const keepsNode = (node, changedOnly) => !(changedOnly && node.aside) &&
  !(breakingOnly.checked && (node.verdict ?? "compatible") === "compatible");

for (const box of [breakingOnly, asideDebug, asideSynthetic]) {
  box.addEventListener("change", () => {
    if (!current) return;
    assessAgain();
    current.redraw();
  });
}

document.getElementById("load-accepted").addEventListener("click", () => acceptedFile.click());
acceptedFile.addEventListener("change", async () => {
  const file = acceptedFile.files[0];
  acceptedFile.value = "";
  if (!file || !current) return;
  try {
    current.accepted = acceptedOf(await file.text());
    assessAgain();
    current.redraw();
    setState("compare", `${current.accepted.length} accepted changes loaded from ${file.name}.`);
  } catch (error) {
    setState("failed", `${file.name} holds no accepted changes: ${error.message}`);
  }
});

for (const [kind, a] of Object.entries(downloads)) {
  a.addEventListener("click", (event) => {
    if (!current) {
      event.preventDefault();
      return;
    }
    const { assessed, sides, cmp } = current;
    const text = kind === "md" ? reportMarkdown(assessed, sides, comparisonText(cmp)) : reportJson(assessed, sides, options());
    if (urls[kind]) URL.revokeObjectURL(urls[kind]);
    urls[kind] = URL.createObjectURL(new Blob([text], { type: kind === "md" ? "text/markdown" : "application/json" }));
    a.href = urls[kind];
  });
}
