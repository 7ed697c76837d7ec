// Two archives compared for callers: each changed or removed class entry listed on both sides and
// judged by its class's changes, the classes summed up by package, and the metadata that changes
// with every build (the manifest's tool and time stamp headers, pom.properties' date) told apart.

import { markdownCell } from "./assess.js";
import { classOfPath } from "./entries.js";
import { visible } from "./untrusted.js";
import { VERDICT_WORDS, classModel, judge, judgeAlone, worst } from "./verdict.js";

// Manifest headers that say who built the archive, with what and when, not what it holds.
export const BUILD_HEADERS = new Set(["created-by", "build-jdk", "build-jdk-spec", "built-by", "build-time",
  "build-date", "build-timestamp", "bnd-lastmodified", "implementation-build-date", "tool"]);

// A manifest's main and per-entry headers, continuation lines joined, as "section\0name: value"
// lines (names in lower case), sorted.
function manifestLines(text) {
  const out = [];
  let section = "";
  let last = null;
  for (const raw of text.replace(/\r\n?/g, "\n").split("\n")) {
    if (raw.startsWith(" ") && last !== null) {
      out[last] += raw.slice(1);
      continue;
    }
    if (raw === "") {
      section = null;
      last = null;
      continue;
    }
    const colon = raw.indexOf(":");
    const name = (colon < 0 ? raw : raw.slice(0, colon)).toLowerCase();
    if (section === null) section = name === "name" ? raw.slice(colon + 1).trim() : "";
    last = out.push(`${section}\u0000${name}:${colon < 0 ? "" : raw.slice(colon + 1).trim()}`) - 1;
  }
  return out.filter((line) => !BUILD_HEADERS.has(line.slice(line.indexOf("\u0000") + 1).split(":")[0])).sort();
}

// Whether two texts of one entry differ only in what every build changes: a manifest in its build
// headers, a pom.properties in its comment lines (Maven writes the date as one).
export function onlyBuildNoise(name, leftText, rightText) {
  if (/(^|\/)META-INF\/MANIFEST\.MF$/i.test(name)) {
    const [l, r] = [manifestLines(leftText), manifestLines(rightText)];
    return l.length === r.length && l.every((line, k) => line === r[k]);
  }
  if (/(^|\/)pom\.properties$/.test(name)) {
    const kept = (text) => text.replace(/\r\n?/g, "\n").split("\n").filter((line) => !/^\s*[#!]/.test(line)).join("\n");
    return kept(leftText) === kept(rightText);
  }
  return false;
}

// A class entry's package, as its path names it below the archive's class roots ("" for none).
export function packageOf(name) {
  const path = classOfPath(name);
  return path.includes("/") ? path.slice(0, path.lastIndexOf("/")) : "";
}

// The class entries of a comparison by package: [{ name, added, removed, changed, verdict }], by name.
export function packageTable(merged, isClass) {
  const rows = new Map();
  for (const e of merged) {
    if (!isClass(e.name) || e.change === "same") continue;
    const name = packageOf(e.name);
    const row = rows.get(name) ?? { name, added: 0, removed: 0, changed: 0, verdicts: [] };
    row[e.change]++;
    row.verdicts.push(e.verdict ?? (e.change === "added" ? "compatible" : null));
    rows.set(name, row);
  }
  return [...rows.values()].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0))
    .map(({ verdicts, ...row }) => ({ ...row, verdict: verdicts.includes(null) ? null : worst(verdicts) }));
}

