// Fuzz target: runs the whole lister on each input and checks its one report and exit status.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "driver.h"
#include "harness.h"
#include "report.h"

namespace {

std::string in_path;   // where each input is written
std::string out_path;  // the listing file
int report_fd = -1;    // standard output, redirected here

[[noreturn]] void fail(const char* what, const std::string& report)
{
    std::fprintf(stderr, "klasdump fuzz: %s; report was [%s]\n", what, report.c_str());
    std::abort();
}

// The report must be "\nno errors\n" with status 0 or "\nerror N : TEXT\n" with status 1,
// N a location and TEXT the message that location passes.
void check(const std::string& report, int status)
{
    if (report == "\nno errors\n") {
        if (status != 0) fail("success with a nonzero status", report);
        return;
    }
    if (status != 1) fail("an error with a status other than 1", report);
    for (const klasdump::Location& l : klasdump::locations) {
        std::string expected = "\nerror " + std::to_string(l.location) + " : ";
        expected += klasdump::meld[static_cast<std::size_t>(l.message)];
        expected += "\n";
        if (report == expected) return;
    }
    fail("not one known report", report);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string dir = (std::filesystem::temp_directory_path() / "klasdump-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr) std::abort();
    in_path = std::string(dir) + "/in.class";
    out_path = std::string(dir) + "/out.lst";
    const std::string report_path = std::string(dir) + "/stdout";
    report_fd = open(report_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (report_fd < 0 || dup2(report_fd, STDOUT_FILENO) < 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* in = std::fopen(in_path.c_str(), "wb");
    if (in == nullptr || std::fwrite(data, 1, size, in) != size || std::fclose(in) != 0)
        std::abort();
    std::fflush(stdout);
    if (ftruncate(report_fd, 0) != 0) std::abort();

    klasdump::harness::clear();
    char program[] = "klasdump";
    std::string in_arg = in_path;
    std::string out_arg = out_path;
    char* argv[] = {program, in_arg.data(), out_arg.data(), nullptr};
    int status = -1;
    try {
        klasdump::run(3, argv);
    } catch (const klasdump::harness::Stop& stop) {
        status = stop.status;
    }
    std::fflush(stdout);

    std::string report;
    char chunk[256];
    for (off_t at = 0;;) {
        const ssize_t n = pread(report_fd, chunk, sizeof chunk, at);
        if (n <= 0) break;
        report.append(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    check(report, status);
    return 0;
}
