// Bytecode disassembler: instructions, switch tables, array types and the wide prefix.
#include "disassembler.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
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

// A plain instruction's operand text: "  ", then the digits of its operand bytes in reading
// order, with a comma before each later operand. It says where each byte's two digits go and where
// the commas stand; the places of bytes and commas a kind lacks lie past the text, where what is
// stored is overwritten by what follows. A branch's digits show pc + offset: pc_mask adds the pc
// to the word's high 16 bits.
struct Form {
    std::uint8_t bytes = 0;              // operand bytes read
    std::uint8_t first = 0;              // the first operand's width in bytes
    std::uint8_t length = 0;             // characters of the operand text
    std::array<std::uint8_t, 4> digits;  // where each byte's digits go
    std::array<std::uint8_t, 2> commas;  // where the commas go
    std::uint32_t pc_mask = 0;
};

constexpr std::uint8_t scratch = widest_operands() + 2;  // past every text: what a kind lacks
constexpr std::size_t form_room = scratch + 3;           // every character a form stores

constexpr Form make_form(Kind kind)
{
    Form f;
    f.digits.fill(scratch);
    f.commas.fill(scratch + 2);
    std::uint8_t place = 2;
    std::size_t operand = 0;
    for (const std::uint8_t width : operand_kinds[kind].widths) {
        if (width == 0) break;
        if (operand > 0) f.commas[operand - 1] = place++;
        for (std::uint8_t b = 0; b < width; ++b, place += 2) f.digits[f.bytes++] = place;
        ++operand;
    }
    f.first = operand_kinds[kind].widths[0];
    f.length = f.bytes == 0 ? 0 : place;
    f.pc_mask = kind == k_branch ? 0xffff : 0;
    return f;
}

// The kinds that another writer lists: switches, newarray and the wide prefix.
constexpr bool special(Kind kind)
{
    return kind == k_table || kind == k_lookup || kind == k_newarray || kind == k_wide;
}

// Every byte's line after its prefix: the mnemonic as a cell, which every instruction line
// copies whole, and the form of its operands. A byte above 210 has 210's row, as it is listed.
struct Instruction {
    Cell mnemonic;
    Form form;
    bool plain;
};

constexpr auto instructions = [] {
    std::array<Instruction, 256> all{};
    for (std::size_t byte = 0; byte < all.size(); ++byte) {
        const std::size_t op = std::min(byte, mnem.size() - 1);
        const auto kind = static_cast<Kind>(typ[op]);
        all[byte] = {make_cell(mnem[op]), make_form(kind),
                     !special(kind) && kind < operand_kinds.size()};
    }
    return all;
}();
static_assert(mnem.size() == 211, "the last opcode's row stands for every byte above it");
static_assert(instructions[0xa7].form.length == 6 && instructions[0xa7].form.pc_mask == 0xffff,
              "goto: its target's four digits");
static_assert(instructions[185].form.length == 12 && instructions[185].form.commas[1] == 9,
              "invokeinterface: u2, u1 and u1, with their commas");
static_assert(form_room + sizeof(Cell::text) <= lst_slack);

// The instruction line's prefix and mnemonic; the operands follow.
void out_line(int op)
{
    out_code();
    out_cell(instructions[static_cast<std::size_t>(op)].mnemonic);
}

// A switch's target pc, in 8 digits.
void out_target(std::uint32_t target)
{
    if constexpr (recording) record_target(target, column_of(), 8);
    out_hex4(target);
}

