// Listing writer: the flush, the decimal writers and the line prefix.
#include "listing.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "report.h"

namespace klasdump {

Storage<char, lst_chunk + lst_slack> lst_buffer;

bool out_flush()
{
    const std::size_t used = lst_used;
    lst_used = 0;
    line_start -= static_cast<std::ptrdiff_t>(used);
    if constexpr (recording) lst_written += used;
    return write_all(lst, lst_buffer.data(), used);
}

namespace {

std::uint64_t chunks_written = 0;  // whole chunks of the listing written out so far

}  // namespace

void make_room()
{
    // A room check fails only past the chunk, as no field takes more than the slack.
    assert(lst_used >= lst_chunk);
    // A listing of more than one chunk has its blocks reserved ahead, from its first chunk on.
    ++chunks_written;
    reserve_ahead(lst, chunks_written * lst_chunk);
    if (!write_all(lst, lst_buffer.data(), lst_chunk)) {
        lst_used = 0;  // not to be written again at the end
        ende(25, 17);
    }
    const std::size_t overhang = lst_used - lst_chunk;
    std::memcpy(lst_buffer.data(), lst_buffer.data() + lst_chunk, overhang);
    lst_used = overhang;
    line_start -= static_cast<std::ptrdiff_t>(lst_chunk);
    if constexpr (recording) lst_written += lst_chunk;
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
// the first byte, in column 7), blanks to column 24, then the enclosing counters: the outer ones
// as kept, copied whole, and the innermost. One room check covers the whole prefix.
void out_prefix(std::span<const std::uint8_t> bytes, std::uint64_t offset,
                std::span<const std::uint32_t> counters)
{
    // Room for the longest prefix: the most bytes eight to a line, the padding fill, every counter.
    constexpr std::size_t rows = max_bytes / line_bytes + 1;
    constexpr std::size_t longest =
        rows * (newline.size() + 7 + 16) + blanks.size() + outer_counters.size() + counter_width;
    static_assert(longest <= lst_slack, "one room check covers the prefix");
    assert(bytes.size() <= max_bytes && counters.size() <= max_levels);
    assert(counters.empty() || outer_counters_hold(counters));
    char* p = room(longest);
    p = put_newline(p);
    const char* line = p;  // where the padding is measured from
    p = put_hex2(p, static_cast<std::uint32_t>(offset));
    p = put_text(p, " : ");
    for (std::size_t i = 0; i < bytes.size(); i += line_bytes) {
        if (i != 0) {
            p = put_newline(p);
            line = p;
            p = put_text(p, "       ");
        }
        // A whole line by a loop of fixed length, which the compiler unrolls.
        const std::size_t n = std::min(line_bytes, bytes.size() - i);
        if (n == line_bytes) {
            for (std::size_t j = 0; j < line_bytes; ++j) p = put_hex1(p, bytes[i + j]);
        } else {
            for (std::size_t j = 0; j < n; ++j) p = put_hex1(p, bytes[i + j]);
        }
    }
    p = put_blanks(p, static_cast<int>(counters_column) - static_cast<int>(p - line));
    if (!counters.empty()) {
        std::memcpy(p, outer_counters.data(), outer_counters.size());
        p = put_counter(p + counter_width * (counters.size() - 1), counters.back());
    }
    commit(p);
}

bool outer_counters_hold(std::span<const std::uint32_t> counters)
{
    for (std::size_t i = 0; i + 1 < counters.size(); ++i) {
        std::array<char, 8> text{};
        put_counter(text.data(), counters[i]);
        if (std::memcmp(text.data(), outer_counters.data() + counter_width * i, counter_width) != 0)
            return false;
    }
    return true;
}

}  // namespace klasdump
