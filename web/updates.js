// The page's one update channel. Each part of the page's state has one owner that changes it and
// then sends an update naming what changed: "run" (the run shown, runs.js), "matches" (the
// search's, find.js), "selection" (selection.js, with how it was made) and "archive"
// (archive_view.js). Every view hears them all through one handler.

const handlers = [];

export function onUpdate(handler) {
  handlers.push(handler);
}

// Tells every handler { what, ...how }.
export function update(what, how = {}) {
  const told = { what, ...how };
  for (const handler of handlers) handler(told);
}
