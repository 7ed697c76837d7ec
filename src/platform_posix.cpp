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

// One file is one device and inode number, under whatever spelling or link it was named.
bool same_file(std::FILE* input, const char* output)
{
    struct stat a {};
    struct stat b {};
    if (stat(output, &b) != 0) return errno != ENOENT && errno != ENOTDIR;
    if (fstat(fileno(input), &a) != 0) return true;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace klasdump
