// Structure records: what the listing holds where, for the page; only its build records anything.
#pragma once

#include <cstdint>

namespace klasdump {

// The tables of a class file, as the walks enter them.
enum class Table : std::uint8_t {
    pool,
    interfaces,
    fields,
    methods,
    attributes,
    code,
    exception_table,
    exceptions,
    line_numbers,
    local_variables,
    switch_entries,
};

// Items are written to the file "/items" as the run goes, in blocks of n items: a column of n
// 32-bit words for each of these, in this order, so that the page takes each column whole:
//   item columns: offset, byte count, first line, number of lines, depth, counter
// The offset is its low 32 bits (the page holds the file in memory); an item's depth is the number
// of tables that enclose it, its counter the innermost one's.
// Every other record is eight 32-bit words, written to the file "/records" as the run goes:
//   table:     2, kind, entries listed, depth, first line, last line, declared count, 0
//   end:       3, location, message, stop offset low, stop offset high, listing lines, judged low,
//              judged high
//   reference: 4, line, column, digits, pool index, kinds, 0, 0
//   target:    5, line, column, digits, pc, code line, relative, 0
//   constant:  6, first line, pool index, tag, text line, text column, text length, 0
//   member:    7, first line, name index, descriptor index, flags, 0, 0, 0
// An item is recorded when the next one starts; a table when it is left, or at the end of the run
// for tables left open by an error; entries count the elements whose first line it lists, the
// declared count is the file's own (the pool's count field, the code's length in bytes).
// A reference is a pool index shown at a column of a line, in so many digits, that should name a
// constant of the kinds given (bit t for tag t). A target is a pc so shown, in the code whose table
// starts at code line (0: in no code); where relative is 1, the digits show its offset from the
// instruction (ifnull, ifnonnull, goto_w, jsr_w). A constant's text is the listing's characters
// from its text column on. A member's lines start at its first line. The end names the byte an
// error judged as its offset plus 1: the last byte read unless a check marked another, and 0 where
// none was read.
// Where each line after the first starts in the listing, as a 32-bit offset, is written to the
// file "/lines", one word a line.
enum class Record : std::int32_t {
    table = 2,
    end = 3,
    reference = 4,
    target = 5,
    constant = 6,
    member = 7,
};

void record_start();
void record_item(std::uint64_t offset, int bytes, int depth, std::uint32_t counter);
void record_enter(Table kind, int depth, std::uint32_t declared);
void record_leave(int depth);
void record_end(int location, int message, std::uint64_t stop, int depth);
void record_line(std::uint64_t start);  // a line starts at listing offset start

// The kinds of constant a reference may name, as a mask of tags.
enum Wants : std::uint32_t {
    wants_nothing = 0,
    wants_text = 1U << 1 | 1U << 2,  // Utf8 or Unicode
    wants_class = 1U << 7,
    wants_field = 1U << 9,
    wants_method = 1U << 10,
    wants_interface_method = 1U << 11,
    wants_name_and_type = 1U << 12,
    wants_value = 1U << 3 | 1U << 4 | 1U << 5 | 1U << 6 | 1U << 8,  // a number or a String
    wants_one_word = 1U << 3 | 1U << 4 | 1U << 8,                   // Integer, Float, String
    wants_two_words = 1U << 5 | 1U << 6,                            // Long, Double
};

// What the values of the current line refer to; column is where the value's digits start.
void record_reference(std::uint32_t index, Wants kinds, int column, int digits);
void record_target(std::uint32_t pc, int column, int digits, bool relative = false);
void record_constant(std::uint32_t index, int tag, int column, int length);  // length 0: no text
void record_member(int name, int descriptor, int flags);

}  // namespace klasdump
