// What a line's indices and targets name, shown beside the line in the listing and in a
// comparison's sides.

// What a link names: a constant as javap shows it, a target by the instruction it leads to.
function nameOf(link, structure) {
  if (link.index !== undefined) return link.index === 0 ? "" : link.why;
  const to = structure.namedLabel(structure.itemOfLine(link.line)).replace(/\s+/g, " ");
  return link.relative ? `${link.place}: ${to}` : `→ ${to}`;
}

// What a line's indices and targets name, after its value, like a disassembler's comments ("" for
// none), of a run as prepare gives it: not part of the listing's text, so a copy leaves it out.
export function namesOn({ names, structure }, line) {
  if (!names) return "";
  const said = names.linksOn(line).filter((link) => !link.bad).map((link) => nameOf(link, structure)).filter(Boolean);
  return said.length ? `  // ${said.join("; ")}` : "";
}

export function namesSpan(comment) {
  const span = document.createElement("span");
  span.className = "names";
  span.textContent = comment;
  return span;
}
