// Listing writer: characters, numbers, flag words, the line prefix and the table walk.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "driver.h"
#include "platform.h"

namespace klasdump {

inline std::FILE* lst = nullptr;                // the listing: a named file or stdout itself
inline std::array<std::uint32_t, 10> nested{};  // counter of each nesting level 1..9
inline int posn = 0;                            // active nesting levels

// The listing stream's buffer. The stream itself is unbuffered, so its characters wait here,
// where the compiler can keep the fill count in a register from one character to the next.
inline std::array<char, 1 << 16> lst_buffer;  // listing characters not yet written to lst
inline std::size_t lst_used = 0;              // how many
inline std::ptrdiff_t line_start = 0;         // index in lst_buffer where the current line starts

// The listing column: characters written since the last newline. Derived from the buffer, so
// that writing a character costs no store besides the character itself.
inline int posx()
{
    return static_cast<int>(static_cast<std::ptrdiff_t>(lst_used) - line_start);
}

inline constexpr std::string_view hex = "0123456789abcdef";

// Hands the buffered listing to lst; false when the stream reports a write error.
bool out_flush();

// Every character of the listing and of the report passes here on its way to write.
template <class Write>
void put(int c, Write write)
{
    if constexpr (write_own_cr) {
        if (c == '\n') write('\r');
    }
    write(c);
}

inline void out_byte(int c)
{
    c &= 255;
    put(c, [](int ch) {
        // A listing that can't be written ends the run at once, not after the whole file.
        if (lst_used == lst_buffer.size() && !out_flush()) ende(25, 17);
        lst_buffer[lst_used++] = static_cast<char>(ch);
    });
    if (c == '\n') line_start = static_cast<std::ptrdiff_t>(lst_used);
}

inline void out_string(std::string_view s)
{
    for (const char c : s) out_byte(c);
}

inline void out_hex1(std::uint32_t v)
{
    out_byte(hex[v >> 4 & 15]);
    out_byte(hex[v & 15]);
}

inline void out_hex2(std::uint32_t v)
{
    out_hex1(v >> 8);
    out_hex1(v);
}

inline void out_hex4(std::uint32_t v)
{
    out_hex2(v >> 16);
    out_hex2(v);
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

void out_dec4(std::int32_t v);
void out_dec2(std::uint32_t v);  // low 16 bits, unsigned
void out_dec1(std::uint32_t v);  // low 8 bits, unsigned
void out_pos(int column);
void out_code();
void out_flags(std::uint32_t flags);

// Lines of one 16- or 32-bit field: read it, prefix, label, hex value. They return the value.
int line_u2(std::string_view label);
std::int32_t line_u4(std::string_view label);
int line_count(std::string_view label);  // u2 line closed by " (decimal)"
int line_flags(std::string_view label);  // u2 line valued by the flag words

// The table walk. A level past 9 ends the run with "nesting too deep".
void enter_level(std::uint32_t first);
void leave_level();

// A counted table: nothing at all for count 0; else one level, list_one per element, and the
// closing newline. The counter is read afresh after each element, which may walk tables itself.
template <class ListOne>
void walk_table(int count, ListOne list_one)
{
    if (count == 0) return;
    enter_level(0);
    while (nested[posn] < static_cast<std::uint32_t>(count)) {
        list_one();
        ++nested[posn];
    }
    leave_level();
}

}  // namespace klasdump
