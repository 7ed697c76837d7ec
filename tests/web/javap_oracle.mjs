// What changed between two class files by javap's own reading, apart from the page's code: each
// member's javap text with every pool index read as what it resolves to (by a small reader of the
// pool here, texts by their bytes), matched by name and descriptor.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";

// The pool of a class file, each index resolved to a text that is equal for equal constants.
function pool(bytes) {
  const u2 = (at) => bytes[at] * 256 + bytes[at + 1];
  const hex = (from, to) => Buffer.from(bytes.subarray(from, to)).toString("hex");
  const entries = [];
  const size = { 3: 4, 4: 4, 5: 8, 6: 8, 15: 3, 16: 2, 17: 4, 18: 4, 19: 2, 20: 2 };
  let at = 10;
  for (let index = 1; index < u2(8); index++) {
    const tag = bytes[at];
    if (tag === 1 || tag === 2) {
      entries[index] = { tag, text: hex(at + 3, at + 3 + u2(at + 1)) };
      at += 3 + u2(at + 1);
    } else if ([7, 8, 9, 10, 11, 12].includes(tag)) {
      entries[index] = { tag, refs: tag <= 8 ? [u2(at + 1)] : [u2(at + 1), u2(at + 3)] };
      at += tag <= 8 ? 3 : 5;
    } else {
      entries[index] = { tag, text: hex(at + 1, at + 1 + size[tag]) };
      at += 1 + size[tag];
      if (tag === 5 || tag === 6) index++;
    }
  }
  const resolve = (index) => {
    const e = entries[index];
    if (!e) return `none${index}`;
    return e.text !== undefined ? `${e.tag}:${e.text}` : `${e.tag}(${e.refs.map(resolve).join(",")})`;
  };
  return resolve;
}

// javap's verbose text of each class file, in UTF-8, from one run of it (JAVAP, or javap on the path).
function javap(files) {
  const text = execFileSync(process.env.JAVAP || "javap", ["-J-Dfile.encoding=UTF-8", "-J-Dstdout.encoding=UTF-8", "-v", "-p", ...files],
    { encoding: "utf8", maxBuffer: 1 << 28 });
  const parts = text.split(/^(?=Classfile )/m).filter((part) => part.startsWith("Classfile "));
  assert.equal(parts.length, files.length);
  return parts;
}

// The members of a class file from javap's text of it: a map from "name descriptor" (as the file
// holds them, "<init>" and "<clinit>" as such) to { kind, text }, where text is what javap says
// of it with each index as what it resolves to.
function members(file, text) {
  const resolve = pool(readFileSync(file));
  const thisClass = /^ {2}this_class: #\d+ +\/\/ (.*)$/m.exec(text)?.[1] ?? "";
  const body = text.slice(text.indexOf("\n{\n") + 3, text.lastIndexOf("\n}"));
  const found = new Map();
  for (const section of body.split(/\n\n(?=  \S)/)) {
    const [declaration, ...rest] = section.split("\n");
    const descriptor = /^ {4}descriptor: (.*)$/m.exec(section)?.[1];
    if (descriptor === undefined) continue;
    const method = descriptor.startsWith("(");
    let name;
    if (declaration.trim() === "static {};") name = "<clinit>";
    else if (method) {
      name = /([^\s(]+)\(/.exec(declaration)[1];
      if (name === thisClass.replaceAll("/", ".")) name = "<init>";
    } else name = declaration.trim().replace(/;$/, "").split(" ").pop();
    const said = rest.map((line) => line.replace(/\s*\/\/.*$/, "").replace(/#(\d+)\s*/g, (_, n) => resolve(Number(n))))
      .join("\n");
    found.set(`${name} ${descriptor}`, { kind: method ? "method" : "field", text: said });
  }
  return found;
}

// For each pair of class files [old, new], each member of either with how it changed:
// "kind name descriptor: change", sorted.
export function memberChanges(pairs) {
  const texts = javap(pairs.flat());
  return pairs.map(([oldFile, newFile], k) => {
    const [before, after] = [members(oldFile, texts[2 * k]), members(newFile, texts[2 * k + 1])];
    const out = [];
    for (const [key, { kind, text }] of before) {
      const other = after.get(key);
      out.push(`${kind} ${key}: ${!other ? "removed" : other.text === text ? "same" : "changed"}`);
    }
    for (const [key, { kind }] of after) if (!before.has(key)) out.push(`${kind} ${key}: added`);
    return out.sort();
  });
}
