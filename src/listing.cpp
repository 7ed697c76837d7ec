// Listing writer: the line prefix, decimal and flag writers, field lines and the nesting levels.
#include "listing.h"

#include <algorithm>

#include "driver.h"
#include "input.h"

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

// Each level's counter text as last shown: an outer counter that did not change is copied again,
// not formatted again. Only the low 16 bits are shown, so they are what is compared.
struct Shown {
    std::uint32_t value;
    std::array<char, 8> text;  // "[xxxx] " and one spare, so it is copied whole
};
std::array<Shown, 10> shown = [] {
    std::array<Shown, 10> s{};
    for (Shown& level : s) level = {0, {'[', '0', '0', '0', '0', ']', ' ', ' '}};
    return s;
}();

}  // namespace

bool out_flush()
{
    const std::size_t used = lst_used;
    lst_used = 0;
    line_start -= static_cast<std::ptrdiff_t>(used);
    return std::fwrite(lst_buffer.data(), 1, used, lst) == used && std::ferror(lst) == 0;
}

void make_room()
{
    if (!out_flush()) ende(25, 17);
}

void out_chars(const std::uint8_t* text, int length)
{
    const std::uint8_t* const end = text + length;
    while (text < end) {
        const void* const lf = std::memchr(text, '\n', static_cast<std::size_t>(end - text));
        const std::uint8_t* const stop = lf != nullptr ? static_cast<const std::uint8_t*>(lf) : end;
        const auto n = static_cast<std::size_t>(stop - text);
        char* const p = room(n);
        std::memcpy(p, text, n);
        commit(p + n);
        if (stop == end) return;
        out_byte('\n');
        text = stop + 1;
    }
}

void out_dec4(std::int32_t v)
{
    char* p = room(11);  // "-2147483648"
    write_dec(v, [&p](int c) { *p++ = static_cast<char>(c); });
    commit(p);
}

void out_dec2(std::uint32_t v)
{
    out_dec4(static_cast<std::int32_t>(v & 65535));
}

// Offset of the item's first byte, its bytes eight to a line (a continuation line starts under
// the first byte, in column 7), blanks to column 24, then the enclosing counters. One room check
// covers the whole prefix.
void out_code()
{
    const auto bytes = static_cast<std::size_t>(posb);
    // Room for the longest prefix: 1023 bytes eight to a line, the padding fill, nine counters.
    constexpr std::size_t lines = (buf.size() - 2) / 8 + 1;
    constexpr std::size_t longest =
        lines * (newline.size() + 7 + 16) + blanks.size() + 8 * (nested.size() - 1);
    if constexpr (recording) record_item(posf - static_cast<std::uint64_t>(posb), posb);
    char* p = room(longest);
    p = put_newline(p);
    const char* line = p;  // where the padding is measured from, kept apart from line_start
    p = put_hex2(p, static_cast<std::uint32_t>(posf - static_cast<std::uint64_t>(posb)));
    p = put_text(p, " : ");
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i != 0 && i % 8 == 0) {
            p = put_newline(p);
            line = p;
            p = put_text(p, "       ");
        }
        p = put_hex1(p, buf[i]);
    }
    p = put_blanks(p, 24 - static_cast<int>(p - line));
    for (int i = 1; i < posn; ++i) {
        Shown& level = shown[static_cast<std::size_t>(i)];
        const std::uint32_t v = nested[static_cast<std::size_t>(i)] & 0xffff;
        if (v != level.value) {
            level.value = v;
            put_counter(level.text.data(), v);
        }
        std::memcpy(p, level.text.data(), level.text.size());
        p += 7;
    }
    // The innermost counter moves with every element, so it is formatted each time.
    if (posn > 0) p = put_counter(p, nested[static_cast<std::size_t>(posn)]);
    commit(p);
    posb = 0;
}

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

int line_count(std::string_view label)
{
    const int v = line_u2(label);
    out_string(" (");
    out_dec2(static_cast<std::uint32_t>(v));
    out_byte(')');
    return v;
}

int line_flags(std::string_view label)
{
    const int v = get2();
    out_code();
    out_string(label);
    out_flags(static_cast<std::uint32_t>(v));
    return v;
}

void enter_level(Table kind, std::uint32_t first)
{
    if (posn == static_cast<int>(nested.size()) - 1) ende(23, 15);
    ++posn;
    nested[posn] = first;
    if constexpr (recording) record_enter(kind, posn);
}

void leave_level()
{
    if constexpr (recording) record_leave();
    --posn;
    out_byte('\n');
}

}  // namespace klasdump
