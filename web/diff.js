// Two sequences of keys aligned: the pairs they share in order, and what one adds to or removes
// from the other. A shortest edit script (Myers, in linear space) while its cost stays within a
// bound; past it, keys found once in each span anchor the rest (patience), and where there are
// none the furthest-reaching path of the bounded search splits the span. A block added or removed
// that could stand at several places stands where a start is preferred, if one is.

const LEAST_COST = 256;  // the bound on a span's edits is this or the square root of its length
const MOST_ANCHORED = 48;  // levels of anchoring at most, so that no input recurses without bound

// The steps from a to b (arrays of numbers), in order, each { op, l, r }: "same" (l of a, r of b),
// "removed" (l, r -1), "added" (l -1, r), and "changed" (l, r) where a removal and an addition
// stand side by side. startA(i) and startB(j) say where a removed or added block would rather start.
export function align(keysA, keysB, { startA = null, startB = null } = {}) {
  const [a, b, ids] = asIds(keysA, keysB);
  const work = { a, b, steps: [], counts: null, ids,
    forward: new Int32Array(2 * (a.length + b.length) + 3), backward: new Int32Array(2 * (a.length + b.length) + 3) };
  alignWithin(work, 0, a.length, 0, b.length, 0);
  const steps = work.steps;
  if (startA) slide(steps, a, "removed", "l", startA);
  if (startB) slide(steps, b, "added", "r", startB);
  return pairChanges(steps);
}

// Each key as a small number, so that counts are arrays, not maps: an open table of the keys seen,
// by their low bits.
function asIds(keysA, keysB) {
  let size = 16;
  while (size < 2 * (keysA.length + keysB.length)) size *= 2;
  const table = new Float64Array(size);
  const idOf = new Int32Array(size).fill(-1);
  let ids = 0;
  const idsOf = (keys) => {
    const out = new Int32Array(keys.length);
    for (let k = 0; k < keys.length; k++) {
      const key = keys[k];
      let slot = Math.abs(key % size) | 0;
      while (idOf[slot] >= 0 && table[slot] !== key) slot = (slot + 1) & (size - 1);
      if (idOf[slot] < 0) {
        table[slot] = key;
        idOf[slot] = ids++;
      }
      out[k] = idOf[slot];
    }
    return out;
  };
  return [idsOf(keysA), idsOf(keysB), ids];
}

const emit = (work, op, l, r) => work.steps.push({ op, l, r });

function alignWithin(work, a0, a1, b0, b1, depth) {
  const { a, b } = work;
  while (a0 < a1 && b0 < b1 && a[a0] === b[b0]) emit(work, "same", a0++, b0++);
  let tail = 0;
  while (a0 < a1 && b0 < b1 && a[a1 - 1] === b[b1 - 1]) {
    a1--;
    b1--;
    tail++;
  }
  if (a0 === a1 || b0 === b1) {
    for (let i = a0; i < a1; i++) emit(work, "removed", i, -1);
    for (let j = b0; j < b1; j++) emit(work, "added", -1, j);
  } else {
    const bound = Math.max(LEAST_COST, Math.ceil(Math.sqrt(a1 - a0 + b1 - b0)));
    const split = middleSnake(work, a0, a1, b0, b1, bound);
    if (split.exact || depth >= MOST_ANCHORED || !anchored(work, a0, a1, b0, b1, depth)) {
      alignWithin(work, a0, split.x, b0, split.y, split.exact ? depth : depth + 1);
      alignWithin(work, split.x, a1, split.y, b1, split.exact ? depth : depth + 1);
    }
  }
  for (let k = 0; k < tail; k++) emit(work, "same", a1 + k, b1 + k);
}

