// Listing writer: fields written whole into one buffer, and the line prefix.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "platform.h"
#include "report.h"

namespace klasdump {

inline std::FILE* lst = nullptr;  // the listing: a named file or stdout itself
inline std::uint32_t lines = 0;   // newlines written: the listing line now being composed, from 0;
                                  // counted only where the structure is recorded

inline constexpr std::size_t max_levels = 9;    // tables nested at most
inline constexpr std::size_t max_bytes = 1023;  // bytes of one item at most

// The prefix's geometry: an item's bytes go eight to a line, the counters start at column 24, and
// each counter, "[xxxx] ", takes seven columns.
inline constexpr std::size_t line_bytes = 8;
inline constexpr std::size_t counters_column = 24;
inline constexpr std::size_t counter_width = 7;

// The listing's one buffer, in front of an unbuffered stream. Fields are composed in it whole:
// one room check per field, then the characters are stored. It is written out a whole chunk at a
// time, so every write but the last starts at a multiple of the chunk in the file; the slack past
// the chunk holds the overhang of the field that filled it. Its pages become resident as the
// listing first reaches them, so a small class file costs only what its listing uses.
inline constexpr std::size_t lst_chunk = 1 << 19;        // bytes of one write
inline constexpr std::size_t lst_slack = 1 << 13;        // more than any one field takes
extern Storage<char, lst_chunk + lst_slack> lst_buffer;  // listing characters not yet written
inline std::size_t lst_used = 0;                         // how many
inline std::ptrdiff_t line_start = 0;  // where the current line starts in lst_buffer; kept
                                       // only where the structure is recorded
inline std::uint64_t lst_written = 0;  // characters written out before lst_buffer; kept only
                                       // where the structure is recorded

inline void no_line_hook(std::uint64_t /*start*/) {}
// Told where each line starts in the listing, where the structure is recorded: the records set it.
inline void (*line_hook)(std::uint64_t start) = no_line_hook;

inline constexpr std::string_view hex = "0123456789abcdef";

// Two digits for every byte value, "000102...feff": one load writes a byte's digits.
inline constexpr std::array<char, 512> hex_pairs = [] {
    std::array<char, 512> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[2 * i] = hex[i >> 4];
        pairs[2 * i + 1] = hex[i & 15];
    }
    return pairs;
}();
static_assert(hex_pairs[0x14a] == 'a' && hex_pairs[0x14b] == '5');  // the pair of 0xa5

// Hands the buffered listing to lst; false when it could not be written.
bool out_flush();

// Writes the buffer's first chunk out and moves the overhang to the front; a listing that can't be
// written ends the run at once.
void make_room();

// Where the next n characters go, after making room for them.
inline char* room(std::size_t n)
{
    assert(n <= lst_slack);
    if (lst_buffer.size() - lst_used < n) [[unlikely]]
        make_room();
    return lst_buffer.data() + lst_used;
}

// A store of n characters at p stays inside the buffer: what a room check made sure of.
inline void assert_room([[maybe_unused]] const char* p, [[maybe_unused]] std::size_t n)
{
    assert(p >= lst_buffer.data() && p + n <= lst_buffer.data() + lst_buffer.size());
}

// The characters up to p are written.
inline void commit(const char* p)
{
    lst_used = static_cast<std::size_t>(p - lst_buffer.data());
}

// Every newline of the listing; the next line starts after it.
inline char* put_newline(char* p)
{
    for (const char c : newline) *p++ = c;
    if constexpr (recording) {
        line_start = p - lst_buffer.data();
        ++lines;
        line_hook(lst_written + static_cast<std::uint64_t>(line_start));
    }
    return p;
}

// Whether nothing was written since the last newline (where the structure is recorded).
inline bool line_empty()
{
    return static_cast<std::ptrdiff_t>(lst_used) == line_start;
}

// The column of p, a place in the current line, and of the next character (where the structure
// is recorded).
inline int column_of(const char* p)
{
    return static_cast<int>(p - lst_buffer.data() - line_start);
}

inline int column_of()
{
    return static_cast<int>(static_cast<std::ptrdiff_t>(lst_used) - line_start);
}

// A fixed text of up to 24 characters, stored padded so that it is copied by one fixed-size move.
struct Cell {
    std::array<char, 24> text{};
    std::size_t size = 0;
};

constexpr Cell make_cell(std::string_view s)
{
    Cell c;
    if (s.size() > c.text.size() || s.find('\n') != std::string_view::npos) throw "not a cell";
    for (std::size_t i = 0; i < s.size(); ++i) c.text[i] = s[i];
    c.size = s.size();
    return c;
}

// The whole cell is stored; the characters past its text are overwritten by the next ones.
inline char* put_cell(char* p, const Cell& c)
{
    assert_room(p, c.text.size());
    std::memcpy(p, c.text.data(), c.text.size());
    return p + c.size;
}

inline void out_cell(const Cell& c)
{
    commit(put_cell(room(c.text.size()), c));
}

