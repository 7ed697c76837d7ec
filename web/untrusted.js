// Names that come from the files (an archive's entry names, a file's own name) as the page shows
// them: bidi controls and every other invisible format character written visibly, so that none
// reorders or hides the text around it, and a long one cut in view; as a download's name, without
// them.

const FORMAT = /\p{Cf}/gu;  // format characters: bidi controls, zero-width joiners, soft hyphens…
const LONGEST = 300;        // characters of running text shown whole

// "⟨U+202E⟩" for U+202E, and so on.
const written = (c) => `⟨U+${c.codePointAt(0).toString(16).toUpperCase().padStart(4, "0")}⟩`;
export const visible = (text) => text.replace(FORMAT, written);

// A text from a class file as one line: its controls (a line feed, ESC) written visibly too.
const CONTROL = /[\0-\x1f\x7f-\x9f]/g;
export const visibleText = (text) => visible(text).replace(CONTROL, written);

// Running text as shown: visible, and cut in its middle where it is long.
export function shortened(text) {
  const shown = visible(text);
  return shown.length > LONGEST ? `${shown.slice(0, LONGEST / 2)}…${shown.slice(-LONGEST / 2)}` : shown;
}

// A name for a file to save: without format characters.
export const forFile = (name) => name.replace(FORMAT, "");
