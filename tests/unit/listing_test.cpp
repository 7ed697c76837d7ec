// Unit tests of the listing writer: number writers at their extremes, flag words, line prefixes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "fields.h"
#include "harness.h"
#include "input.h"
#include "listing.h"
#include "report.h"

namespace klasdump {
namespace {

class Listing : public ::testing::Test {
protected:
    void SetUp() override { harness::reset(); }

    // Captures n bytes 0x00, 0x01, ... as if read from file offset start.
    static void capture(int n, std::uint64_t start = 0)
    {
        for (int i = 0; i < n; ++i) buf[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        posb = n;
        posf = start + static_cast<std::uint64_t>(n);
    }
};

TEST_F(Listing, NumbersAtTheirExtremes)
{
    struct Row {
        void (*write)();
        std::string text;
    };
    const Row rows[] = {
        {[] { out_dec4(0); }, "0"},
        {[] { out_dec4(10); }, "10"},
        {[] { out_dec4(-1); }, "-1"},
        {[] { out_dec4(2147483647); }, "2147483647"},
        {[] { out_dec4(-2147483647 - 1); }, "-2147483648"},
        {[] { out_dec2(0); }, "0"},
        {[] { out_dec2(65535); }, "65535"},
        {[] { out_dec2(static_cast<std::uint32_t>(-1)); }, "65535"},
        {[] { out_hex1(0x1ab); }, "ab"},
        {[] { out_hex2(0x12345); }, "2345"},
        {[] { out_hex4(static_cast<std::uint32_t>(-1)); }, "ffffffff"},
        {[] { out_hex4(0xcafebabe); }, "cafebabe"},
        {[] { out_flags(0); }, ""},
        {[] { out_flags(0x8000); }, ""},
        {[] { out_flags(0x0009); }, "PUBLIC STATIC "},
        {[] { out_flags(0x0021); }, "PUBLIC SYNCHRONIZED "},
        {[] { out_flags(0xffff); },
         "PUBLIC PRIVAT  PROTECTED STATIC FINAL SYNCHRONIZED VOLITALE TRANSIENT NATIVE INTERFACE "
         "ABSTRACT "},
    };
    for (const Row& row : rows) {
        harness::reset();
        row.write();
        EXPECT_EQ(harness::listing(), row.text);
    }
}

// A newline at the buffer's last free place: on the DOS target it takes two places, so room must
// be made for both before either is stored.
TEST_F(Listing, ANewlineAtTheBufferEndHasRoom)
{
    for (std::size_t i = 0; i + 1 < lst_buffer.size(); ++i) out_byte('x');
    out_byte('\n');
    EXPECT_LE(lst_used, lst_buffer.size());
    const std::string text = harness::listing();
    EXPECT_EQ(text.size(), lst_buffer.size() - 1 + newline.size());
    EXPECT_EQ(text.substr(text.size() - newline.size()), std::string(newline));
}

// The line prefix by shape: each row through out_prefix and, where the item fits one line inside a
// table, through the one-line prefix too, which must write the same.
TEST_F(Listing, PrefixByShape)
{
    const struct {
        int bytes;
        std::uint64_t offset;
        std::vector<std::uint32_t> counters;
        std::string text;
    } rows[] = {
        {0, 0x1234, {}, "\n1234 : " + std::string(17, ' ')},
        {8, 0, {}, "\n0000 : 0001020304050607 "},
        {9, 0, {}, "\n0000 : 0001020304050607\n       08               "},
        {0, 0x10000, {5}, "\n0000 :                  [0005] "},
        {1, 0x10, {1, 0x12345}, "\n0010 : 00               [0001] [2345] "},
        {8, 0x1fffe, {0xffff, 7}, "\nfffe : 0001020304050607 [ffff] [0007] "},
        {9, 0x20, {1, 2}, "\n0020 : 0001020304050607\n       08               [0001] [0002] "},
        {3,
         0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         "\n0000 : 000102           [0001] [0002] [0003] [0004] [0005] [0006] [0007] [0008] "
         "[0009] "},
    };
    for (const auto& row : rows) {
        std::array<std::uint8_t, 16> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
        const auto item =
            std::span<const std::uint8_t>(bytes).first(static_cast<std::size_t>(row.bytes));
        // Both writers take the outer counters as kept.
        const auto keep_outer = [&row] {
            harness::reset();
            for (std::size_t level = 1; level < row.counters.size(); ++level) {
                keep_counter(static_cast<int>(level), row.counters[level - 1]);
            }
        };
        keep_outer();
        out_prefix(item, row.offset, row.counters);
        EXPECT_EQ(harness::listing(), harness::as_written(row.text)) << row.text;
        if (row.bytes > 8 || row.counters.empty()) continue;
        keep_outer();
        out_short_prefix(item, row.offset, row.counters);
        EXPECT_EQ(harness::listing(), harness::as_written(row.text)) << row.text;
    }
}

// Through out_code: the captured bytes, the offset of the first and every level's counter.
TEST_F(Listing, OutCodeTakesTheCaptureAndTheLevels)
{
    enter_level(Table::pool, 1, 0);
    enter_level(Table::pool, 0x12345, 0);
    capture(1, 0x10);
    out_code();
    EXPECT_EQ(harness::listing(), harness::as_written("\n0010 : 00               [0001] [2345] "));
    EXPECT_EQ(posb, 0);
    leave_level();
    EXPECT_EQ(posn, 1);
}

TEST_F(Listing, PrefixOf1023BytesAndAWrappedOffset)
{
    capture(1023, 0x10000);
    out_code();
    const std::string text = harness::listing();
    const std::string first = harness::as_written("\n0000 : ");
    const std::string last = harness::as_written("\n       f8f9fafbfcfdfe   ");
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 128);  // 127 full lines, then 7 bytes
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST_F(Listing, AFailedWriteEndsTheRunAtOnce)
{
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    std::fclose(lst);
    lst = full;
    for (std::size_t i = 0; i < lst_buffer.size(); ++i) out_byte('x');
    EXPECT_THROW(out_byte('x'), harness::Stop);
}

// A close that fails, as network file systems and quotas report write errors at close: the
// descriptor is closed under the stream, so that only its close can fail.
TEST_F(Listing, AFailedCloseIsAFailedWrite)
{
    std::setvbuf(lst, nullptr, _IONBF, 0);
    ASSERT_EQ(close(fileno(lst)), 0);
    try {
        ende(6, 0);
        FAIL() << "ende returned";
    } catch (const harness::Stop& stop) {
        EXPECT_EQ(stop.location, 25);
        EXPECT_EQ(stop.status, 1);
    }
    EXPECT_EQ(lst, nullptr);
}

// The same for standard output after a successful listing there, whose close is the last write.
// In a child process: the test closes the descriptor under the process's own stdout. (WebAssembly
// has no child processes: GoogleTest has no death tests there.)
#if GTEST_HAS_DEATH_TEST
TEST(ListingOnStdout, AFailedCloseIsAFailedWrite)
{
    EXPECT_EXIT(
        {
            harness::clear();
            lst = stdout;
            std::fflush(stdout);
            close(fileno(stdout));
            int location = 0;
            try {
                ende(6, 0);
            } catch (const harness::Stop& stop) {
                location = stop.location;
            }
            std::_Exit(location);
        },
        ::testing::ExitedWithCode(25), "error 25 : can't write output file");
}
#endif

TEST_F(Listing, ATenthLevelEndsTheRun)
{
    for (int i = 0; i < 9; ++i) enter_level(Table::pool, 0, 0);
    EXPECT_THROW(enter_level(Table::pool, 0, 0), harness::Stop);
    EXPECT_EQ(posn, 9);
}

}  // namespace
}  // namespace klasdump
