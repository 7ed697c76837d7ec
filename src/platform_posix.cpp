// Platform, POSIX: files opened by their command-line names, and whether two open files are one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform.h"

namespace klasdump {

namespace {

// A pipe, a socket or a character device holds no file that a listing could overwrite.
bool holds_file(const struct stat& s)
{
    return !S_ISFIFO(s.st_mode) && !S_ISSOCK(s.st_mode) && !S_ISCHR(s.st_mode);
}

// One file is one device and inode number, under whatever name, link or descriptor it was opened.
Sameness same_descriptor(int input, int output)
{
    struct stat a {};
    struct stat b {};
    if (fstat(input, &a) != 0) return Sameness::unknown;
    if (!holds_file(a)) return Sameness::other;
    if (fstat(output, &b) != 0) return Sameness::unknown;
    if (!holds_file(b)) return Sameness::other;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? Sameness::same : Sameness::other;
}

}  // namespace

const char* const* command_line(int& /*argc*/, char** argv)
{
    return argv;
}

std::FILE* open_input(const char* name)
{
    return std::fopen(name, "rb");
}

Sameness same_file(std::FILE* input, std::FILE* output)
{
    return same_descriptor(fileno(input), fileno(output));
}

// As fopen's "w", but O_TRUNC waits until the opened file is known to be another than the input.
Listing open_listing(const char* name, std::FILE* input)
{
    const int fd = open(name, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return {nullptr, Sameness::other};
    const Sameness sameness = same_descriptor(fileno(input), fd);
    struct stat s {};
    std::FILE* file = nullptr;
    if (sameness == Sameness::other && fstat(fd, &s) == 0 &&
        (!S_ISREG(s.st_mode) || ftruncate(fd, 0) == 0)) {
        file = fdopen(fd, "w");
    }
    if (file == nullptr) close(fd);
    return {file, sameness};
}

}  // namespace klasdump
