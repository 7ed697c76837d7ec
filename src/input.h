// Input capture: every byte of the class file enters through get1, which keeps it for the next line
// prefix.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "platform.h"
#include "report.h"

namespace klasdump {

inline std::FILE* cla = nullptr;  // the class file, opened "rb"
// out_code empties buf by its count alone: the bytes stay until the next get1, so the pool
// converts a string in place after its prefix is written.
inline std::array<std::uint8_t, 1025> buf;  // bytes read since the last line prefix
inline int posb = 0;                        // how many bytes buf holds
inline std::uint64_t posf = 0;              // bytes read so far: offset of the next byte
inline std::uint64_t judged = 0;  // where the structure is recorded, the offset plus 1 of the byte
                                  // the next error judged; 0 while none is marked (the last read)

// Marks the byte at offset as the one the next error judges.
inline void judge(std::uint64_t offset)
{
    judged = offset + 1;
}

extern Storage<std::uint8_t, 1 << 16> cla_block;  // the class file's bytes, read a block ahead
inline const std::uint8_t* cla_next = nullptr;    // the next byte for get1 in cla_block
inline const std::uint8_t* cla_end = nullptr;     // the end of what cla_block holds

// Reads the next block of the class file with one read; ends the run at the end of the input.
void refill();

// Next byte, 0..255. Ends the run at end of input and at the 1024th byte of one item.
inline int get1()
{
    if (cla_next == cla_end) [[unlikely]]
        refill();
    const int c = *cla_next++;
    buf[posb++] = static_cast<std::uint8_t>(c);
    if (posb == 1024) [[unlikely]] {
        if constexpr (recording) judge(posf + 1 - 1024);  // the item's first byte
        ende(16, 5);
    }
    ++posf;
    return c;
}

// n bytes at once, where the block holds them and they can't reach the 1024th byte of the item:
// then no byte can end the run, and each is kept as get1 keeps it. False where get1 must read.
inline bool take(const std::uint8_t*& at, int n)
{
    if (cla_end - cla_next < n || posb + n >= 1024) return false;
    at = cla_next;
    std::copy(at, at + n, buf.begin() + posb);
    cla_next += n;
    posb += n;
    posf += static_cast<std::uint64_t>(n);
    return true;
}

// The next n bytes (0 to 4) as one big-endian word, the first byte highest and the bytes past
// the n zero or any, each kept as get1 keeps it. Read at once where the block holds four bytes and
// they can't reach the 1024th byte of the item; else by get1, which may end the run.
inline std::uint32_t get_word(int n)
{
    if (cla_end - cla_next >= 4 && posb + 4 < 1024) [[likely]] {
        const std::uint8_t* const b = cla_next;
        std::copy(b, b + 4, buf.begin() + posb);
        cla_next += n;
        posb += n;
        posf += static_cast<std::uint64_t>(n);
        return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
               b[3];
    }
    std::uint32_t w = 0;
    for (int i = 0; i < n; ++i) w |= static_cast<std::uint32_t>(get1()) << (24 - 8 * i);
    return w;
}

// Big-endian u2, 0..65535.
inline int get2()
{
    const std::uint8_t* b = nullptr;
    if (take(b, 2)) [[likely]]
        return b[0] * 256 + b[1];
    const int high = get1();
    return high * 256 + get1();
}

// Big-endian u4 as a signed 32-bit value (two's complement).
inline std::int32_t get4()
{
    const std::uint8_t* b = nullptr;
    if (take(b, 4)) [[likely]] {
        const std::uint32_t v =
            std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
        return static_cast<std::int32_t>(v);
    }
    const auto high = static_cast<std::uint32_t>(get2());
    return static_cast<std::int32_t>(high << 16 | static_cast<std::uint32_t>(get2()));
}

}  // namespace klasdump
