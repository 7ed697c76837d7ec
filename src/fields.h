// Field lines and the table walk: how the decoders list one field, and a table of elements.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "input.h"
#include "listing.h"
#include "records.h"

namespace klasdump {

inline std::array<std::uint32_t, max_levels + 1> nested{};  // counter of each nesting level 1..9
inline int posn = 0;                                        // active nesting levels

// The line prefix of the bytes captured since the last one, with the enclosing counters; the
// capture buffer is empty after it, its bytes still in buf.
void out_code();

void out_flags(std::uint32_t flags);

// Lines of one 16- or 32-bit field: read it, prefix, label, hex value. They return the value.
int line_u2(std::string_view label);
std::int32_t line_u4(std::string_view label);
int line_count(std::string_view label);               // u2 line closed by " (decimal)"
int line_flags(std::string_view label);               // u2 line valued by the flag words
int line_index(std::string_view label, Wants kinds);  // u2 line of a pool index
int line_pc(std::string_view label);                  // u2 line of a pc in the code

// What a u2 field of a table entry holds.
enum class Value : std::uint8_t { number, index, pc };

struct EntryField {
    std::string_view label;
    Value value;
    Wants kinds;  // what an index names
};

int line_field(const EntryField& field);

// The table walk. A level past 9 ends the run with "nesting too deep". declared is the table's
// count as the file gives it.
void enter_level(Table kind, std::uint32_t first, std::uint32_t declared);
void leave_level();

// A counted table: nothing at all for count 0; else one level, list_one per element, and the
// closing newline. The counter is read afresh after each element, which may walk tables itself.
template <class ListOne>
void walk_table(Table kind, int count, ListOne list_one)
{
    if (count == 0) return;
    enter_level(kind, 0, static_cast<std::uint32_t>(count));
    while (nested[posn] < static_cast<std::uint32_t>(count)) {
        list_one();
        ++nested[posn];
    }
    leave_level();
}

}  // namespace klasdump
