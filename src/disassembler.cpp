// Bytecode disassembler: instructions, switch tables, array types and the wide prefix.
#include "disassembler.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

#include "fields.h"
#include "input.h"
#include "listing.h"
#include "opcodes.h"
#include "report.h"

namespace klasdump {

namespace {

// Names of newarray's array types 4..11.
constexpr std::array<std::string_view, 8> array_types{
    {"T_BOOLEAN", "T_CHAR", "T_FLOAT", "T_DOUBLE", "T_BYTE", "T_SHORT", "T_INT", "T_LONG"}};

constexpr bool widens(int op)
{
    return (op >= 21 && op <= 25) || (op >= 54 && op <= 58) || op == 132;
}

auto u32(std::int32_t v)
{
    return static_cast<std::uint32_t>(v);
}

// The mnemonics as cells: every instruction line copies one whole.
constexpr auto mnem_cells = [] {
    std::array<Cell, mnem.size()> cells{};
    for (std::size_t op = 0; op < mnem.size(); ++op) cells[op] = make_cell(mnem[op]);
    return cells;
}();

// The instruction line's prefix and mnemonic; the operands follow.
void out_line(int op)
{
    out_code();
    out_cell(mnem_cells[static_cast<std::size_t>(op)]);
}

// A switch's target pc, in 8 digits.
void out_target(std::uint32_t target)
{
    if constexpr (recording) record_target(target, column_of(), 8);
    out_hex4(target);
}

// Switch operands start at a code offset that is a multiple of 4.
void skip_alignment(std::uint32_t pc)
{
    for (std::uint32_t n = 3 - pc % 4; n > 0; --n) get1();
}

// The cases from low to high: none when high is below low, and at most what 32 bits hold.
std::uint32_t case_count(std::int32_t low, std::int32_t high)
{
    const std::int64_t count = std::int64_t{high} - low + 1;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::uint32_t>::max()));
}

void out_tableswitch(int op, std::uint32_t pc)
{
    skip_alignment(pc);
    const std::int32_t deflt = get4();
    const std::int32_t low = get4();
    const std::int32_t high = get4();
    out_line(op);
    out_string("  ");
    out_target(pc + u32(deflt));
    out_byte(',');
    out_hex4(u32(low));
    out_byte(',');
    out_hex2(u32(high));
    enter_level(Table::switch_entries, u32(low), case_count(low, high));
    // The case value runs in 64 bits: a range up to 2^31 - 1 must not overflow.
    for (std::int64_t value = low; value <= high; ++value) {
        nested[posn] = static_cast<std::uint32_t>(value);
        const std::int32_t offset = get4();
        out_code();
        out_target(pc + u32(offset));
    }
    leave_level();
}

void out_lookupswitch(int op, std::uint32_t pc)
{
    skip_alignment(pc);
    const std::int32_t deflt = get4();
    const std::int32_t npairs = get4();
    out_line(op);
    out_string("  ");
    out_target(pc + u32(deflt));
    out_byte(',');
    out_hex4(u32(npairs));
    enter_level(Table::switch_entries, 0, u32(std::max(npairs, 0)));  // a negative count lists none
    for (std::int32_t pair = 0; pair < npairs; ++pair) {
        nested[posn] = u32(pair);
        const std::int32_t match = get4();
        const std::int32_t offset = get4();
        out_code();
        out_hex4(u32(match));
        out_string(" : ");
        out_target(pc + u32(offset));
    }
    leave_level();
}

void out_newarray(int op)
{
    const int t = get1();
    out_line(op);
    out_string("  ");
    if (t < 4 || t > 11) ende(19, 9);
    out_string(array_types[static_cast<std::size_t>(t - 4)]);
}

// The early wide prefix puts the index's high byte before the opcode it widens.
void out_wide()
{
    const int high = get1();
    const int op = get1();
    if (!widens(op)) ende(20, 10);
    const int low = get1();
    out_line(op);
    out_string("  ");
    out_hex2(static_cast<std::uint32_t>(high * 256 + low));
}

// The operand text of the widest kind: "  " before the first operand, "," before the others.
consteval std::size_t widest_operands()
{
    std::size_t widest = 0;
    for (const OperandKind& kind : operand_kinds) {
        std::size_t text = 0;
        for (const std::uint8_t width : kind.widths) {
            if (width != 0) text += (text == 0 ? 2 : 1) + 2 * std::size_t{width};
        }
        widest = std::max(widest, text);
    }
    return widest;
}
static_assert(widest_operands() == 12, R"("  " u2 "," u1 "," u1)");

// Inlined, so that a kind's constant widths choose the reads and writes at compile time.
[[gnu::always_inline]] inline std::uint32_t get_operand(int width)
{
    if (width == 1) return static_cast<std::uint32_t>(get1());
    if (width == 2) return static_cast<std::uint32_t>(get2());
    return u32(get4());
}

[[gnu::always_inline]] inline char* put_operand(char* p, int width, std::uint32_t v)
{
    if (width == 1) return put_hex1(p, v);
    if (width == 2) return put_hex2(p, v);
    return put_hex4(p, v);
}