// A switch entry's line in one piece, from the words read for it: the prefix of its four bytes, or
// of a pair's eight, with the counters; then the pair's match and " : ", and the target.
void out_entry(std::uint32_t match, std::uint32_t offset, std::uint32_t target, bool pair)
{
    // A newline, the prefix to column 24, the counters, a match and " : ", a target.
    constexpr std::size_t entry_room = 2 + counters_column + 64 + counter_width + 11 + 8;
    static_assert(entry_room <= lst_slack);
    const int bytes = pair ? 8 : 4;
    assert(posb == bytes && posn >= 2);
    const std::uint64_t at = posf - static_cast<std::uint64_t>(bytes);
    if constexpr (recording) record_item(at, bytes, posn, nested[posn]);
    posb = 0;
    char* const line = put_newline(room(entry_room));
    std::memcpy(line, blanks.data(), blanks.size());
    char* p = put_text(put_hex2(line, static_cast<std::uint32_t>(at)), " : ");
    if (pair) p = put_hex4(p, match);
    put_hex4(p, offset);
    std::memcpy(line + counters_column, outer_counters.data(), outer_counters.size());
    const auto depth = static_cast<std::size_t>(posn);
    p = put_counter(line + counters_column + counter_width * (depth - 1), nested[depth]);
    if (pair) p = put_text(put_hex4(p, match), " : ");
    if constexpr (recording) record_target(target, column_of(p), 8);
    commit(put_hex4(p, target));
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
        out_entry(0, u32(offset), pc + u32(offset), false);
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
        out_entry(u32(match), u32(offset), pc + u32(offset), true);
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

// The branches whose operand the listing shows as read, an offset from the instruction, and not
// as the target it leads to: ifnull, ifnonnull, goto_w and jsr_w.
constexpr std::array<std::size_t, 4> offset_branches{{198, 199, 200, 201}};

// A branch offset of width bytes as a signed 32-bit value, in 32-bit modulo arithmetic.
constexpr std::uint32_t offset_of(std::uint32_t v, int width)
{
    return width == 2 && v >= 0x8000 ? v - 0x10000 : v;
}
static_assert(offset_of(0xfffe, 2) == 0xfffffffe && offset_of(0x2a, 2) == 0x2a);

// Every kind but the special ones, in one form: the operand bytes, read as one word, and the
// mnemonic and every byte's digits stored at the places its form gives, with no choice by kind.
// The line is composed at line, where plain_room characters are free; returns where the operand
// text starts.
constexpr std::size_t plain_room = word_prefix_room + sizeof(Cell::text) + form_room;
static_assert(plain_room <= lst_slack);

inline char* put_plain(char* line, const Instruction& ins, int byte, std::uint32_t read,
                       std::uint64_t offset, int depth, std::uint32_t pc)
{
    const Form& f = ins.form;
    const std::uint32_t w = read + ((pc & f.pc_mask) << 16);
    char* const p = put_cell(
        put_word_prefix(line, static_cast<std::uint32_t>(byte), read, f.bytes, offset, depth, pc),
        ins.mnemonic);
    put_text(p, "  ");
    put_hex1(p + f.digits[0], w >> 24);
    put_hex1(p + f.digits[1], w >> 16);
    put_hex1(p + f.digits[2], w >> 8);
    put_hex1(p + f.digits[3], w);
    p[f.commas[0]] = ',';
    p[f.commas[1]] = ',';
    return p;
}

void out_plain(const Instruction& ins, int byte, std::uint32_t pc)
{
    const std::uint32_t read = get_word(ins.form.bytes);
    assert(posb == 1 + ins.form.bytes && posn >= 1);
    const std::uint64_t offset = posf - static_cast<std::uint64_t>(posb);
    if constexpr (recording) record_item(offset, posb, posn, pc);
    assert(outer_counters_hold(
        std::span<const std::uint32_t>(nested.data() + 1, static_cast<std::size_t>(posn))));
    posb = 0;
    char* const p = put_plain(room(plain_room), ins, byte, read, offset, posn, pc);
    // The pool index or branch target of the first operand (where the structure is recorded);
    // a branch's 16-bit target is the pc its digits show.
    if constexpr (recording) {
        const Form& f = ins.form;
        const auto op = static_cast<std::size_t>(std::min(byte, 210));
        const std::uint32_t v = (read + ((pc & f.pc_mask) << 16)) >> (32 - 8 * f.first);
        const int column = column_of(p + 2);
        if (f.bytes != 0 && operand_kinds[typ[op]].pool)
            record_reference(v, pool_wants[op], column, 2 * f.first);
        if (typ[op] == k_branch) record_target(v, column, 2 * f.first);
        if (std::find(offset_branches.begin(), offset_branches.end(), op) != offset_branches.end())
            record_target(pc + offset_of(v, f.first), column, 2 * f.first, true);
    }
    commit(p + ins.form.length);
}

// A run of plain instructions from the next byte, the read and write positions held in locals:
// while the block holds an opcode and four more bytes and the code goes on, each is listed as
// out_plain lists it. Nothing is kept in buf, as no plain line's bytes are looked at again.
// Stops before any other instruction, at the code's end and at the end of the block. Where the
// structure is recorded it lists none: out_plain records each item. The depth and each form's
// sizes are read ahead of the line's stores, which could otherwise alias them.
void out_plain_run(std::uint64_t start, std::int64_t end)
{
    if constexpr (recording) return;
    const std::uint8_t* in = cla_next;
    const std::uint8_t* const in_end = cla_end;
    std::uint64_t at = posf;
    char* out = lst_buffer.data() + lst_used;
    char* const full = lst_buffer.data() + lst_buffer.size() - plain_room;
    const int depth = posn;
    assert(posb == 0 && outer_counters_hold(std::span<const std::uint32_t>(
                            nested.data() + 1, static_cast<std::size_t>(posn))));
    while (static_cast<std::int64_t>(at) < end && in_end - in >= 5) {
        const int byte = in[0];
        const Instruction& ins = instructions[static_cast<std::size_t>(byte)];
        if (!ins.plain) break;
        if (out > full) [[unlikely]] {
            cla_next = in;
            posf = at;
            commit(out);
            make_room();
            out = lst_buffer.data() + lst_used;
        }
        const std::uint32_t read = std::uint32_t{in[1]} << 24 | std::uint32_t{in[2]} << 16 |
                                   std::uint32_t{in[3]} << 8 | in[4];
        const auto pc = static_cast<std::uint32_t>(at - start);
        const std::uint8_t bytes = ins.form.bytes;
        const std::uint8_t length = ins.form.length;
        out = put_plain(out, ins, byte, read, at, depth, pc) + length;
        in += 1 + bytes;
        at += 1U + bytes;
    }
    cla_next = in;
    posf = at;
    commit(out);
}

void out_special(int op, std::uint32_t pc)
{
    switch (typ[static_cast<std::size_t>(op)]) {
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
    default:
        ende(21, 11);
    }
}

void out_instruction(std::uint32_t pc)
{
    const int byte = get1();  // a byte above 210 is listed as 210, and shown as read
    const int op = std::min(byte, 210);
    const Instruction& ins = instructions[static_cast<std::size_t>(op)];
    if (ins.plain) [[likely]] {
        out_plain(ins, byte, pc);
    } else {
        out_special(op, pc);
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
    for (;;) {
        out_plain_run(start, end);
        if (static_cast<std::int64_t>(posf) >= end) break;
        nested[posn] = static_cast<std::uint32_t>(posf - start);
        out_instruction(nested[posn]);
    }
    if (static_cast<std::int64_t>(posf) != end) ende(22, 8);
    leave_level();
}

}  // namespace klasdump
