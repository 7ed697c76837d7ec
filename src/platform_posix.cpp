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
// output: the output's status, or null where it could not be read.
Sameness same_descriptor(int input, const struct stat* output)
{
    struct stat a {};
    if (fstat(input, &a) != 0) return Sameness::unknown;
    if (!holds_file(a)) return Sameness::other;
    if (output == nullptr) return Sameness::unknown;
    if (!holds_file(*output)) return Sameness::other;
    return a.st_dev == output->st_dev && a.st_ino == output->st_ino ? Sameness::same
                                                                    : Sameness::other;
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
    struct stat b {};
    return same_descriptor(fileno(input), fstat(fileno(output), &b) == 0 ? &b : nullptr);
}

// As fopen's "w", but O_TRUNC waits until the opened file is known to be another than the input.
Listing open_listing(const char* name, std::FILE* input)
{
    const int fd = open(name, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return {nullptr, Sameness::other};
    struct stat b {};
    const bool known = fstat(fd, &b) == 0;
    const Sameness sameness = same_descriptor(fileno(input), known ? &b : nullptr);
    std::FILE* file = nullptr;
    if (sameness == Sameness::other && known && (!S_ISREG(b.st_mode) || ftruncate(fd, 0) == 0)) {
        file = fdopen(fd, "w");
    }
    if (file == nullptr) close(fd);
    return {file, sameness};
}

}  // namespace klasdump
