// Unit tests of the disassembler: the wide prefix before every opcode it widens and its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "disassembler.h"
#include "fields.h"
#include "harness.h"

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

}  // namespace
}  // namespace klasdump
