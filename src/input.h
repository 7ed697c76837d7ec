// Input capture: every byte of the class file enters through get1, which keeps it for the next line
// prefix.
#pragma once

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

// Next byte, 0..255. Ends the run at end of input and at the 1024th byte of one item.
inline int get1()
{
    const int c = read_byte(cla);
    if (c == EOF) ende(15, 3);
    buf[posb++] = static_cast<std::uint8_t>(c);
    if (posb == 1024) ende(16, 5);
    ++posf;
    return c;
}

// Big-endian u2, 0..65535.
inline int get2()
{
    const int high = get1();
    return high * 256 + get1();
}

// Big-endian u4 as a signed 32-bit value (two's complement).
inline std::int32_t get4()
{
    const auto high = static_cast<std::uint32_t>(get2());
    return static_cast<std::int32_t>(high << 16 | static_cast<std::uint32_t>(get2()));
}

}  // namespace klasdump
