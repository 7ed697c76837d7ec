// Driver: command line, streams, magic number, header lines, the walks, and the end of the run,
// which closes what the run opened.
#include "driver.h"

#include <array>
#include <cassert>
#include <cstdio>

#include "body.h"
#include "fields.h"
#include "input.h"
#include "listing.h"
#include "platform.h"
#include "pool.h"
#include "records.h"
#include "report.h"

namespace klasdump {

namespace {

// The offset of the first byte of a magic number that is not cafebabe's, where the structure is
// recorded.
[[maybe_unused]] std::uint64_t first_wrong(std::int32_t magic)
{
    const auto v = static_cast<std::uint32_t>(magic);
    std::uint64_t at = 0;
    while (at < 3 && (v >> (24 - 8 * at) & 255) == (0xcafebabeU >> (24 - 8 * at) & 255)) ++at;
    return at;
}

// A stream buffer of our own, so that no I/O allocates after start-up.
std::array<char, 256> report_buffer;  // stdout's, when it carries only the report

// Flushes the listing and closes it where nothing follows it; false when any of that failed, or
// when a chunk of it could not be written (location 25).
bool complete_listing(int location, int message)
{
    bool written = location != 25 && out_flush() && std::fflush(lst) == 0;
    if (lst != stdout) {
        release_reserve(lst);
        written = std::fclose(lst) == 0 && written;
        lst = nullptr;
    } else {
        // After a success nothing follows a listing on stdout, so its close is checked here.
        if (message == 0) written = std::fclose(stdout) == 0 && written;
        if (!written) report_to = report_spare;  // a stdout that failed can't carry the report
    }
    return written;
}

// The final report; false when its stream took it incompletely.
bool print_report(int location, int message)
{
    print_string("\n");
    if (message != 0) {
        print_string("error ");
        print_dec(location);
        print_string(" : ");
    }
    print_string(meld[static_cast<std::size_t>(message)]);
    print_string("\n");
    return report_to == nullptr || (std::fflush(report_to) == 0 && std::ferror(report_to) == 0);
}

// Standard output or standard error opened on the class file (">>", "1<>" or "2>&1" in a shell)
// can't carry the report, which would land in the class file: the report goes to stdout where it
// can, else to stderr where it can, else nowhere (the exit status tells).
void choose_report(Sameness stdout_is_input, Sameness stderr_is_input)
{
    report_spare = stderr_is_input == Sameness::other ? stderr : nullptr;
    if (stdout_is_input != Sameness::other) report_to = report_spare;
}

}  // namespace

void ende(int location, int message)
{
    assert(location >= 1 && location <= static_cast<int>(locations.size()) &&
           locations[static_cast<std::size_t>(location - 1)].message == message);
    if constexpr (recording) record_end(location, message, posf, posn);
    // A listing that did not reach its file completely, up to its close, is no success.
    const bool on_stdout = lst == stdout;
    if (lst != nullptr && !complete_listing(location, message)) {
        location = 25;
        message = 17;
    }
    // A report that can't be written is a failed write, told on stderr where it can be.
    if ((message != 0 || !on_stdout) && !print_report(location, message) &&
        report_to != report_spare) {
        location = 25;
        message = 17;
        report_to = report_spare;
        print_report(location, message);
    }
    if (cla != nullptr) std::fclose(cla);
    cla = nullptr;
    lst = nullptr;
    leave(location, message == 0 ? 0 : 1);
}

void run(int argc, char** argv)
{
    const native_char* const* const args = command_line(argc, argv);
    report_to = stdout;
    if constexpr (recording) record_start();
    if (argc == 2) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);  // the listing: lst_buffer is its buffer
    } else {
        std::setvbuf(stdout, report_buffer.data(), _IOFBF, report_buffer.size());
    }
    if (argc != 2 && argc != 3) ende(1, 13);
    if (lst_buffer.data() == nullptr || cla_block.data() == nullptr) ende(26, 18);
    cla = open_input(args[1]);
    if (cla == nullptr) {
        // A class file that can't be opened may still be a stream's (a write-only file, no
        // descriptor left): it is looked up by name.
        choose_report(same_named(args[1], stdout), same_named(args[1], stderr));
        ende(2, 1);
    }
    cla_next = cla_end = cla_block.data();  // the input is read in blocks, not by the stream
    const Sameness stdout_is_input = same_file(cla, stdout);
    choose_report(stdout_is_input, same_file(cla, stderr));
    if (argc == 3) {
        const Listing listing = open_listing(args[2], cla);
        if (listing.sameness == Sameness::same) ende(24, 16);
        if (listing.file == nullptr) ende(3, 2);
        lst = listing.file;
        std::setvbuf(lst, nullptr, _IONBF, 0);  // lst_buffer is its buffer
    } else {
        if (stdout_is_input == Sameness::same) ende(24, 16);
        if (stdout_is_input == Sameness::unknown) ende(3, 2);
        lst = stdout;
    }

    const std::int32_t magic = get4();
    if (static_cast<std::uint32_t>(magic) != 0xcafebabe) {
        if constexpr (recording) judge(first_wrong(magic));
        ende(4, 4);
    }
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
