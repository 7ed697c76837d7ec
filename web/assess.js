// A comparison of two classes assessed for its callers: each node of the comparison's tree given
// the verdict of its changes, debug information and synthetic members set aside where asked,
// accepted changes left out of the verdict, and the whole written as a report in words, Markdown
// and JSON.

import { sections } from "./compare.js";
import { TABLE } from "./protocol.js";
import { visible } from "./untrusted.js";
import { DEBUG_ATTRIBUTES, VERDICT_WORDS, classModel, judge, worst } from "./verdict.js";

// The report's format: its name and the version of its schema (the README lays it out).
export const REPORT_FORMAT = { format: "klasdump-comparison", version: 1 };

// The tables whose rows only debuggers read, and the attributes' words for what they hold.
const DEBUG_TABLES = new Set([TABLE.lineNumbers, TABLE.localVariables]);
const KIND_WORDS = { [TABLE.fields]: "field", [TABLE.methods]: "method", [TABLE.attributes]: "attribute",
  [TABLE.pool]: "constant pool", [TABLE.interfaces]: "interfaces" };

// Whether a node holds only what debuggers read: a line-number or local-variable table, or an
// attribute entry of a debug attribute ("SourceFile: A.java" is labelled by its name first).
const debugNode = (node) => DEBUG_TABLES.has(node.kind) ||
  (node.kind === TABLE.attributes && DEBUG_ATTRIBUTES.has(String(node.label).split(":")[0]));

// Whether every change within a node lies in debug information; an attribute's length follows
// from what it holds, and changes with it.
function onlyDebug(node, side) {
  let real = false;
  const walk = (n, inDebug) => {
    for (const step of n.steps) {
      if (real) return;
      if (step.node) walk(step.node, inDebug || debugNode(step.node));
      else if (step.op !== "same" && !inDebug && !lengthRow(step, side)) real = true;
    }
  };
  walk(node, debugNode(node));
  return !real;
}

// A row pairing two lengths ("length      : 0000005a"), which follow from what they measure.
function lengthRow(step, side) {
  if (step.l < 0 || step.r < 0) return false;
  return side.labelOf(step.l).startsWith("length") && side.labelOf(step.r, true).startsWith("length");
}

// The class each side holds, and each member node's verdict from the rules.
function modelsOf(sides) {
  return sides.map(({ run, names, structure }) => classModel(run, names, structure));
}

// Assesses a comparison: { verdict, findings, changes, aside, accepted }, and marks its nodes with
// verdict and aside. options: { debug, synthetic } (set aside when true) and accepted, a list of
// { path, reason }.
export function assess(cmp, sides, options = {}) {
  const [l, r] = modelsOf(sides);
  const className = r?.name ?? l?.name ?? "?";
  const pathOf = (label) => (label ? `${className}#${label}` : className);
  // A side that stops before its end (a later layout, a fault) holds only part of the class: its
  // members can't be told removed, so no verdict is given.
  const judged = Boolean(l?.complete && r?.complete);
  const findings = judged ? judge(l, r) : [];
  const acceptedBy = new Map((options.accepted ?? []).map((a) => [a.path, a.reason]));
  const side = labelsOf(sides);
  const changes = [];
  const aside = { debug: 0, synthetic: 0 };
  for (const node of sections(cmp)) {
    node.aside = null;
    node.verdict = "compatible";
    if (node.change === "same") continue;
    const label = node.kind === -1 ? "" : node.label;
    const member = (l?.members.get(label) ?? r?.members.get(label)) || null;
    if (options.synthetic && member?.synthetic) node.aside = "synthetic";
    else if (options.debug && node.change === "changed" && onlyDebug(node, side)) node.aside = "debug";
    if (node.aside) {
      aside[node.aside]++;
      continue;
    }
    const own = findings.filter((f) => f.path === label);
    const path = pathOf(label);
    const accepted = acceptedBy.has(path) ? acceptedBy.get(path) : null;
    node.verdict = accepted === null ? worst(own.map((f) => f.verdict)) : "compatible";
    changes.push({ path, kind: node.kind === -1 ? "class" : KIND_WORDS[node.kind] ?? "table", change: node.change,
      verdict: worst(own.map((f) => f.verdict)), reasons: own.map((f) => f.reason), accepted, node });
  }
  // Class-level findings that no changed node carries (a flag of the class is the header's).
  const header = cmp.nodes.find((n) => n.kind === -1);
  for (const f of findings.filter((f) => !changes.some((c) => c.reasons.includes(f.reason)))) {
    const path = pathOf(f.path);
    const accepted = acceptedBy.get(path) ?? null;
    changes.push({ path, kind: f.path ? f.member.kind : "class", change: f.change, verdict: f.verdict,
      reasons: [f.reason], accepted, node: null });
    if (header && !f.path && accepted === null) header.verdict = worst([header.verdict ?? "compatible", f.verdict]);
  }
  // The tree shows the top nodes and their children: each carries a verdict.
  for (const top of cmp.nodes) {
    for (const child of top.children) child.verdict ??= "compatible";
    if (top.children.length) top.verdict = worst(top.children.map((n) => n.verdict));
  }
  const counted = changes.filter((c) => c.accepted === null);
  if (!judged) for (const node of sections(cmp).concat(cmp.nodes)) node.verdict = null;
  return { verdict: judged ? worst(counted.map((c) => c.verdict)) : null, changes, aside, className,
    accepted: changes.filter((c) => c.accepted !== null) };
}