// What the pool index of each instruction that takes one names.
struct PoolOperand {
    std::uint8_t op;
    Wants kinds;
};
constexpr std::array<PoolOperand, 16> pool_operands{{
    {18, wants_one_word},           // ldc1
    {19, wants_one_word},           // ldc2
    {20, wants_two_words},          // ldc2w
    {178, wants_field},             // getstatic
    {179, wants_field},             // putstatic
    {180, wants_field},             // getfield
    {181, wants_field},             // putfield
    {182, wants_method},            // invokevirtual
    {183, wants_method},            // invokenonvirtual
    {184, wants_method},            // invokestatic
    {185, wants_interface_method},  // invokeinterface
    {187, wants_class},             // new
    {189, wants_class},             // anewarray
    {192, wants_class},             // checkcast
    {193, wants_class},             // instanceof
    {197, wants_class},             // multianewarray
}};

constexpr auto pool_wants = [] {
    std::array<Wants, 211> wants{};
    for (const PoolOperand& p : pool_operands) wants[p.op] = p.kinds;
    return wants;
}();

consteval bool pool_operands_hold()
{
    for (std::size_t op = 0; op < pool_wants.size(); ++op) {
        if ((pool_wants[op] != wants_nothing) != operand_kinds[typ[op]].pool) return false;
    }
    return true;
}
static_assert(pool_operands_hold(), "a row for every instruction whose operand is a pool index");

// A pool index or a branch target among an instruction's operands; a branch's 16-bit target is
// the pc its digits show.
template <Kind kind>
void record_operand(std::size_t i, std::uint32_t v, int op, int column)
{
    constexpr int digits = 2 * operand_kinds[kind].widths[0];
    if (i != 0) return;
    if constexpr (operand_kinds[kind].pool)
        record_reference(v, pool_wants[static_cast<std::size_t>(op)], column, digits);
    if constexpr (kind == k_branch) record_target(v & 0xffff, column, digits);
}

// Kinds 0 to 6, 9, 12 and 13: "  " after the mnemonic, "," between operands; a branch shows its
// target. The mnemonic and the operands are one field after the prefix. One function per kind, so
// that the kind's widths are constants and its loops unroll.
template <Kind kind>
void out_plain(int op, std::uint32_t pc)
{
    constexpr auto widths = operand_kinds[kind].widths;
    constexpr std::size_t count = static_cast<std::size_t>(
        std::find(widths.begin(), widths.end(), std::uint8_t{0}) - widths.begin());
    std::array<std::uint32_t, 3> values{};
    for (std::size_t i = 0; i < count; ++i) values[i] = get_operand(widths[i]);
    if constexpr (kind == k_branch) values[0] += pc;
    out_code();
    constexpr std::size_t operands = widest_operands();
    char* p =
        put_cell(room(sizeof(Cell::text) + operands), mnem_cells[static_cast<std::size_t>(op)]);
    for (std::size_t i = 0; i < count; ++i) {
        p = i == 0 ? put_text(p, "  ") : put_text(p, ",");
        if constexpr (recording) record_operand<kind>(i, values[i], op, column_of(p));
        p = put_operand(p, widths[i], values[i]);
    }
    commit(p);
}

void out_instruction(std::uint32_t pc)
{
    int op = get1();
    if (op > 210) op = 210;
    const int kind = typ[static_cast<std::size_t>(op)];
    switch (kind) {
    case k_table:
        out_tableswitch(op, pc);
        return;
    case k_lookup:
        out_lookupswitch(op, pc);
        return;
    case k_newarray:
        out_newarray(op);
        return;
    case k_wide:
        out_wide();
        return;
    case k_none:
        out_plain<k_none>(op, pc);
        return;
    case k_u1:
        out_plain<k_u1>(op, pc);
        return;
    case k_u2:
        out_plain<k_u2>(op, pc);
        return;
    case k_u4:
        out_plain<k_u4>(op, pc);
        return;
    case k_u1_u1:
        out_plain<k_u1_u1>(op, pc);
        return;
    case k_u2_u1:
        out_plain<k_u2_u1>(op, pc);
        return;
    case k_branch:
        out_plain<k_branch>(op, pc);
        return;
    case k_u2_u1_u1:
        out_plain<k_u2_u1_u1>(op, pc);
        return;
    case k_pool1:
        out_plain<k_pool1>(op, pc);
        return;
    case k_pool2:
        out_plain<k_pool2>(op, pc);
        return;
    default:
        ende(21, 11);
    }
}

}  // namespace

void out_ass(std::int32_t codelength)
{
    const std::uint64_t start = posf;
    const auto end = static_cast<std::int64_t>(start) + codelength;
    enter_level(Table::code, 0, u32(codelength));
    // The end must stay a signed 32-bit offset; a negative length leaves it before the start.
    if (end > std::numeric_limits<std::int32_t>::max()) ende(22, 8);
    // The code level's counter holds the pc, so every prefix of an instruction shows it.
    while (static_cast<std::int64_t>(posf) < end) {
        nested[posn] = static_cast<std::uint32_t>(posf - start);
        out_instruction(nested[posn]);
    }
    if (static_cast<std::int64_t>(posf) != end) ende(22, 8);
    leave_level();
}

}  // namespace klasdump
