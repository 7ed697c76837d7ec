// Report and termination: the final report, the completion of the listing, ende.
#include "report.h"

#include "fields.h"
#include "input.h"
#include "listing.h"
#include "records.h"

namespace klasdump {

namespace {

void print_char(int c)
{
    if (report_to != nullptr) put(c, [](int ch) { write_char(ch, report_to); });
}

// Flushes the listing and closes it where nothing follows it; false when any of that failed.
bool complete_listing(int message)
{
    bool written = out_flush() && std::fflush(lst) == 0;
    if (lst != stdout) {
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

}  // namespace

void print_string(std::string_view text)
{
    for (const char c : text) print_char(static_cast<unsigned char>(c));
}

void print_dec(std::int32_t value)
{
    write_dec(value, print_char);
}

void ende(int location, int message)
{
    if constexpr (recording) record_end(location, message, posf, posn);
    // A listing that did not reach its file completely, up to its close, is no success.
    const bool on_stdout = lst == stdout;
    if (lst != nullptr && !complete_listing(message)) {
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

}  // namespace klasdump