// An item's label, on the left side or the right.
function labelsOf(sides) {
  const label = (s) => (item) => s.structure.itemLabel(item);
  const [left, right] = sides.map(label);
  return { labelOf: (item, onRight = false) => (onRight ? right : left)(item) };
}

// What was set aside, in words: "2 members changed only in debug information, set aside".
function asideSaid(aside) {
  const parts = [];
  const members = (n) => `${n} ${n === 1 ? "part" : "parts"}`;
  if (aside.debug) parts.push(`${members(aside.debug)} changed only in debug information`);
  if (aside.synthetic) parts.push(`${members(aside.synthetic)} synthetic`);
  return parts.length ? `${parts.join(" and ")}, set aside` : "";
}

const SAID_MOST = 5;  // reasons said in the verdict's line; the reports hold them all

// The verdict in one line: "breaks callers: public method `int f(int)` removed; …".
export function verdictSaid(assessed) {
  if (assessed.verdict === null) return "no verdict for callers: a side stops before the class's end";
  const counted = assessed.changes.filter((c) => c.accepted === null);
  const reasons = counted.filter((c) => c.verdict === assessed.verdict).flatMap((c) => c.reasons);
  const aside = asideSaid(assessed.aside);
  let said;
  if (counted.length === 0) said = aside ? `${VERDICT_WORDS.compatible}: no change but what is set aside` : `${VERDICT_WORDS.compatible}: no change`;
  else if (reasons.length === 0) said = `${VERDICT_WORDS.compatible}: no change that callers see`;
  else {
    const more = reasons.length > SAID_MOST ? [`and ${reasons.length - SAID_MOST} more`] : [];
    said = `${VERDICT_WORDS[assessed.verdict]}: ${[...reasons.slice(0, SAID_MOST), ...more].join("; ")}`;
  }
  const accepted = assessed.accepted.length ? `${assessed.accepted.length} accepted` : "";
  return visible([said, aside, accepted].filter(Boolean).join("; "));
}

// The report as JSON: the two files, the verdict and each change, deterministic for the same two
// files and options.
export function reportJson(assessed, sides, options = {}) {
  const file = (s) => ({ name: visible(s.run.name), size: s.run.bytes.length });
  return `${JSON.stringify({
    ...REPORT_FORMAT,
    left: file(sides[0]),
    right: file(sides[1]),
    verdict: assessed.verdict,
    set_aside: { debug: Boolean(options.debug), synthetic: Boolean(options.synthetic), debug_count: assessed.aside.debug,
      synthetic_count: assessed.aside.synthetic },
    changes: assessed.changes.map((c) => ({ path: visible(c.path), kind: c.kind, change: c.change, verdict: c.verdict,
      reasons: c.reasons.map(visible), ...(c.accepted !== null ? { accepted: c.accepted } : {}) })),
  }, null, 2)}\n`;
}

// A text as a Markdown table's cell: its format characters visible, its bars escaped.
export const markdownCell = (s) => visible(String(s)).replace(/\|/g, "\\|");

// The report as Markdown: the verdict, a table of the changes, then each changed part with its
// differing lines (from the comparison's text) in a diff block.
export function reportMarkdown(assessed, sides, text) {
  const lines = [`# ${markdownCell(sides[0].run.name)} → ${markdownCell(sides[1].run.name)}`, "", `**${markdownCell(verdictSaid(assessed))}**`, "",
    "| change | part | verdict |", "|---|---|---|"];
  for (const c of assessed.changes) {
    lines.push(`| ${c.change} | ${markdownCell(c.path)} | ${VERDICT_WORDS[c.verdict]}${c.accepted !== null ? ` (accepted: ${markdownCell(c.accepted)})` : ""} |`);
  }
  const blocks = sectionsOfText(text);
  for (const c of assessed.changes) {
    const block = c.node && blocks.get(c.node.label);
    if (!block) continue;
    lines.push("", `## ${markdownCell(c.path)}: ${c.change}`, "", "```diff", ...block.map(visible), "```");
  }
  return `${lines.join("\n")}\n`;
}

// The comparison's text by section: its "@@ label: change @@" heads and the lines under each.
function sectionsOfText(text) {
  const blocks = new Map();
  let at = null;
  for (const line of text.split("\n")) {
    const head = /^@@ (.*): (?:added|removed|changed) @@$/.exec(line);
    if (head) blocks.set(head[1], (at = []));
    else if (line === "") at = null;
    else if (at) at.push(line);
  }
  return blocks;
}

// Accepted changes from a file's text: { accepted: [{ path, reason }] } or a list of them.
export function acceptedOf(text) {
  const data = JSON.parse(text);
  const list = Array.isArray(data) ? data : data?.accepted;
  if (!Array.isArray(list)) throw new Error("no list of accepted changes (\"accepted\": [{ \"path\", \"reason\" }])");
  return list.filter((a) => a && typeof a.path === "string")
    .map((a) => ({ path: a.path, reason: typeof a.reason === "string" ? a.reason : "" }));
}
