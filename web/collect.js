// Asks the engine to collect garbage now, where thousands of short tasks (the index's runs) would
// otherwise let it pile up to many times what they hold at once: engines collect at their own pace,
// but at once on a large allocation. The buffer made is never written, so it takes no memory.

const PRESSURE = 64 * 2 ** 20;

export function askForCollection() {
  try {
    return new ArrayBuffer(PRESSURE).byteLength;
  } catch {
    return 0;  // refused: nothing is asked
  }
}
