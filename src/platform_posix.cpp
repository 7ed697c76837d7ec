// Platform, POSIX: files opened by their command-line names, and whether two names are one file.
#include <sys/stat.h>

#include <cerrno>

#include "platform.h"

namespace klasdump {

const char* const* command_line(int& /*argc*/, char** argv)
{
    return argv;
}

std::FILE* open_input(const char* name)
{
    return std::fopen(name, "rb");
}

std::FILE* open_listing(const char* name)
{
    return std::fopen(name, "w");
}

// One file is one device and inode number, under whatever spelling or link it was named. A pipe,
// a socket or a character device holds no file that the output could truncate.
Sameness same_file(std::FILE* input, const char* output)
{
    struct stat a {};
    struct stat b {};
    if (fstat(fileno(input), &a) != 0) return Sameness::unknown;
    if (S_ISFIFO(a.st_mode) || S_ISSOCK(a.st_mode) || S_ISCHR(a.st_mode)) return Sameness::other;
    if (stat(output, &b) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? Sameness::other : Sameness::unknown;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? Sameness::same : Sameness::other;
}

}  // namespace klasdump
