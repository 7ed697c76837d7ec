// The run's structure from the program's records: its lines, items and tables, and the outline's
// nodes with their names. The listing's text is read only at the lines and spans the records give.

import { hex4 } from "./hex.js";
import { ENTRY_WORDS, PREFIX, SUCCESS, TABLE, TABLE_NAMES, labelColumn } from "./protocol.js";
import { lowerBound } from "./run.js";

// A node's name, and where it stands in the listing: { label, detail, count, first, last, depth,
// children (null until opened), open, kids (), and for a table's entry its first item }.
// An item's or an entry's label and detail are made when first asked for: most are never drawn.
class Named {
  constructor(first, last, depth, make) {
    Object.assign(this, { first, last, depth, kids: null, make, said: null });
  }

  get label() {
    return (this.said ??= this.make()).label;
  }

  get detail() {
    return (this.said ??= this.make()).detail;
  }
}

// A table's count: of how many, where a run that ended in an error listed fewer than the file
// declares (the pool's and the code's declared counts are of indices and bytes, not entries).
function tableCount(run, t) {
  const { tableWord } = run;
  const entries = tableWord(t, "entries");
  const declared = tableWord(t, "declared");
  const counted = ![TABLE.pool, TABLE.code].includes(tableWord(t, "kind"));
  return counted && run.end.location !== SUCCESS && entries < declared ? `${entries} of ${declared}` : String(entries);
}

// Tables whose depth is d and whose lines lie within first..last, in line order.
function tablesWithin(run, d, first, last) {
  const { tableWord } = run;
  const order = run.tablesByLine;
  const lo = lowerBound(order.length, (k) => tableWord(order[k], "first") < first);
  const found = [];
  for (let k = lo; k < order.length && tableWord(order[k], "first") <= last; k++) {
    const t = order[k];
    if (tableWord(t, "depth") === d && tableWord(t, "last") <= last) found.push(t);
  }
  return found;
}

// The labels of a run's items, entries and class, each pool index named (names.js).
function labelsOf(run, names) {
  const { lineText } = run;

  // The line that shows an item's label: the last of its prefix lines.
  function labelLine(item) {
    return run.itemLine[item] + Math.max(Math.ceil(run.itemLength[item] / PREFIX.lineBytes), 1) - 1;
  }

  function itemLabel(item) {
    const text = lineText(labelLine(item));
    return text.slice(labelColumn(run.itemDepth[item])).trim() || text.slice(0, PREFIX.offsetDigits);
  }

  // An item's label with each pool index in it replaced by what it names ("this_class : Hello"),
  // where that is a constant of a kind it may name; its blanks squeezed.
  function namedLabel(item) {
    const line = labelLine(item);
    let text = lineText(line);
    const refs = names.refsOn(line);
    for (let k = refs.length - 1; k >= 0; k--) {
      const said = names.fault(refs[k]) ? null : names.describe(refs[k].index);
      if (said !== null) text = text.slice(0, refs[k].column) + said + text.slice(refs[k].column + refs[k].digits);
    }
    return text.slice(labelColumn(run.itemDepth[item])).replace(/\s+/g, " ").trim() || text.slice(0, PREFIX.offsetDigits);
  }

  // What the first pool index on an item's label line names, or null.
  function firstNamed(item) {
    const refs = item < run.itemLine.length ? names.refsOn(labelLine(item)) : [];
    return refs.length ? names.describe(refs[0].index) : null;
  }

  // An entry of table kind whose first item is item: its label and what it decodes to.
  function entryLabel(kind, item, counter) {
    const index = `[${hex4(counter & 0xffff)}]`;
    if (kind === TABLE.pool) {
      const e = names.entry(counter);
      const said = e ? names.describe(counter) : null;
      return { label: e && said !== null ? `${index} ${e.kind} ${said}` : `${index} ${itemLabel(item)}` };
    }
    if (kind === TABLE.fields || kind === TABLE.methods) {
      const member = names.member(run.itemLine[item]);
      return member ? { label: member.label, detail: member.decoded } : { label: `${ENTRY_WORDS[kind]} ${counter}` };
    }
    if (kind === TABLE.attributes) {
      const name = firstNamed(item);
      if (name === null) return { label: `${index} ${itemLabel(item)}` };
      // A SourceFile's file and a ConstantValue's value stand in the entry's third item.
      const value = name === "SourceFile" || name === "ConstantValue" ? firstNamed(item + 2) : null;
      return { label: value === null ? name : `${name}: ${value}` };
    }
    if (ENTRY_WORDS[kind]) return { label: `${ENTRY_WORDS[kind]} ${counter}` };
    return { label: `${index} ${namedLabel(item)}` };
  }

  // The class that this_class names, or null.
  function thisClass() {
    for (let i = 0; i < run.itemLine.length; i++) {
      if (run.itemDepth[i] === 0 && itemLabel(i).startsWith("this_class")) return firstNamed(i);
    }
    return null;
  }

  return { labelLine, itemLabel, namedLabel, firstNamed, entryLabel, thisClass };
}

