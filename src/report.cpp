// Report: the characters of the final report, to the report's stream.
#include "report.h"

namespace klasdump {

namespace {

void print_char(int c)
{
    if (report_to != nullptr) put(c, [](int ch) { write_char(ch, report_to); });
}

}  // namespace

void print_string(std::string_view text)
{
    for (const char c : text) print_char(static_cast<unsigned char>(c));
}

void print_dec(std::int32_t value)
{
    write_dec(value, print_char);
}

}  // namespace klasdump
