// Runs of the program: a worker lists the class file chosen, and what it sends back becomes the run
// shown, which this module alone changes ("run" updates). A new choice ends the run before it;
// what the worker says of an older run is dropped.

import { MESSAGE } from "./protocol.js";
import { prepare } from "./prepare.js";
import { latin1 } from "./run.js";
import { endProgress, setProgress, startProgress } from "./progress.js";
import { setState } from "./status.js";
import { update } from "./updates.js";
import { ready, startWorker } from "./workers.js";

let worker = null;   // kept between runs, started with the page; replaced after a cancel or a failure
let runId = 0;       // the number of the latest run asked for: what the worker says of others is old
let asked = null;    // { name, bytes }: the class file being listed
let current = null;  // the run shown, with its names and structure: { run, names, structure }
let ahead = null;    // the listing's first lines, while the run being made goes on: { lineCount, lineText }
let chosen = 0;      // the number of the latest choice of a file or an entry
let showings = 0;    // the number of "run" updates sent: each shows a run afresh

// A new choice of a file or an entry; what an older one still reads or inflates is dropped, so the
// last choice wins at every stage.
export function newChoice() {
  return ++chosen;
}
export const isLatest = (choice) => choice === chosen;

// The run shown, as the views read it: the run (run.js), its names and its structure; null each
// while none is shown.
export const shown = Object.freeze({
  // The three together, as prepare gives them (prepare.js).
  get value() {
    return current;
  },
  get run() {
    return current ? current.run : null;
  },
  get names() {
    return current ? current.names : null;
  },
  get structure() {
    return current ? current.structure : null;
  },
  // Which showing of a run this is: a new one starts its selection afresh (selection.js).
  get showing() {
    return showings;
  },
  // The first lines of the listing being made, sent before the rest; null once it is shown.
  get first() {
    return ahead;
  },
});

// Tells the views that the run shown is another (or the same, shown afresh), with the selection
// it starts with: after an error, the byte the error judged is brought into sight.
function tellRun(how = {}) {
  showings++;
  const start = current?.run.start;
  update("run", start ? { ...how, keepBytes: true, byteAt: start.byteAt } : how);
}

function endRun(state, text) {
  endProgress();
  setState(state, text);
}

// Shows a run made apart (one side of a comparison): the views draw it; how goes with the update.
export function showRun(value, how = {}) {
  runId++;
  asked = null;
  current = value;
  tellRun(how);
}

// The first lines of the listing being made, drawn while the program goes on.
function firstLines({ text, starts }) {
  // Each of these lines ends in its newline: a line of the last one's start is made on.
  ahead = Object.freeze({ lineCount: starts.length - 1,
    lineText: (line) => latin1(text, starts[line], starts[line + 1] - 1) });
  update("first");
}

function listed(message) {
  ahead = null;
  current = prepare(message, asked.name, asked.bytes);
  const { run } = current;
  document.getElementById("legend").open = false;  // the views take its room; its summary brings it back
  tellRun();
  const lines = run.lineCount;
  const error = run.reportError;
  endRun("done", `${run.name}: ${run.bytes.length} bytes, ${lines} listing ` +
    `${lines === 1 ? "line" : "lines"}, ${error ? error[0] : "no errors"}`);
}

export function failed(reason) {
  ahead = null;
  if (worker) worker.terminate();
  worker = null;
  getWorker();  // ready for the next choice
  endRun("failed", reason);
}

// The worker, started once and handed the compiled module; a new one after a cancel or failure.
function getWorker() {
  if (worker) return worker;
  worker = startWorker();
  worker.onerror = (event) => {
    event.preventDefault();
    failed(`The program failed: ${event.message || "an error in its worker"}`);
  };
  worker.onmessageerror = () => failed("The program's result could not be received.");
  worker.onmessage = (event) => {
    const data = event.data;
    if (data.id !== runId) return;
    if (data.type === MESSAGE.progress) {
      setProgress(data.done);
    } else if (data.type === MESSAGE.first) {
      firstLines(data);
    } else if (data.type === MESSAGE.failed) {
      failed(data.reason);
    } else if (data.type === MESSAGE.listed) {
      try {
        listed(data);
      } catch (error) {
        failed(`The listing could not be shown: ${error.message}`);
      }
    }
  };
  return worker;
}

// Forgets the run shown, and ends one still being made: a new choice replaces it at once.
export function clearRun() {
  runId++;
  if (document.body.dataset.state === "running" && worker) {
    worker.terminate();
    worker = null;
    getWorker();
  }
  current = null;
  ahead = null;
  asked = null;
  tellRun();
}

// Lists a class file's bytes under name.
export async function list(name, bytes) {
  clearRun();
  asked = { name, bytes };
  startProgress(bytes.length, () => failed(`Cancelled: ${name} was not listed to the end.`));
  setState("running", `Listing ${name} (${bytes.length} bytes)…`);
  try {
    const w = getWorker();
    await ready;
    const copy = bytes.slice();
    w.postMessage({ type: MESSAGE.list, bytes: copy, id: runId, ahead: true }, [copy.buffer]);
  } catch (error) {
    failed(`The program could not be started: ${error.message}`);
  }
}

getWorker();  // its instance is made while the page is read, before the first choice
