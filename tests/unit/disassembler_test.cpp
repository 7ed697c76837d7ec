// Unit tests of the disassembler: the wide prefix before every opcode it widens and its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "disassembler.h"
#include "fields.h"
#include "harness.h"
#include "opcodes.h"

namespace klasdump {
namespace {

TEST(Disassembler, WidePrefixOpcodeByOpcode)
{
    const struct {
        int op;
        bool widens;
    } rows[] = {
        {20, false}, {21, true},  {22, true},   {23, true},  {24, true},   {25, true},
        {26, false}, {53, false}, {54, true},   {55, true},  {56, true},   {57, true},
        {58, true},  {59, false}, {131, false}, {132, true}, {133, false},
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
        EXPECT_EQ(location, row.widens ? 0 : 20) << row.op;
        if (location != 0) continue;  // the run ended and closed its listing
        char bytes[9];
        std::snprintf(bytes, sizeof bytes, "c401%02x02", row.op);
        const std::string line = "\n0000 : " + std::string(bytes) + "         [0000] " +
                                 std::string(mnem[static_cast<std::size_t>(row.op)]) + "  0102\n";
        EXPECT_EQ(harness::listing(), harness::as_written(line)) << row.op;
    }
}

}  // namespace
}  // namespace klasdump
