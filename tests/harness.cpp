// In-process harness: leave throws Stop, and the lister's globals can be reset between runs.
#include "harness.h"

#include <cstdio>

#include "fields.h"
#include "input.h"
#include "listing.h"
#include "report.h"
#include "text.h"

namespace klasdump {

// Puts ende's exit back in the test's hands as an exception and gives each case fresh global
// state. A test calls reset, then feed if it needs input, runs library code, and reads the result
// through listing.
void leave(int location, int status)
{
    throw harness::Stop{location, status};
}

}  // namespace klasdump

namespace klasdump::harness {

void clear()
{
    if (cla != nullptr) std::fclose(cla);
    // stdout belongs to the whole test process, so it must stay open for later cases.
    if (lst != nullptr && lst != stdout) std::fclose(lst);
    cla = nullptr;
    lst = nullptr;
    buf.fill(0);
    posb = 0;
    posf = 0;
    // Equal pointers mean that no input is buffered.
    cla_next = cla_end = cla_block.data();
    lst_used = 0;
    line_start = 0;
    nested.fill(0);
    posn = 0;
    registry.fill(0);
}

void reset()
{
    clear();
    lst = std::tmpfile();
}

std::string listing()
{
    // Text still in the lister's own buffer has to reach lst before the stream is read back.
    out_flush();
    std::fflush(lst);
    std::rewind(lst);
    std::string text;
    for (int c = std::getc(lst); c != EOF; c = std::getc(lst)) text += static_cast<char>(c);
    return text;
}

std::string as_written(std::string text)
{
    std::string out;
    for (const char c : text) put(c, [&out](int ch) { out += static_cast<char>(ch); });
    return out;
}

void feed(const std::string& bytes)
{
    if (cla != nullptr) std::fclose(cla);
    cla = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), cla);
    std::rewind(cla);
    cla_next = cla_end = cla_block.data();
}

}  // namespace klasdump::harness