// ---- The outline: the file's tables, their entries and items, opened as asked --------------------

// The outline's nodes of a run, labelled by labels (labelsOf).
function outlineOf(run, { namedLabel, entryLabel }) {
  const { lineCount, itemFrom, tableWord } = run;
  const within = (d, first, last) => tablesWithin(run, d, first, last);

  function itemNode(item, depth) {
    return new Named(run.itemLine[item], run.itemLine[item] + run.itemLines[item] - 1, depth,
      () => ({ label: namedLabel(item) }));
  }

  function tableNode(t, depth) {
    const kind = tableWord(t, "kind");
    return { label: TABLE_NAMES[kind] ?? "table", count: tableCount(run, t), kind, tableDepth: tableWord(t, "depth"),
      first: tableWord(t, "first"), last: tableWord(t, "last"), depth, kids: () => entriesOf(t, depth + 1) };
  }

  // Whether an entry's lines hold more than its one item: a second item of depth d, or a table.
  function hasChildren(d, first, last) {
    let items = 0;
    for (let i = itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
      if (run.itemDepth[i] === d && ++items > 1) return true;
    }
    return within(d + 1, first, last).length > 0;
  }

  // The children of a span of lines at table depth d: items of depth d and tables of depth d + 1.
  function childrenWithin(d, first, last, depth) {
    const kids = [];
    for (let i = itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
      if (run.itemDepth[i] === d) kids.push(itemNode(i, depth));
    }
    for (const t of within(d + 1, first, last)) kids.push(tableNode(t, depth));
    return kids.sort((a, b) => a.first - b.first);
  }

  // A table's entries: runs of its items that share a counter.
  function entriesOf(t, depth) {
    const d = tableWord(t, "depth");
    const kind = tableWord(t, "kind");
    const first = tableWord(t, "first");
    const last = tableWord(t, "last");
    const starts = [];
    for (let i = itemFrom(first); i < run.itemLine.length && run.itemLine[i] <= last; i++) {
      if (run.itemDepth[i] !== d) continue;
      if (starts.length === 0 || run.itemCounter[starts[starts.length - 1]] !== run.itemCounter[i]) starts.push(i);
    }
    return starts.map((item, k) => {
      const end = k + 1 < starts.length ? run.itemLine[starts[k + 1]] - 1 : last;
      const node = new Named(run.itemLine[item], end, depth, () => entryLabel(kind, item, run.itemCounter[item]));
      node.item = item;  // the entry's first item
      if (hasChildren(d, node.first, end)) node.kids = () => childrenWithin(d, node.first, end, depth + 1);
      return node;
    });
  }

  function rootNodes() {
    const kids = childrenWithin(0, 0, lineCount - 1, 0);
    // The header: the items before the constant pool.
    const pool = kids.findIndex((n) => n.kind === TABLE.pool);
    if (pool > 0) {
      const header = kids.splice(0, pool);
      kids.unshift({ label: "header", first: header[0].first, last: header[header.length - 1].last,
        depth: 0, kids: () => header.map((n) => Object.assign(n, { depth: 1 })) });
    }
    return kids;
  }

  return { itemNode, tableNode, hasChildren, childrenWithin, entriesOf, rootNodes };
}

// The structure of a run (run.js), whose names (names.js) it labels its nodes with.
export function makeStructure(run, names) {
  const { lineCount, lineText, itemAt, itemOfLine, itemFrom, tableWord } = run;
  const labels = labelsOf(run, names);
  return { lineCount, lineText, itemAt, itemOfLine, itemFrom, tableWord, ...labels, ...outlineOf(run, labels),
    tableCount: (t) => tableCount(run, t), tablesWithin: (d, first, last) => tablesWithin(run, d, first, last) };
}
