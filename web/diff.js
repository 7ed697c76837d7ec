// Two sequences of keys aligned: the pairs they share in order, and what one adds to or removes
// from the other. Anchors are the keys found once in each (patience), kept in order; between them a
// shortest edit script (Myers) while it stays short, and a plain pairing beyond.

const MOST_EDITS = 32;  // edits the exact script looks for before the pairing takes over
const MOST_SPAN = 256;  // keys of two spans at most that the exact script is tried on
const MOST_DEPTH = 24;   // levels of anchoring at most, so that no input recurses without bound

// The steps from a to b (arrays of numbers), in order, each { op, l, r }: "same" (l of a, r of b),
// "removed" (l, r -1), "added" (l -1, r), and "changed" (l, r) where a removal and an addition
// stand side by side.
export function align(keysA, keysB) {
  // Each key as a small number, so that the counts below are arrays, not maps: an open table of
  // the keys seen, by their low bits.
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
  const a = idsOf(keysA);
  const b = idsOf(keysB);
  counts = { inA: new Int32Array(ids), inB: new Int32Array(ids), atB: new Int32Array(ids) };
  const steps = [];
  alignWithin(a, 0, a.length, b, 0, b.length, steps, 0);
  counts = null;
  return pairChanges(steps);
}

let counts = null;  // while aligning: how often each key is in a span of a and of b, and where in b

function alignWithin(a, a0, a1, b, b0, b1, steps, depth) {
  while (a0 < a1 && b0 < b1 && a[a0] === b[b0]) steps.push({ op: "same", l: a0++, r: b0++ });
  const tail = [];
  while (a0 < a1 && b0 < b1 && a[a1 - 1] === b[b1 - 1]) tail.push({ op: "same", l: --a1, r: --b1 });
  if (a0 === a1 || b0 === b1) {
    for (let i = a0; i < a1; i++) steps.push({ op: "removed", l: i, r: -1 });
    for (let j = b0; j < b1; j++) steps.push({ op: "added", l: -1, r: j });
  } else {
    const anchors = depth < MOST_DEPTH ? uniqueAnchors(a, a0, a1, b, b0, b1) : [];
    if (anchors.length > 0) {
      let i = a0;
      let j = b0;
      for (const [ai, bj] of anchors) {
        alignWithin(a, i, ai, b, j, bj, steps, depth + 1);
        steps.push({ op: "same", l: ai, r: bj });
        i = ai + 1;
        j = bj + 1;
      }
      alignWithin(a, i, a1, b, j, b1, steps, depth + 1);
    } else if (a1 - a0 + b1 - b0 > MOST_SPAN || Math.abs(a1 - a0 - (b1 - b0)) > MOST_EDITS ||
        !shortestScript(a, a0, a1, b, b0, b1, steps)) {
      for (let i = a0; i < a1; i++) steps.push({ op: "removed", l: i, r: -1 });
      for (let j = b0; j < b1; j++) steps.push({ op: "added", l: -1, r: j });
    }
  }
  for (let k = tail.length - 1; k >= 0; k--) steps.push(tail[k]);
}

// The keys that occur once in a's span and once in b's, as [i, j] pairs, cut to the longest run
// that rises in both; the counts are left as they were found, all zero.
function uniqueAnchors(a, a0, a1, b, b0, b1) {
  const { inA, inB, atB } = counts;
  for (let i = a0; i < a1; i++) inA[a[i]]++;
  for (let j = b0; j < b1; j++) {
    inB[b[j]]++;
    atB[b[j]] = j;
  }
  const pairs = [];
  for (let i = a0; i < a1; i++) if (inA[a[i]] === 1 && inB[a[i]] === 1) pairs.push([i, atB[a[i]]]);
  for (let i = a0; i < a1; i++) inA[a[i]] = 0;
  for (let j = b0; j < b1; j++) inB[b[j]] = 0;
  return longestRising(pairs);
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

// Myers's shortest edit script of the two spans, written to steps; false (and nothing written)
// where it needs more than MOST_EDITS edits.
function shortestScript(a, a0, a1, b, b0, b1, steps) {
  const n = a1 - a0;
  const m = b1 - b0;
  const most = Math.min(n + m, MOST_EDITS);
  const offset = most + 1;
  const v = new Int32Array(2 * most + 3);
  const trace = [];
  for (let d = 0; d <= most; d++) {
    trace.push(v.slice(offset - d, offset + d + 1));
    for (let k = -d; k <= d; k += 2) {
      let x = k === -d || (k !== d && v[offset + k - 1] < v[offset + k + 1]) ? v[offset + k + 1] : v[offset + k - 1] + 1;
      let y = x - k;
      while (x < n && y < m && a[a0 + x] === b[b0 + y]) {
        x++;
        y++;
      }
      v[offset + k] = x;
      if (x >= n && y >= m) {
        backtrack(trace, d, n, m, a0, b0, steps);
        return true;
      }
    }
  }
  return false;
}

// The script back from (n, m) through the saved frontiers: trace[d][k + d] is the furthest x on
// diagonal k before the d-th edit.
function backtrack(trace, last, n, m, a0, b0, steps) {
  const back = [];
  let x = n;
  let y = m;
  for (let d = last; d > 0; d--) {
    const v = trace[d];
    const k = x - y;
    const at = (kk) => v[kk + d];
    const down = k === -d || (k !== d && at(k - 1) < at(k + 1));
    const pk = down ? k + 1 : k - 1;
    const px = at(pk);
    const py = px - pk;
    while (x > px + (down ? 0 : 1) && y > py + (down ? 1 : 0)) back.push({ op: "same", l: a0 + --x, r: b0 + --y });
    if (down) back.push({ op: "added", l: -1, r: b0 + --y });
    else back.push({ op: "removed", l: a0 + --x, r: -1 });
  }
  while (x > 0 && y > 0) back.push({ op: "same", l: a0 + --x, r: b0 + --y });
  for (let s = back.length - 1; s >= 0; s--) steps.push(back[s]);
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
