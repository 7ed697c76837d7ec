// Hexadecimal digits as the listing writes them: two for a byte, four for an offset or an index.

export const hex2 = (v) => v.toString(16).padStart(2, "0");
export const hex4 = (v) => v.toString(16).padStart(4, "0");