// Where a shortest script from (a0, b0) to (a1, b1) crosses its middle: { x, y, exact }, exact
// false where that takes more than bound edits, and x, y then a point reached that splits the spans
// without leaving either whole. Paths run from the start and from the end at once, each by cost d;
// forward[k] is the furthest x on diagonal k = x - y, backward[k] the same counted from the end.
function middleSnake(work, a0, a1, b0, b1, bound) {
  const { a, b, forward: vf, backward: vb } = work;
  const n = a1 - a0;
  const m = b1 - b0;
  const most = Math.ceil((n + m) / 2);
  const off = most + 1;
  const size = 2 * off;
  vf.fill(-1, 0, size);
  vb.fill(-1, 0, size);
  vf[off + 1] = 0;
  vb[off + 1] = 0;
  const delta = n - m;
  const odd = (delta & 1) !== 0;
  // Diagonals that ran off the spans' ends, trimmed from the search.
  let [fStart, fEnd, bStart, bEnd] = [0, 0, 0, 0];
  let best = { x: n >> 1, y: m >> 1, progress: 0 };
  for (let d = 0; d < most && d <= bound; d++) {
    for (let k = -d + fStart; k <= d - fEnd; k += 2) {
      let x = k === -d || (k !== d && vf[off + k - 1] < vf[off + k + 1]) ? vf[off + k + 1] : vf[off + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[a0 + x] === b[b0 + y]) {
        x++;
        y++;
      }
      vf[off + k] = x;
      if (x > n) fEnd += 2;
      else if (y > m) fStart += 2;
      else {
        if (x + y > best.progress) best = { x, y, progress: x + y };
        const back = off + delta - k;
        if (odd && back >= 0 && back < size && vb[back] !== -1 && x >= n - vb[back]) return { x: a0 + x, y: b0 + y, exact: true };
      }
    }
    for (let k = -d + bStart; k <= d - bEnd; k += 2) {
      let x = k === -d || (k !== d && vb[off + k - 1] < vb[off + k + 1]) ? vb[off + k + 1] : vb[off + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[a1 - 1 - x] === b[b1 - 1 - y]) {
        x++;
        y++;
      }
      vb[off + k] = x;
      if (x > n) bEnd += 2;
      else if (y > m) bStart += 2;
      else {
        if (x + y > best.progress) best = { x: n - x, y: m - y, progress: x + y };
        const front = off + delta - k;
        if (!odd && front >= 0 && front < size && vf[front] !== -1 && vf[front] >= n - x) {
          return { x: a0 + vf[front], y: b0 + vf[front] - (front - off), exact: true };
        }
      }
    }
  }
  // Nothing in common: all of a removed, then all of b added.
  if (most <= bound) return { x: a1, y: b0, exact: true };
  // Past the bound, the furthest point reached where it is a quarter of the way or more, else the
  // middle of each span, so that the splits stay few.
  if (4 * best.progress < n + m) best = { x: n >> 1, y: m >> 1 };
  return { x: a0 + best.x, y: b0 + best.y, exact: false };
}

// Past the bound: the keys found once in each span, cut to the longest run that rises in both, each
// aligned with its like and the spans between aligned apart; false where there are none.
function anchored(work, a0, a1, b0, b1, depth) {
  const { a, b } = work;
  work.counts ??= { inA: new Int32Array(work.ids), inB: new Int32Array(work.ids), atB: new Int32Array(work.ids) };
  const { inA, inB, atB } = work.counts;
  for (let i = a0; i < a1; i++) inA[a[i]]++;
  for (let j = b0; j < b1; j++) {
    inB[b[j]]++;
    atB[b[j]] = j;
  }
  const pairs = [];
  for (let i = a0; i < a1; i++) if (inA[a[i]] === 1 && inB[a[i]] === 1) pairs.push([i, atB[a[i]]]);
  for (let i = a0; i < a1; i++) inA[a[i]] = 0;
  for (let j = b0; j < b1; j++) inB[b[j]] = 0;
  const anchors = longestRising(pairs);
  if (anchors.length === 0) return false;
  let [i, j] = [a0, b0];
  for (const [ai, bj] of anchors) {
    alignWithin(work, i, ai, j, bj, depth + 1);
    emit(work, "same", ai, bj);
    [i, j] = [ai + 1, bj + 1];
  }
  alignWithin(work, i, a1, j, b1, depth + 1);
  return true;
}

