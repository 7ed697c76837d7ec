// The page's one update channel. Each part of the page's state has one owner that changes it and
// then sends an update naming what changed: "run" (the run shown, runs.js, with the selection it
// starts with), "first" (the first lines of the listing being made, runs.js), "matches" (the
// search's, find.js), "selection" (selection.js, with how it was made) and "archive"
// (archive_view.js). Every view hears them all through one handler, one update at a time: one sent
// while another is told waits until every handler has heard that one.

const handlers = [];
const waiting = [];       // updates sent while one is told, in the order sent
let telling = false;

export function onUpdate(handler) {
  handlers.push(handler);
}

// Tells every handler { what, ...how }, after the update being told and those sent before it.
export function update(what, how = {}) {
  waiting.push({ what, ...how });
  if (telling) return;
  telling = true;
  try {
    while (waiting.length > 0) {
      const told = waiting.shift();
      for (const handler of handlers) handler(told);
    }
  } catch (error) {
    waiting.length = 0;  // a handler's fault ends the updates it would have led to
    throw error;
  } finally {
    telling = false;
  }
}
