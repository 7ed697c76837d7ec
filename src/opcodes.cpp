// Opcode table: compile-time checks of the mnemonic widths.
#include "opcodes.h"

namespace klasdump {

namespace {

// A mnemonic is as wide as its kind's column. Departures: ret and ret_w are 16 wide, and the
// invalid text is 18 wide whatever the row's kind.
consteval std::size_t mnem_width(std::size_t op)
{
    const Opcode& o = opcodes[op];
    if (o.mnem == invalid_opcode) return 18;
    if (op == 169 || op == 209) return 16;
    return operand_kinds[o.typ].column;
}

consteval bool widths_hold()
{
    for (std::size_t op = 0; op < opcodes.size(); ++op) {
        const std::string_view m = opcodes[op].mnem;
        const std::size_t word =
            m.find(' ') == std::string_view::npos || m == invalid_opcode ? m.size() : m.find(' ');
        if (m.substr(word).find_first_not_of(' ') != std::string_view::npos) return false;
        const std::size_t width = mnem_width(op);
        if (width == 0 ? word != m.size() : m.size() != width) return false;
        if (opcodes[op].typ >= operand_kinds.size()) return false;
    }
    return opcodes[196].mnem.empty() && opcodes[196].typ == k_wide;
}
static_assert(widths_hold(), "mnemonic widths follow the 22-column rule and its listed departures");

}  // namespace

}  // namespace klasdump
