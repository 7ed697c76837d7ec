// The page's bounds and pool sizes, each with its reason: how much it takes of a file, an entry or
// a listing, and how many workers it keeps.

// Listings past 1 GiB are refused: the page could not hold them with their indexes.
export const LISTING_MOST = 1 << 30;

// The most bytes an entry may have, by its directory, to be inflated: a class the page can list
// (its listing stays within LISTING_MOST), a text it shows, an archive it opens in place.
export const ENTRY_MOST = { class: 64 << 20, text: 16 << 20, other: 512 << 20 };

// Entries of more bytes are inflated in a worker: the CRC-32 of more, checked in the page, would
// stop its frames.
export const INFLATED_APART = 4 << 20;

// Archives within archives indexed at most this deep.
export const NESTING_MOST = 8;

// The most bytes a class file may have to be compared: both listings, their records and the
// comparison's nodes (some for every item) must fit the page together.
export const COMPARE_MOST = 16 << 20;

// Bytes of a class file whose structure the page makes at most: its text is some 35 times the
// class file's size.
export const MAX_STRUCTURE = 4 << 20;

// Matches a listing's search keeps to be marked and stepped through; all are counted.
export const KEPT = 1000000;

// Runs a worker of a pool makes before it is let go and another started: an engine may hold a
// worker's garbage until the worker ends, and an index makes thousands of runs (1000 runs a worker
// let java.base's index hold 1.6 times the renderer's memory that 50 do).
export const RUNS_MOST = 50;

// The workers of a pool that works through many entries (an archive's index, its comparison by
// bytes): the machine's threads less one, and four at most, as each busy worker holds 15 to 60 MB,
// and fourteen index an archive a third sooner than four, at twice the memory.
export const WORKERS = Math.min(Math.max((globalThis.navigator?.hardwareConcurrency || 2) - 1, 1), 4);

// Workers kept between pools, each with its instance made: as many as the largest pool (a
// comparison's two sides, at least).
export const KEPT_MOST = Math.max(WORKERS, 2);

// Workers that judge two archives' classes in the background, leaving the rest of the machine to
// the page.
export const JUDGING_WORKERS = 2;
