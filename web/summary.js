// The main area while an archive is open and none of its classes listed: what the archive holds
// (its classes, other entries, where its classes lie, the manifest's main class) or, for two
// archives compared, what changed, and what to do next.

import { extract, isClassFile } from "./archive.js";
import { archiveFacts, archiveLeaves } from "./archive_view.js";
import { ENTRY_MOST } from "./bounds.js";
import { shown } from "./runs.js";
import { visible } from "./untrusted.js";
import { onUpdate } from "./updates.js";

const panel = document.getElementById("archive-summary");
const facts = document.getElementById("summary-facts");
const hint = document.getElementById("summary-hint");
const MAIN_CLASS = /^Main-Class:[ \t]*(.*(?:\r?\n[ ].*)*)/im;  // a header, with its continuation lines
const ROOTS_SHOWN = 12;  // folders named at most, then how many more
const CLASS_ROOTS = /^(BOOT-INF\/classes\/|WEB-INF\/classes\/|META-INF\/versions\/\d+\/)/i;
let drawn = null;  // the archive whose summary is drawn

function fact(term, ...detail) {
  const dt = document.createElement("dt");
  dt.textContent = term;
  const dd = document.createElement("dd");
  dd.append(...detail);
  facts.append(dt, dd);
  return dd;
}

// The first folders of the class files (a package's root, or a class root such as
// BOOT-INF/classes/ with its first folder), each with its count of classes.
function classRoots(leaves) {
  const roots = new Map();
  for (const leaf of leaves) {
    const name = leaf.entry.name;
    if (!isClassFile(name)) continue;
    const prefix = CLASS_ROOTS.exec(name)?.[0] ?? "";
    const rest = name.slice(prefix.length);
    const root = prefix + (rest.includes("/") ? `${rest.slice(0, rest.indexOf("/"))}/` : "");
    roots.set(root, (roots.get(root) ?? 0) + 1);
  }
  const named = [...roots].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const said = named.slice(0, ROOTS_SHOWN).map(([root, n]) => `${visible(root) || "(the top)"} ${n}`);
  if (named.length > ROOTS_SHOWN) said.push(`and ${named.length - ROOTS_SHOWN} more`);
  return said.join(", ") || "none";
}

// The manifest's main class, read from its entry as the summary is drawn.
async function mainClass(leaves, dd, archive) {
  const manifest = leaves.find((l) => /^META-INF\/MANIFEST\.MF$/i.test(l.entry.name));
  if (!manifest) {
    dd.textContent = "no manifest";
    return;
  }
  try {
    const bytes = await extract(manifest.entry.source.bytes, manifest.entry, { most: ENTRY_MOST.text });
    const found = MAIN_CLASS.exec(new TextDecoder().decode(bytes));
    if (drawn === archive) dd.textContent = found ? visible(found[1].replace(/\r?\n /g, "").trim()) : "none named";
  } catch (error) {
    if (drawn === archive) dd.textContent = `the manifest can't be read: ${error.message}`;
  }
}

function draw(archive) {
  facts.replaceChildren();
  document.getElementById("summary-title").textContent = archive.compared ? "Two archives compared" : "The archive";
  if (archive.compared) {
    fact("Entries", archive.compared);
    hint.textContent = "Choose an entry in the archive's tree: a changed class opens its comparison. " +
      "Changed only, Previous and Next above the tree walk what changed.";
    return;
  }
  const leaves = archiveLeaves();
  fact("Class files", String(archive.classes));
  fact("Other entries", String(archive.others));
  fact("Classes by folder", classRoots(leaves));
  mainClass(leaves, fact("Main class", "…"), archive);
  hint.textContent = archive.classes ? "Choose a class in the archive's tree to list it, or search every class " +
    "with the box above the tree." : "The archive holds no class file to list.";
}

// Drawn as an archive opens; shown while it is and no run is: a class chosen takes its place.
onUpdate(({ what, open }) => {
  if (what !== "run" && what !== "archive") return;
  const archive = archiveFacts();
  if (what === "archive") {
    drawn = open ? archive : null;
    if (drawn) draw(drawn);
  }
  const on = Boolean(drawn) && !shown.run;
  panel.hidden = !on;
  if (on) document.body.dataset.summary = "on";
  else delete document.body.dataset.summary;
});
