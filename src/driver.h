// Driver and termination: the run from the command line to ende, the one way every run ends.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// Message texts by message number; 0 is the success text.
inline constexpr std::array<std::string_view, 18> meld{{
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
}};

// Lists the class file named by argv[1] to argv[2] or to stdout, then ends the run.
[[noreturn]] void run(int argc, char** argv);

// Writes the final report, closes the streams and leaves with status 0 after message 0, else 1.
[[noreturn]] void ende(int location, int message);

void print_string(std::string_view text);  // to stdout, never to the listing
void print_dec(std::int32_t value);

// Ends the process. It lives beside main, so a test harness can end a run its own way.
[[noreturn]] void leave(int status);

}  // namespace klasdump