// The longest run of pairs (sorted by their first) whose seconds rise too.
function longestRising(pairs) {
  const tops = [];  // tops[k]: the pair that ends the best run of length k + 1 found so far
  const before = new Int32Array(pairs.length);
  for (let p = 0; p < pairs.length; p++) {
    let lo = 0;
    let hi = tops.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (pairs[tops[mid]][1] < pairs[p][1]) lo = mid + 1;
      else hi = mid;
    }
    before[p] = lo > 0 ? tops[lo - 1] : -1;
    tops[lo] = p;
  }
  const run = [];
  for (let p = tops.length ? tops[tops.length - 1] : -1; p >= 0; p = before[p]) run.push(pairs[p]);
  return run.reverse();
}

// A block of one side only (op, its places at side), between steps of both, moved to the place it
// may stand at (the same keys pair around it) where prefer says a block starts: the first such
// place, or where it stood if none. Steps hold places in order, so a move swaps places only.
function slide(steps, keys, op, side, prefer) {
  const other = side === "l" ? "r" : "l";
  for (let s = 0; s < steps.length; s++) {
    if (steps[s].op !== op || (s > 0 && steps[s - 1].op === op)) continue;
    let e = s;
    while (e < steps.length && steps[e].op === op) e++;
    const same = (k) => k >= 0 && k < steps.length && steps[k].op === "same";
    if (prefer(steps[s][side])) continue;
    // How far the block may move up (each step above it of the same key as its last) and down.
    let up = 0;
    while (same(s - 1 - up) && keys[steps[s - 1 - up][side]] === keys[steps[e - 1 - up][side]] && s - 1 - up >= 0) up++;
    let down = 0;
    while (same(e + down) && keys[steps[e + down][side]] === keys[steps[s + down][side]]) down++;
    const start = (shift) => steps[s][side] + shift;
    let shift = 0;
    for (let t = -up; t <= down; t++) {
      if (prefer(start(t))) {
        shift = t;
        break;
      }
    }
    if (shift !== 0) moveBlock(steps, s, e, shift, side, other);
    s = e - 1;
  }
}

// The block steps[s..e) moved by shift places: the same-steps it passes take the places it left.
function moveBlock(steps, s, e, shift, side, other) {
  const length = e - s;
  const from = Math.min(s, s + shift);
  const to = Math.max(e, e + shift);
  const places = steps.slice(from, to).map((step) => step[side]);
  const others = steps.slice(from, to).filter((step) => step.op === "same").map((step) => step[other]);
  const blockAt = s + shift - from;
  const op = steps[s].op;
  let k = 0;
  for (let p = 0; p < to - from; p++) {
    const inBlock = p >= blockAt && p < blockAt + length;
    steps[from + p] = inBlock ? { op, [side]: places[p], [other]: -1 } : { op: "same", [side]: places[p], [other]: others[k++] };
  }
}

// Removals and additions side by side become changes, one pair each, in order.
function pairChanges(steps) {
  const out = [];
  for (let s = 0; s < steps.length;) {
    if (steps[s].op === "same") {
      out.push(steps[s++]);
      continue;
    }
    const removed = [];
    const added = [];
    for (; s < steps.length && steps[s].op !== "same"; s++) (steps[s].op === "removed" ? removed : added).push(steps[s]);
    const both = Math.min(removed.length, added.length);
    for (let k = 0; k < both; k++) out.push({ op: "changed", l: removed[k].l, r: added[k].r });
    for (let k = both; k < removed.length; k++) out.push(removed[k]);
    for (let k = both; k < added.length; k++) out.push(added[k]);
  }
  return out;
}
