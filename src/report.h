// Report and termination: the message table, every location that ends a run, the final report
// and ende, the one way every run ends.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform.h"

namespace klasdump {

// Message texts by message number; 0 is the success text.
inline constexpr std::array<std::string_view, 19> meld{{
    "no errors",
    "can't open input file",
    "can't open output file",
    "unexpected end of input file",
    "no magic word",
    "buffer overrun",
    "invalid Constant Typ",
    "invalid length for Attribute",
    "unexpected end of Code",
    "invalid typ for Newarray",
    "invalid wide prefix",
    "you should never read this error message",
    "utf8 error",
    "usage: klasdump infile outfile",
    "unicode with odd byte count",
    "nesting too deep",
    "output file is the input file",
    "can't write output file",
    "not enough memory",
}};

struct Location {
    int location;
    int message;
};

// Every place that ends a run, with the message it always passes.
inline constexpr std::array<Location, 26> locations{{
    {1, 13},   // argument count neither 2 nor 3
    {2, 1},    // input can't be opened
    {3, 2},    // output can't be opened
    {4, 4},    // magic number is not cafebabe
    {5, 6},    // constant-pool tag outside 1..12
    {6, 0},    // normal end after the class body
    {7, 14},   // Unicode string with an odd byte count
    {8, 12},   // Utf8: zero byte where a character starts
    {9, 12},   // Utf8: character starts with 0x80..0xbf
    {10, 12},  // Utf8: bad second byte of a two-byte form
    {11, 12},  // Utf8: bad second byte of a three-byte form
    {12, 12},  // Utf8: bad third byte of a three-byte form
    {13, 12},  // Utf8: character starts with 0xf0..0xff
    {14, 12},  // Utf8: form cut off by the end of the string
    {15, 3},   // end of input inside get1
    {16, 5},   // 1024th byte of one item
    {17, 7},   // SourceFile length not 2
    {18, 7},   // ConstantValue length not 2
    {19, 9},   // newarray type outside 4..11
    {20, 10},  // wide prefix before an opcode it can't widen
    {21, 11},  // operand kind outside 0..11
    {22, 8},   // code does not end exactly at its length
    {23, 15},  // a tenth nesting level
    {24, 16},  // output names the input file
    {25, 17},  // the listing could not be written
    {26, 18},  // the run's buffers could not be allocated
}};

consteval bool locations_hold()
{
    std::array<bool, meld.size()> used{};
    for (std::size_t i = 0; i < locations.size(); ++i) {
        const Location& l = locations[i];
        if (l.location != static_cast<int>(i) + 1) return false;
        if (l.message < 0 || l.message >= static_cast<int>(meld.size())) return false;
        used[static_cast<std::size_t>(l.message)] = true;
    }
    return std::all_of(used.begin(), used.end(), [](bool u) { return u; });
}
static_assert(locations_hold(), "locations numbered 1.., each message passed by some location");

// One of the run's large buffers, allocated before main rather than zero-filled storage of the
// program: a data limit (ulimit -d) too small for it ends the run with a report, where the system
// would not start a program of that much storage at all. data() is null where the allocation
// failed, which the run checks before anything else.
template <class T, std::size_t N>
class Storage {
public:
    Storage() : start_(static_cast<T*>(std::malloc(N * sizeof(T)))) {}
    [[nodiscard]] T* data() const { return start_; }
    [[nodiscard]] constexpr std::size_t size() const { return N; }

private:
    T* start_;
};

inline std::FILE* report_to = stdout;     // the report's stream, or null where none can carry it
inline std::FILE* report_spare = stderr;  // where the report goes when stdout fails: stderr, or
                                          // null where stderr is the class file

// Writes the final report, closes the streams and leaves with status 0 after message 0, else 1.
// A listing that can't be completed, up to its close, or a report that can't be written turns the
// end into location 25.
[[noreturn]] void ende(int location, int message);

// Every character of the report passes here on its way to write; a newline as the listing's.
template <class Write>
void put(int c, Write write)
{
    if (c != '\n') {
        write(c);
        return;
    }
    for (const char n : newline) write(n);
}

// Decimal digits of v through put_char: "-" for a negative value, no leading zeros.
template <class PutChar>
void write_dec(std::int32_t v, PutChar put_char)
{
    auto m = static_cast<std::uint32_t>(v);
    if (v < 0) {
        put_char('-');
        m = 0u - m;
    }
    std::uint32_t power = 1;
    for (std::uint32_t rest = m; rest / 10 != 0; rest /= 10) power *= 10;
    for (; power != 0; power /= 10) {
        put_char('0' + static_cast<int>(m / power));
        m %= power;
    }
}

void print_string(std::string_view text);  // to report_to, never to the listing
void print_dec(std::int32_t value);

// Ends the process with status; the location that ended the run is for a test harness, which
// lives without main and ends a run its own way.
[[noreturn]] void leave(int location, int status);

}  // namespace klasdump
