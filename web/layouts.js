// The attributes the early layout lists as raw bytes whose layouts are public, read as text: each
// pool index as what it names and each pc as the token the comparison gives it.

// A reader of bytes from..to that gives 0 and stops where they run out.
function reader(bytes, from, to) {
  let at = from;
  let short = false;
  const u = (n) => {
    if (at + n > to) {
      short = true;
      at = to;
      return 0;
    }
    let v = 0;
    for (let k = 0; k < n; k++) v = v * 256 + bytes[at++];
    return v;
  };
  return { u1: () => u(1), u2: () => u(2), whole: () => !short && at === to };
}

// A verification type of a stack map frame.
const TYPES = ["top", "int", "float", "double", "long", "null", "uninitializedThis"];
function verificationType(r, named, pc) {
  const tag = r.u1();
  if (tag === 7) return `object ${named(r.u2())}`;
  if (tag === 8) return `uninitialized ${pc(r.u2())}`;
  return TYPES[tag] ?? `tag ${tag}`;
}

function stackMapTable(r, named, pc) {
  const said = [];
  let at = -1;
  const types = (n) => Array.from({ length: n }, () => verificationType(r, named, pc)).join(", ");
  for (let n = r.u2(); n > 0; n--) {
    const type = r.u1();
    const delta = type < 128 ? type % 64 : type >= 247 ? r.u2() : 0;
    at += delta + 1;
    const where = `at ${pc(at)}`;
    if (type < 64 || type === 251) said.push(`same ${where}`);
    else if (type < 128 || type === 247) said.push(`same, stack [${types(1)}] ${where}`);
    else if (type < 247) return null;
    else if (type < 251) said.push(`chop ${251 - type} ${where}`);
    else if (type < 255) said.push(`append [${types(type - 251)}] ${where}`);
    else {
      const locals = types(r.u2());
      said.push(`full [${locals}] stack [${types(r.u2())}] ${where}`);
    }
  }
  return said.join("; ");
}

function elementValue(r, named) {
  const tag = String.fromCharCode(r.u1());
  if ("BCDFIJSZs".includes(tag)) return `${tag} ${named(r.u2())}`;
  if (tag === "e") return `enum ${named(r.u2())}.${named(r.u2())}`;
  if (tag === "c") return `class ${named(r.u2())}`;
  if (tag === "@") return annotation(r, named);
  if (tag === "[") return `[${Array.from({ length: r.u2() }, () => elementValue(r, named)).join(", ")}]`;
  return `tag ${tag}`;
}

function annotation(r, named) {
  const type = named(r.u2());
  const pairs = Array.from({ length: r.u2() }, () => `${named(r.u2())}=${elementValue(r, named)}`);
  return `@${type}(${pairs.join(", ")})`;
}

const annotations = (r, named) => Array.from({ length: r.u2() }, () => annotation(r, named)).join(" ");
const list = (n, one) => Array.from({ length: n }, one).join("; ");
const none = (named) => (index) => (index === 0 ? "none" : named(index));

// One row a layout: the attribute's name, and its reading into text from a reader, a pool index's
// name and a pc's token.
const LAYOUTS = [
  ["Signature", (r, named) => named(r.u2())],
  ["EnclosingMethod", (r, named) => `${named(r.u2())} ${none(named)(r.u2())}`],
  ["InnerClasses", (r, named) => list(r.u2(), () =>
    `${named(r.u2())} in ${none(named)(r.u2())} as ${none(named)(r.u2())} flags ${r.u2()}`)],
  ["LocalVariableTypeTable", (r, named, pc) => list(r.u2(), () => {
    const start = r.u2();
    const length = r.u2();
    return `${pc(start)}..${pc(start + length)} ${named(r.u2())} ${named(r.u2())} slot ${r.u2()}`;
  })],
  ["StackMapTable", stackMapTable],
  ["RuntimeVisibleAnnotations", annotations],
  ["RuntimeInvisibleAnnotations", annotations],
  ["RuntimeVisibleParameterAnnotations", (r, named) => list(r.u1(), () => annotations(r, named))],
  ["RuntimeInvisibleParameterAnnotations", (r, named) => list(r.u1(), () => annotations(r, named))],
  ["AnnotationDefault", elementValue],
  ["NestHost", (r, named) => named(r.u2())],
  ["NestMembers", (r, named) => list(r.u2(), () => named(r.u2()))],
  ["PermittedSubclasses", (r, named) => list(r.u2(), () => named(r.u2()))],
  ["MethodParameters", (r, named) => list(r.u1(), () => `${none(named)(r.u2())} flags ${r.u2()}`)],
];
const LAYOUT = new Map(LAYOUTS);

// Whether an attribute of this name has a layout read here.
export const knownLayout = (name) => LAYOUT.has(name);

// The attribute's bytes from..to read as text, or null where its layout is unknown here or the
// bytes do not fill it exactly. named(index) says what a pool index names; pc(pc) a pc's token.
export function layoutText(name, bytes, from, to, named, pc) {
  const read = LAYOUT.get(name);
  if (!read) return null;
  const r = reader(bytes, from, to);
  const said = read(r, named, pc);
  return said !== null && r.whole() ? said : null;
}
