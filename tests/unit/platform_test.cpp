// Unit tests of the platform layer: which open files are one file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

#include <array>
#include <csignal>
#include <cstdint>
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

#if defined(__linux__)
// The bytes of disk blocks that a file holds.
std::uint64_t held(std::FILE* f)
{
    struct stat s {};
    return fstat(fileno(f), &s) == 0 ? static_cast<std::uint64_t>(s.st_blocks) * 512 : 0;
}

// Whether this folder's file system reserves blocks past a file's end and trims them: ext2 to
// ext4, xfs and btrfs.
bool reserves_here()
{
    std::FILE* const probe = std::fopen("reserve_probe", "w");
    if (probe == nullptr) return false;
    struct statfs s {};
    constexpr std::array<long, 3> trimming = {0xef53, 0x58465342, 0x9123683e};
    const bool reserves =
        fallocate(fileno(probe), FALLOC_FL_KEEP_SIZE, 0, 1 << 16) == 0 &&
        fstatfs(fileno(probe), &s) == 0 &&
        std::find(trimming.begin(), trimming.end(), static_cast<long>(s.f_type)) != trimming.end();
    std::fclose(probe);
    std::remove("reserve_probe");
    return reserves;
}

// A named listing's blocks: reserved a step past each end that passes the reserved end, never
// past the file-size limit, and none left past the listing's end once released.
TEST(Reserve, AStepPastTheEndUpToTheLimitAndNoneAfterTheRelease)
{
    if (!reserves_here()) GTEST_SKIP() << "this folder's file system reserves nothing ahead";
    constexpr std::uint64_t chunk = std::uint64_t{1} << 19;
    constexpr std::uint64_t none = RLIM_INFINITY;
    struct Row {
        std::uint64_t limit;  // the file-size limit
        std::uint64_t end;    // where the writes reach
        std::uint64_t held;   // the bytes reserved then
    };
    // Each table is one listing, its ends in order.
    const std::array<std::array<Row, 3>, 2> tables{{
        {{{none, chunk, chunk + reserve_step},
          {none, chunk + reserve_step, chunk + reserve_step},
          {none, chunk + reserve_step + 1, chunk + 2 * reserve_step + 1}}},
        {{{3 * chunk + 100, chunk, 3 * chunk + 100},
          {3 * chunk + 100, 2 * chunk, 3 * chunk + 100},
          {3 * chunk + 100, 4 * chunk, 3 * chunk + 100}}},
    }};
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);  // a reservation past the limit fails instead
    std::FILE* const input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    for (const auto& table : tables) {
        struct rlimit limit = kept;
        limit.rlim_cur = std::min<rlim_t>(table[0].limit, kept.rlim_max);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const Listing listing = open_listing("reserve.lst", input);
        ASSERT_NE(listing.file, nullptr);
        for (const Row& row : table) {
            reserve_ahead(listing.file, row.end);
            const std::uint64_t got = held(listing.file);
            EXPECT_GE(got + 4096, row.held) << "limit " << row.limit << ", end " << row.end;
            EXPECT_LE(got, row.held + 4096) << "limit " << row.limit << ", end " << row.end;
        }
        release_reserve(listing.file);
        EXPECT_EQ(held(listing.file), 0U);
        std::fclose(listing.file);
        setrlimit(RLIMIT_FSIZE, &kept);
    }
    std::fclose(input);
    std::remove("reserve.lst");
    std::signal(SIGXFSZ, xfsz);
}
#endif

}  // namespace
}  // namespace klasdump
