// The archive as a tree: its folders as nodes, its entries as leaves (class files named by their
// class), and the rows of the tree as a view shows them, opened and filtered.

import { isArchiveName, isClassFile } from "./archive.js";

// A folder: { folder: true, name, path, children, open }. A leaf: { entry, name, path }, where
// entry is the directory's, with source: the archive that holds it. A nested archive's leaf is
// also a folder once it is opened (children null until then).
const OPEN_WHOLE = 500;  // archives of at most this many entries open with every folder open

export function buildTree(entries, source) {
  const root = { folder: true, name: "", path: "", children: [], open: true };
  const folders = new Map([["", root]]);
  const folderOf = (path) => {
    let folder = folders.get(path);
    if (folder) return folder;
    const cut = path.lastIndexOf("/");
    const parent = folderOf(cut < 0 ? "" : path.slice(0, cut));
    folder = { folder: true, name: path.slice(cut + 1) || "/", path, children: [], open: false };
    parent.children.push(folder);
    folders.set(path, folder);
    return folder;
  };
  for (const entry of entries) {
    entry.source = source;
    if (entry.name.endsWith("/")) {
      folderOf(entry.name.slice(0, -1));
      continue;
    }
    const cut = entry.name.lastIndexOf("/");
    const leaf = { entry, name: entry.name.slice(cut + 1), path: entry.name };
    if (isArchiveName(entry.name)) Object.assign(leaf, { folder: true, nested: true, children: null, open: false });
    folderOf(cut < 0 ? "" : entry.name.slice(0, cut)).children.push(leaf);
  }
  // A small archive opens whole; a large one down its first folders that are alone in theirs.
  for (const folder of folders.values()) {
    sortChildren(folder);
    if (entries.length <= OPEN_WHOLE) folder.open = true;
  }
  for (let folder = root; folder.children.length === 1 && folder.children[0].folder && !folder.children[0].nested;) {
    folder = folder.children[0];
    folder.open = true;
  }
  return root;
}

// Folders first, then by name; entries of one name keep their directory order.
export function sortChildren(folder) {
  const rank = (n) => (n.folder && !n.nested ? 0 : 1);
  folder.children.sort((a, b) => rank(a) - rank(b) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0) ||
    (a.entry && b.entry ? a.entry.index - b.entry.index : 0));
}

export const isTextName = (name) =>
  /(^|\/)(MANIFEST\.MF|[^/]*\.(txt|md|properties|xml|json|html?|java|kt|mf|sf|list|cfg|conf|ya?ml|csv|LICENSE|NOTICE))$/i.test(name) ||
  /(^|\/)(LICENSE|NOTICE|README|INDEX\.LIST)[^/]*$/i.test(name);

// A leaf's label: a class file by its class (java.util.HashMap$Node), another file by its name.
export function label(node) {
  if (node.folder && !node.nested) return node.name;
  if (isClassFile(node.path)) return node.path.replace(/\.class$/i, "").replaceAll("/", ".");
  return node.name;
}

// The rows a view shows: { node, depth } for every node whose folders are open; with a filter,
// only the leaves whose path holds it, under their folders, opened.
export function visibleRows(root, filter = "") {
  const rows = [];
  const wanted = filter.toLowerCase();
  const holds = (node) => node.path.toLowerCase().includes(wanted);
  const walk = (folder, depth) => {
    for (const node of folder.children) {
      if (!node.folder) {
        if (!wanted || holds(node)) rows.push({ node, depth });
        continue;
      }
      const at = rows.length;
      rows.push({ node, depth });
      // Filtered, a folder opens to show what it holds; a nested archive opens only when asked.
      if ((node.open || (wanted && !node.nested)) && node.children) walk(node, depth + 1);
      // Filtered, a folder stays for what it shows, a nested archive also for its own name.
      if (wanted && rows.length === at + 1 && !(node.nested && holds(node))) rows.pop();
    }
  };
  walk(root, 0);
  return rows;
}
