// Unit tests of the disassembler: the wide prefix before every opcode it widens and its neighbours,
// operands across the end of a read block, and branches far into a code array.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "disassembler.h"
#include "fields.h"
#include "harness.h"
#include "input.h"

namespace klasdump {
namespace {

TEST(Disassembler, WidePrefixOpcodeByOpcode)
{
    // The mnemonic of each opcode that is widened, as the listing shows it; none for the others.
    const struct {
        int op;
        const char* widened;
    } rows[] = {
        {20, nullptr},
        {21, "iload             "},
        {22, "lload             "},
        {23, "fload             "},
        {24, "dload             "},
        {25, "aload             "},
        {26, nullptr},
        {53, nullptr},
        {54, "istore            "},
        {55, "lstore            "},
        {56, "fstore            "},
        {57, "dstore            "},
        {58, "astore            "},
        {59, nullptr},
        {131, nullptr},
        {132, "iinc              "},
        {133, nullptr},
    };
    for (const auto& row : rows) {
        harness::reset();
        // wide, the index's high byte, the opcode, its low byte: one instruction of 4 bytes.
        harness::feed({'\xc4', '\x01', static_cast<char>(row.op), '\x02'});
        int location = 0;
        try {
            out_ass(4);
        } catch (const harness::Stop& stop) {
            location = stop.location;
        }
        EXPECT_EQ(location, row.widened != nullptr ? 0 : 20) << row.op;
        if (location != 0) continue;  // the run ended and closed its listing
        char bytes[9];
        std::snprintf(bytes, sizeof bytes, "c401%02x02", row.op);
        const std::string line =
            "\n0000 : " + std::string(bytes) + "         [0000] " + row.widened + "  0102\n";
        EXPECT_EQ(harness::listing(), harness::as_written(line)) << row.op;
    }
}

// Every instruction kind that reads more than one byte after its opcode, each operand byte
// distinct.
const std::string multi_byte_code{
    "\x11\x12\x34"                      // 00: sipush 1234
    "\xc4\x01\x15\x02"                  // 03: wide iload 0102
    "\xb9\x00\x07\x02\x5a"              // 07: invokeinterface 0007,02,5a
    "\xaa\xe1\xe2\xe3\x01\x02\x03\x04"  // 0c: tableswitch, 3 alignment bytes, default
    "\x12\x34\x56\x78\x12\x34\x56\x79"  // low, high
    "\x0a\x0b\x0c\x0d\xf1\xf2\xf3\xf4"  // the two offsets
    "\x00"                              // 24: nop
    "\xab\xe1\xe2\x11\x22\x33\x44"      // 25: lookupswitch, 2 alignment bytes, default
    "\x00\x00\x00\x01\x55\x66\x77\x88"  // one pair: its match
    "\x99\xaa\xbb\xcc"                  // and offset
    "\xc8\xfe\xdc\xba\x98"              // 38: goto_w
    "\x10\x7f"                          // 3d: bipush 7f
    "\xb1",                             // 3f: return
    0x40};

const std::string multi_byte_listing =
    "\n0000 : 111234           [0000] sipush            1234"
    "\n0003 : c4011502         [0003] iload               0102"
    "\n0007 : b90007025a       [0007] invokeinterface   0007,02,5a"
    "\n000c : aae1e2e301020304"
    "\n       1234567812345679 [000c] tableswitch    01020310,12345678,5679"
    "\n001c : 0a0b0c0d         [000c] [5678] 0a0b0c19"
    "\n0020 : f1f2f3f4         [000c] [5679] f1f2f400"
    "\n"
    "\n0024 : 00               [0024] nop"
    "\n0025 : abe1e21122334400"
    "\n       000001           [0025] lookupswitch   11223369,00000001"
    "\n0030 : 5566778899aabbcc [0025] [0000] 55667788 : 99aabbf1"
    "\n"
    "\n0038 : c8fedcba98       [0038] goto_w        fedcba98"
    "\n003d : 107f             [003d] bipush              7f"
    "\n003f : b1               [003f] return"
    "\n";

TEST(Disassembler, OperandsAcrossTheEndOfAReadBlock)
{
    // The class file is read a block at a time: the end of the first block falls at each byte of
    // the code in turn. The bytes before the code are read and let go, and the offset counted
    // from the code's first byte, so every listing is the same.
    for (std::size_t into = 0; into < multi_byte_code.size(); ++into) {
        harness::reset();
        harness::feed(std::string(cla_block.size() - into, '\0') + multi_byte_code);
        for (std::size_t i = into; i < cla_block.size(); ++i) {
            get1();
            posb = 0;
        }
        ASSERT_EQ(cla_end - cla_next, static_cast<std::ptrdiff_t>(into));
        posf = 0;
        out_ass(static_cast<std::int32_t>(multi_byte_code.size()));
        EXPECT_EQ(harness::listing(), harness::as_written(multi_byte_listing)) << into;
    }
}

// Fills the code up to pc with goto_w +0 and nops, and adds their lines: the code's first byte is
// at offset 0, so each line's offset is its pc.
void fill_to(std::uint32_t pc, std::string& code, std::string& expected)
{
    while (code.size() < pc) {
        const auto at = static_cast<unsigned>(code.size() & 0xffff);
        char line[64];
        if (pc - code.size() >= 5) {
            std::snprintf(line, sizeof line,
                          "\n%04x : c800000000       [%04x] goto_w        00000000", at, at);
            code += std::string("\xc8\0\0\0\0", 5);
        } else {
            std::snprintf(line, sizeof line, "\n%04x : 00               [%04x] nop", at, at);
            code += '\0';
        }
        expected += line;
    }
}

TEST(Disassembler, BranchesFarIntoTheCode)
{
    // Branches and switches past pc 00ff, 7fff and ffff, fill between them: the listing takes more
    // than one chunk of the buffer. A 16-bit target is shown by its low 16 bits, a switch's by
    // all 32; ifnull and goto_w show their offsets.
    const struct {
        std::uint32_t pc;
        std::string bytes;
        const char* lines;
    } rows[] = {
        {0x0100, {"\xa7\x00\x03", 3}, "\n0100 : a70003           [0100] goto              0103"},
        {0x0103, {"\xa8\xff\xfd", 3}, "\n0103 : a8fffd           [0103] jsr               0100"},
        {0x0106, {"\x99\x01\x00", 3}, "\n0106 : 990100           [0106] ifeq              0206"},
        {0x8000, {"\xa7\x00\x03", 3}, "\n8000 : a70003           [8000] goto              8003"},
        {0x8003, {"\xc6\x00\x05", 3}, "\n8003 : c60005           [8003] ifnull            0005"},
        {0x8006, {"\xa2\x80\x00", 3}, "\n8006 : a28000           [8006] if_icmpge         0006"},
        {0x8009,
         {"\xaa\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xf7", 19},
         "\n8009 : aa00000000001000"
         "\n       00000000000000   [8009] tableswitch    00008019,00000000,0000"
         "\n8018 : fffffff7         [8009] [0000] 00008000"
         "\n"},
        {0x801c,
         {"\xab\x00\x00\x00\x00\x00\x00\x08\x00\x00\x00\x01\x00\x00\x00\x05\xff\xff\xff\xe4", 20},
         "\n801c : ab00000000000008"
         "\n       00000001         [801c] lookupswitch   00008024,00000001"
         "\n8028 : 00000005ffffffe4 [801c] [0000] 00000005 : 00008000"
         "\n"},
        {0x10000, {"\xa8\x00\x10", 3}, "\n0000 : a80010           [0000] jsr               0010"},
        {0x10003,
         {"\xab\x00\x00\x00\x04\x00\x00\x00\x01\x00\x00\x00\x07\xff\xff\xff\xfd", 17},
         "\n0003 : ab00000004000000"
         "\n       01               [0003] lookupswitch   00010007,00000001"
         "\n000c : 00000007fffffffd [0003] [0000] 00000007 : 00010000"
         "\n"},
        {0x10014,
         {"\xc8\xff\xfe\xff\xec", 5},
         "\n0014 : c8fffeffec       [0014] goto_w        fffeffec"},
        {0x10019,
         {"\xaa\x00\x00\x00\x00\x00\x10\x00\x00\x00\x01\x00\x00\x00\x01\xff\xff\xff\xe7", 19},
         "\n0019 : aa00000000001000"
         "\n       00000100000001   [0019] tableswitch    00010029,00000001,0001"
         "\n0028 : ffffffe7         [0019] [0001] 00010000"
         "\n"},
        {0x1002c, {"\xb1", 1}, "\n002c : b1               [002c] return"},
    };
    std::string code;
    std::string expected;
    for (const auto& row : rows) {
        fill_to(row.pc, code, expected);
        code += row.bytes;
        expected += row.lines;
    }
    harness::reset();
    harness::feed(code);
    out_ass(static_cast<std::int32_t>(code.size()));
    EXPECT_EQ(harness::listing(), harness::as_written(expected + "\n"));
}

}  // namespace
}  // namespace klasdump