// Text without a newline, copied whole.
inline char* put_text(char* p, std::string_view s)
{
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

inline char* put_hex1(char* p, std::uint32_t v)
{
    std::memcpy(p, &hex_pairs[std::size_t{2} * (v & 255)], 2);
    return p + 2;
}

inline char* put_hex2(char* p, std::uint32_t v)
{
    return put_hex1(put_hex1(p, v >> 8), v);
}

inline char* put_hex4(char* p, std::uint32_t v)
{
    return put_hex2(put_hex2(p, v >> 16), v);
}

inline constexpr std::array<char, counters_column> blanks = [] {
    std::array<char, counters_column> b{};
    b.fill(' ');
    return b;
}();

// n blanks, none when n is 0 or less, at most 24. The whole fill is stored, so there must be room
// for it; the characters past the n blanks are overwritten by the next ones.
inline char* put_blanks(char* p, int n)
{
    assert_room(p, blanks.size());
    std::memcpy(p, blanks.data(), blanks.size());
    return p + std::max(n, 0);
}

// A nesting counter as its prefix shows it: "[" four digits "] ".
inline char* put_counter(char* p, std::uint32_t v)
{
    *p = '[';
    put_text(put_hex2(p + 1, v), "] ");
    return p + counter_width;
}

inline void out_byte(int c)
{
    if ((c & 255) == '\n') {
        commit(put_newline(room(newline.size())));
        return;
    }
    char* const p = room(1);
    *p = static_cast<char>(c);
    commit(p + 1);
}

// A fixed text: a label, a mnemonic, a flag word. It holds no newline.
inline void out_string(std::string_view s)
{
    commit(put_text(room(s.size()), s));
}

// Text taken from the class file, whose line feeds are newlines of the listing.
void out_chars(const std::uint8_t* text, int length);

inline void out_hex1(std::uint32_t v)
{
    commit(put_hex1(room(2), v));
}

inline void out_hex2(std::uint32_t v)
{
    commit(put_hex2(room(4), v));
}

inline void out_hex4(std::uint32_t v)
{
    commit(put_hex4(room(8), v));
}

void out_dec4(std::int32_t v);
void out_dec2(std::uint32_t v);  // low 16 bits, unsigned

// The line prefix of an item: a newline, the offset's low 16 bits, the item's bytes eight to a
// line, blanks to column 24, then the counters of the enclosing tables, outermost first.
void out_prefix(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                std::span<const std::uint32_t> counters);

// The counters outside the innermost one as the prefix shows them, "[xxxx] " each, outermost
// first. Each is kept as the table inside its level is entered: an outer counter can't move while
// an inner table is walked.
inline std::array<char, 64> outer_counters{};
static_assert(counter_width * (max_levels - 1) <= outer_counters.size());

// Keeps the counter of a level, 1.., for the prefixes of the tables inside it.
inline void keep_counter(int level, std::uint32_t v)
{
    put_counter(outer_counters.data() + counter_width * static_cast<std::size_t>(level - 1), v);
}

// Whether the kept counters are the outer ones of counters, as a debug build checks.
bool outer_counters_hold(std::span<const std::uint32_t> counters);

// out_prefix for an item of at most 8 bytes, which fits one line: its outer counters are the
// ones kept, copied whole.
inline void out_short_prefix(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                             std::span<const std::uint32_t> counters)
{
    constexpr std::size_t longest = newline.size() + blanks.size() + outer_counters.size() + 8;
    assert(bytes.size() <= line_bytes && !counters.empty() && counters.size() <= max_levels);
    assert(outer_counters_hold(counters));
    char* const line = put_newline(room(longest));
    std::memcpy(line, blanks.data(), blanks.size());  // column 24 is past the last byte
    char* p = put_text(put_hex2(line, static_cast<std::uint32_t>(offset)), " : ");
    for (std::size_t i = 0; i < line_bytes && i < bytes.size(); ++i) p = put_hex1(p, bytes[i]);
    p = line + counters_column;
    std::memcpy(p, outer_counters.data(), outer_counters.size());
    commit(put_counter(p + counter_width * (counters.size() - 1), counters.back()));
}

// The line prefix of an item of one byte and n more (n at most 4), the n given as a word, the
// first highest, with its counter: as out_short_prefix, but every digit stored at once and no
// length choosing a branch. The digits past the n bytes are covered by the blanks, and those past
// column 24 by the counters. Returns where the line goes on, after the innermost counter.
inline constexpr std::size_t word_prefix_room = 2 + counters_column + 64 + counter_width;

inline char* put_word_prefix(char* p, std::uint32_t first, std::uint32_t word, int n,
                             std::uint64_t offset, int depth, std::uint32_t counter)
{
    assert(n >= 0 && n <= 4 && depth >= 1 && static_cast<std::size_t>(depth) <= max_levels);
    char* const line = put_newline(p);
    put_text(put_hex2(line, static_cast<std::uint32_t>(offset)), " : ");
    put_hex1(line + 7, first);
    put_hex4(line + 9, word);
    std::memcpy(line + 9 + std::ptrdiff_t{2} * n, blanks.data(), 16);
    std::memcpy(line + counters_column, outer_counters.data(), outer_counters.size());
    return put_counter(line + counters_column + counter_width * static_cast<std::size_t>(depth - 1),
                       counter);
}

}  // namespace klasdump
