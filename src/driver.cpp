// Driver and termination: command line, streams, magic number, header lines and ende.
#include "driver.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "body.h"
#include "input.h"
#include "listing.h"
#include "pool.h"

namespace klasdump {

namespace {

struct Location {
    int location;
    int message;
};

// Every place that ends a run, with the message it always passes.
constexpr std::array<Location, 25> locations{{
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
    for (const bool u : used) {
        if (!u) return false;
    }
    return true;
}
static_assert(locations_hold(), "locations numbered 1.., each message passed by some location");

// Stream buffers of our own, so no I/O allocates after start-up.
std::array<char, 1 << 16> cla_buffer;  // input stream buffer
std::array<char, 1 << 16> lst_buffer;  // listing stream buffer

bool same_file(const char* input, const char* output)
{
    std::error_code ec;
    return std::filesystem::equivalent(input, output, ec) && !ec;
}

}  // namespace

void print_string(std::string_view text)
{
    for (const char c : text) put(stdout, static_cast<unsigned char>(c));
}

void print_dec(std::int32_t value)
{
    write_dec(value, [](int c) { put(stdout, c); });
}

void ende(int location, int message)
{
    // A listing that did not reach its file completely is no success.
    if (lst != nullptr && (std::fflush(lst) != 0 || std::ferror(lst) != 0)) {
        location = 25;
        message = 17;
    }
    if (message != 0 || lst != stdout) {
        print_string("\n");
        if (message != 0) {
            print_string("error ");
            print_dec(location);
            print_string(" : ");
        }
        print_string(meld[static_cast<std::size_t>(message)]);
        print_string("\n");
    }
    if (cla != nullptr) std::fclose(cla);
    if (lst != nullptr && lst != stdout) std::fclose(lst);
    cla = nullptr;
    lst = nullptr;
    leave(message == 0 ? 0 : 1);
}

void run(int argc, char** argv)
{
    if (argc != 2 && argc != 3) ende(1, 13);
    cla = std::fopen(argv[1], "rb");
    if (cla == nullptr) ende(2, 1);
    std::setvbuf(cla, cla_buffer.data(), _IOFBF, cla_buffer.size());
    if (argc == 3) {
        // Checked before the output is opened, which would truncate the class file.
        if (same_file(argv[1], argv[2])) ende(24, 16);
        lst = std::fopen(argv[2], "w");
        if (lst == nullptr) ende(3, 2);
    } else {
        lst = stdout;
    }
    std::setvbuf(lst, lst_buffer.data(), _IOFBF, lst_buffer.size());

    const std::int32_t magic = get4();
    if (static_cast<std::uint32_t>(magic) != 0xcafebabe) ende(4, 4);
    out_code();
    out_string("magic           : ");
    out_hex4(static_cast<std::uint32_t>(magic));
    line_count("minor_version   : ");
    line_count("major_version   : ");
    const int pool_count = line_count("const_pool_count: ");
    out_byte('\n');

    out_pool(pool_count);
    out_body();
    ende(6, 0);
}

}  // namespace klasdump
