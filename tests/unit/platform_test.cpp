// Unit tests of the platform layer: which open files are one file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform.h"

namespace klasdump {
namespace {

// /proc and /sys on Linux: two folders with the same inode number on two devices.
TEST(SameFile, TheSameInodeOnAnotherDeviceIsAnotherFile)
{
    std::FILE* const proc = std::fopen("/proc", "r");
    std::FILE* const sys = std::fopen("/sys", "r");
    struct stat a {};
    struct stat b {};
    const bool apply = proc != nullptr && sys != nullptr && fstat(fileno(proc), &a) == 0 &&
                       fstat(fileno(sys), &b) == 0 && a.st_ino == b.st_ino && a.st_dev != b.st_dev;
    if (apply) {
        EXPECT_EQ(same_file(proc, sys), Sameness::other);
        EXPECT_EQ(same_file(proc, proc), Sameness::same);
    }
    if (proc != nullptr) std::fclose(proc);
    if (sys != nullptr) std::fclose(sys);
    if (!apply) GTEST_SKIP() << "no two folders of one inode number on two devices here";
}

}  // namespace
}  // namespace klasdump
