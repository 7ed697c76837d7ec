// The archive as a tree: its folders as nodes, its entries as leaves (class files named by their
// class), and the rows of the tree as a view shows them, opened and filtered.

import { classStem, isArchiveName, isClassFile } from "./archive.js";

// A folder: { folder: true, name, path, children, open }. A leaf: { entry, name, path }, where
// entry is the directory's, with source: the archive that holds it. A nested archive's leaf is
// also a folder once it is opened (children null until then).
const OPEN_WHOLE = 500;  // archives of at most this many entries open with every folder open

export function buildTree(entries, source) {
  const root = { folder: true, name: "", path: "", children: [], open: true };
  const folders = new Map([["", root]]);
  // The folder of a path, made with every folder above it that is not yet made: the missing ones
  // from the deepest up, then each put in its parent from the top down (no recursion: a name may
  // hold thousands of levels).
  const folderOf = (path) => {
    const missing = [];
    for (let at = path; !folders.has(at); at = at.slice(0, Math.max(at.lastIndexOf("/"), 0))) missing.push(at);
    for (const at of missing.reverse()) {
      const cut = at.lastIndexOf("/");
      const folder = { folder: true, name: at.slice(cut + 1) || "/", path: at, children: [], open: false };
      folders.get(cut < 0 ? "" : at.slice(0, cut)).children.push(folder);
      folders.set(at, folder);
    }
    return folders.get(path);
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

// Where archives keep their classes below the root: a Spring Boot jar, a web archive, and a
// multi-release jar's classes for one Java version.
const CLASS_ROOTS = /^(BOOT-INF\/classes\/|WEB-INF\/classes\/|META-INF\/versions\/\d+\/)/i;

// The class a class file's path holds by its place: java/util/HashMap$Node for
// java/util/HashMap$Node.class, also under BOOT-INF/classes/ and its like.
export const classOfPath = (path) => classStem(path.replace(CLASS_ROOTS, ""));

// A leaf's label: a class file by its class (java.util.HashMap$Node), another file by its name.
export function label(node) {
  if (node.folder && !node.nested) return node.name;
  if (isClassFile(node.path)) return classOfPath(node.path).replaceAll("/", ".");
  return node.name;
}

// The source of the entries of an archive entry, from its bytes and directory: { name, bytes,
// within, entries }, where within is its path inside the archive shown ("lib/x.jar!lib/y.jar!")
// and name that path after the archive's own name.
export function nestedSource(entry, bytes, entries) {
  const { source } = entry;
  const archive = source.within ? source.name.slice(0, -source.within.length - 1) : source.name;
  const within = `${source.within}${entry.name}!`;
  return { name: `${archive}!${within}`, bytes, within, entries };
}

// The rows a view shows: { node, depth } for every node whose folders are open; with a filter,
// only the leaves whose path holds it, under their folders, opened.
export function visibleRows(root, filter = "") {
  const rows = [];
  const wanted = filter.toLowerCase();
  const holds = (node) => node.path.toLowerCase().includes(wanted);
  // A walk of its own stack, not of calls: a tree may be thousands of levels deep. Each frame is a
  // folder being walked: its children, the next one's place, its depth and its own row's place.
  const stack = [{ children: root.children, next: 0, depth: 0, row: -1 }];
  while (stack.length) {
    const frame = stack[stack.length - 1];
    if (frame.next === frame.children.length) {
      stack.pop();
      // Filtered, a folder stays for what it shows, a nested archive also for its own name.
      const folder = frame.row >= 0 ? rows[frame.row].node : null;
      if (folder && wanted && rows.length === frame.row + 1 && !(folder.nested && holds(folder))) rows.pop();
      continue;
    }
    const node = frame.children[frame.next++];
    if (!node.folder) {
      if (!wanted || holds(node)) rows.push({ node, depth: frame.depth });
      continue;
    }
    rows.push({ node, depth: frame.depth });
    // Filtered, a folder opens to show what it holds; a nested archive opens only when asked.
    const opens = (node.open || (wanted && !node.nested)) && node.children;
    stack.push({ children: opens ? node.children : [], next: 0, depth: frame.depth + 1, row: rows.length - 1 });
  }
  return rows;
}