// Judges the changed and removed class entries of a comparison, one at a time: read(entry) gives
// an entry's bytes, side(bytes, name) the run shown for them; each entry gets verdict and reasons.
// Stops when cancelled() says so; progress(done, total) after each.
export async function judgeEntries(merged, isClass, { read, side, progress = () => {}, cancelled = () => false }) {
  const judged = merged.filter((e) => isClass(e.name) && (e.change === "changed" || e.change === "removed"));
  const toJudge = new Set(judged);
  // What no caller links against (resources, classes alike or added) is compatible at once.
  for (const e of merged) if (!toJudge.has(e)) Object.assign(e, { verdict: "compatible", reasons: [] });
  let done = 0;
  for (const e of judged) {
    if (cancelled()) return false;
    const model = async (entry) => {
      const shown = await side(await read(entry), entry.name);
      return shown && classModel(shown.run, shown.names, shown.structure);
    };
    const l = await model(e.pair.left);
    const r = e.change === "removed" ? null : await model(e.pair.right);
    if (!l?.complete || (e.change !== "removed" && !r?.complete)) {
      Object.assign(e, { verdict: null, reasons: ["not judged: a side is no class the program lists to its end"] });
      progress(++done, judged.length);
      continue;
    }
    const findings = e.change === "removed" ? judgeAlone(l, "removed") : judge(l, r);
    const bad = findings.filter((f) => f.verdict !== "compatible");
    Object.assign(e, { verdict: worst(findings.map((f) => f.verdict)), reasons: (bad.length ? bad : findings).map((f) => f.reason) });
    progress(++done, judged.length);
  }
  return true;
}

// The report's format for two archives: its name and the version of its schema (the README).
export const ARCHIVE_REPORT_FORMAT = { format: "klasdump-archive-comparison", version: 1 };

// The entries a report lists: every one that is not the same, in the comparison's order, with its
// verdict (null while not judged) and whether it is set aside.
function reported(merged, aside) {
  return merged.filter((e) => e.change !== "same").map((e) => ({ path: visible(e.name), change: e.change,
    verdict: e.verdict ?? null, reasons: (e.reasons ?? []).map(visible), ...(aside(e) ? { set_aside: "build metadata" } : {}) }));
}

// The verdict of archives compared: the worst of their entries' not set aside, or null while any
// changed class is not judged.
export function archiveVerdict(merged, isClass, aside) {
  const judged = merged.filter((e) => isClass(e.name) && e.change !== "same" && !aside(e));
  return judged.some((e) => !e.verdict) ? null : worst(judged.map((e) => e.verdict));
}

// Two archives' comparison as JSON: the files, the verdict, the packages and each entry that is
// not the same; deterministic for the same archives and switch.
export function archiveReportJson(merged, files, isClass, aside) {
  return `${JSON.stringify({ ...ARCHIVE_REPORT_FORMAT, left: files[0], right: files[1],
    verdict: archiveVerdict(merged, isClass, aside),
    packages: packageTable(merged.filter((e) => !aside(e)), isClass).map((p) => ({ ...p, name: visible(p.name) })),
    entries: reported(merged, aside) }, null, 2)}\n`;
}

// The same as Markdown: the verdict, the table of packages, then the entries with their reasons.
export function archiveReportMarkdown(merged, files, isClass, aside) {
  const verdict = archiveVerdict(merged, isClass, aside);
  const lines = [`# ${markdownCell(files[0].name)} → ${markdownCell(files[1].name)}`, "",
    `**${verdict ? VERDICT_WORDS[verdict] : "not judged to the end"}**`, "",
    "| package | added | removed | changed | verdict |", "|---|---|---|---|---|"];
  for (const p of packageTable(merged.filter((e) => !aside(e)), isClass)) {
    lines.push(`| ${markdownCell(p.name || "(the unnamed package)")} | ${p.added} | ${p.removed} | ${p.changed} | ${p.verdict ? VERDICT_WORDS[p.verdict] : "not judged"} |`);
  }
  lines.push("", "| entry | change | verdict | why |", "|---|---|---|---|");
  for (const e of reported(merged, aside)) {
    const verdictSaid = e.set_aside ? "set aside: build metadata" : e.verdict ? VERDICT_WORDS[e.verdict] : "";
    lines.push(`| ${markdownCell(e.path)} | ${e.change} | ${verdictSaid} | ${e.reasons.map(markdownCell).join("; ")} |`);
  }
  return `${lines.join("\n")}\n`;
}
