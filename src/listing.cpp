// Listing writer: the flush, the decimal writers and the line prefix.
#include "listing.h"

#include <algorithm>
#include <cassert>

#include "input.h"
#include "report.h"

namespace klasdump {

namespace {

// Each level's counter text as last shown: an outer counter that did not change is copied again,
// not formatted again. Only the low 16 bits are shown, so they are what is compared.
struct Shown {
    std::uint32_t value;
    std::array<char, 8> text;  // "[xxxx] " and one spare, so it is copied whole
};
std::array<Shown, max_levels> shown = [] {
    std::array<Shown, max_levels> s{};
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
void out_prefix(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                std::span<const std::uint32_t> counters)
{
    // Room for the longest prefix: the most bytes eight to a line, the padding fill, every counter.
    constexpr std::size_t lines = max_bytes / 8 + 1;
    constexpr std::size_t longest =
        lines * (newline.size() + 7 + 16) + blanks.size() + 8 * max_levels;
    assert(bytes.size() <= max_bytes && counters.size() <= max_levels);
    char* p = room(longest);
    p = put_newline(p);
    const char* line = p;  // where the padding is measured from
    p = put_hex2(p, static_cast<std::uint32_t>(offset));
    p = put_text(p, " : ");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0 && i % 8 == 0) {
            p = put_newline(p);
            line = p;
            p = put_text(p, "       ");
        }
        p = put_hex1(p, bytes[i]);
    }
    p = put_blanks(p, 24 - static_cast<int>(p - line));
    if (counters.empty()) {
        commit(p);
        return;
    }
    for (std::size_t i = 0; i + 1 < counters.size(); ++i) {
        Shown& level = shown[i];
        const std::uint32_t v = counters[i] & 0xffff;
        if (v != level.value) {
            level.value = v;
            put_counter(level.text.data(), v);
        }
        std::memcpy(p, level.text.data(), level.text.size());
        p += 7;
    }
    // The innermost counter moves with every element, so it is formatted each time.
    commit(put_counter(p, counters.back()));
}

}  // namespace klasdump
