// Field lines and the table walk: the prefix of the captured bytes, flag words, field lines and
// the nesting levels.
#include "fields.h"

#include <span>

#include "report.h"

namespace klasdump {

namespace {

struct Flag {
    std::uint32_t bit;
    std::string_view word;
};

// Tested from the lowest bit up; bits from 0x0800 on have no word.
constexpr std::array<Flag, 11> flag_words{{
    {0x0001, "PUBLIC "},
    {0x0002, "PRIVAT  "},
    {0x0004, "PROTECTED "},
    {0x0008, "STATIC "},
    {0x0010, "FINAL "},
    {0x0020, "SYNCHRONIZED "},
    {0x0040, "VOLITALE "},
    {0x0080, "TRANSIENT "},
    {0x0100, "NATIVE "},
    {0x0200, "INTERFACE "},
    {0x0400, "ABSTRACT "},
}};

}  // namespace

// Turns the bytes get1 and take have captured into a line prefix, so a caller reads its field
// first and calls this before writing any label.
void out_code()
{
    const auto bytes = std::span<const std::uint8_t>(buf.data(), static_cast<std::size_t>(posb));
    // posf has already moved past the captured bytes: with posf 10 and 2 bytes in buf, the item
    // began at offset 8.
    const std::uint64_t offset = posf - bytes.size();
    // Levels count from 1, so slot 0 is skipped and the span is empty outside any table.
    const auto counters =
        std::span<const std::uint32_t>(nested.data() + 1, static_cast<std::size_t>(posn));
    if constexpr (recording)
        record_item(offset, posb, posn, nested[static_cast<std::size_t>(posn)]);
    // The short form needs at least one counter and at most 8 bytes; everything else takes the
    // general one.
    if (posb <= 8 && posn != 0) {
        out_short_prefix(bytes, offset, counters);
    } else {
        out_prefix(bytes, offset, counters);
    }
    posb = 0;
}

// Each word carries its own trailing blank, so 0x0011 gives "PUBLIC FINAL " and a word of 0 writes
// nothing.
void out_flags(std::uint32_t flags)
{
    for (const Flag& f : flag_words) {
        if ((flags & f.bit) != 0) out_string(f.word);
    }
}

int line_u2(std::string_view label)
{
    const int v = get2();
    out_code();
    out_string(label);
    out_hex2(static_cast<std::uint32_t>(v));
    return v;
}

std::int32_t line_u4(std::string_view label)
{
    const std::int32_t v = get4();
    out_code();
    out_string(label);
    out_hex4(static_cast<std::uint32_t>(v));
    return v;
}

int line_index(std::string_view label, Wants kinds)
{
    const int v = get2();
    out_code();
    out_string(label);
    // Recorded before the digits are written, while column_of still gives the column where they
    // start.
    if constexpr (recording) record_reference(static_cast<std::uint32_t>(v), kinds, column_of(), 4);
    out_hex2(static_cast<std::uint32_t>(v));
    return v;
}

int line_pc(std::string_view label)
{
    const int v = get2();
    out_code();
    out_string(label);
    if constexpr (recording) record_target(static_cast<std::uint32_t>(v), column_of(), 4);
    out_hex2(static_cast<std::uint32_t>(v));
    return v;
}

// The entry's kinds matter for an index alone; a pc or a plain number ignores them.
int line_field(const EntryField& field)
{
    switch (field.value) {
    case Value::index:
        return line_index(field.label, field.kinds);
    case Value::pc:
        return line_pc(field.label);
    case Value::number:
        break;
    }
    return line_u2(field.label);
}

int line_count(std::string_view label)
{
    const int v = line_u2(label);
    out_string(" (");
    out_dec2(static_cast<std::uint32_t>(v));
    out_byte(')');
    return v;
}

// No hex value follows the label, so bits without a word show only among the prefix's bytes.
int line_flags(std::string_view label)
{
    const int v = get2();
    out_code();
    out_string(label);
    out_flags(static_cast<std::uint32_t>(v));
    return v;
}

void enter_level(Table kind, std::uint32_t first, std::uint32_t declared)
{
    // Tested before the increment, because nested has max_levels + 1 slots and a deeper level
    // would write past its end.
    if (posn == static_cast<int>(max_levels)) ende(23, 15);
    // Hands over the enclosing level's counter as it stands on entry; at depth 0 there is none.
    if (posn != 0) keep_counter(posn, nested[static_cast<std::size_t>(posn)]);
    ++posn;
    nested[static_cast<std::size_t>(posn)] = first;
    if constexpr (recording) record_enter(kind, posn, declared);
}

void leave_level()
{
    // Must precede the decrement, so that the record names the level being closed.
    if constexpr (recording) record_leave(posn);
    --posn;
    out_byte('\n');
}

}  // namespace klasdump
