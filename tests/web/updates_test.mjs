// The page's update channel (web/updates.js), by node's test runner: an update sent while another
// is told waits until every handler has heard that one, and updates are told in the order sent.
import { test } from "node:test";
import assert from "node:assert/strict";
import { onUpdate, update } from "../../web/updates.js";

test("updates sent during a delivery are told after it, in order, to every handler", () => {
  const heard = [];
  onUpdate(({ what }) => {
    heard.push(`first ${what}`);
    if (what === "run") {
      update("selection");
      update("marks");
    }
    if (what === "selection") update("matches");
  });
  onUpdate(({ what }) => heard.push(`second ${what}`));
  update("run");
  assert.deepEqual(heard, ["first run", "second run", "first selection", "second selection", "first marks",
    "second marks", "first matches", "second matches"]);
  // A handler's fault reaches the sender, and leaves no update waiting for the next one.
  onUpdate(({ what }) => {
    if (what === "fault") {
      update("lost");
      throw new Error("a handler's fault");
    }
  });
  heard.length = 0;
  assert.throws(() => update("fault"), /a handler's fault/);
  update("after");
  assert.deepEqual(heard, ["first fault", "second fault", "first after", "second after"]);
});
