// Opcode table: the mnemonic and operand kind of every opcode of the early instruction set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// Operand kinds: what follows the opcode byte and how it is shown.
enum Kind : std::uint8_t {
    // The numbers are row indexes into operand_kinds, so a kind's value and its row there move
    // together. This kind must stay 0: typ leaves the entries past the last opcode row zeroed and
    // so reads them as k_none.
    k_none = 0,       // nothing
    // Besides the plain one-byte instructions this covers ret (169), whose mnemonic is 16 wide and
    // not the 18 of this kind's row; the width check names that opcode as an exception.
    k_u1 = 1,         // 1 byte, 2 digits
    // ifnull and ifnonnull (198, 199) are listed under this kind and not under k_branch, so their
    // two bytes count as plain digits and not as an offset to be turned into a target.
    k_u2 = 2,         // 2 bytes, 4 digits
    // Used by goto_w and jsr_w (200, 201). Eight digits leave the mnemonic 12 columns: 12 + 2 + 8
    // = 22.
    k_u4 = 3,         // 4 bytes, 8 digits
    // iinc (132) is the one opcode of this kind. Only the first operand counts towards the 22
    // columns, so its mnemonic is as wide as that of k_u1.
    k_u1_u1 = 4,      // 1 byte, 1 byte
    k_u2_u1 = 5,      // 2 bytes, 1 byte
    // Its row equals that of k_u2 in every field, so the row alone can't tell that the value is an
    // offset; code that needs to know has to test the kind itself.
    k_branch = 6,     // 2-byte offset, shown as its target
    // The operands vary in length with the padding and the number of cases, so the row holds no
    // widths, and a walk by widths alone would not step over them. The same goes for k_lookup.
    k_table = 7,      // tableswitch
    k_lookup = 8,     // lookupswitch
    k_u2_u1_u1 = 9,   // 2 bytes, 1 byte, 1 byte
    // A type byte follows the opcode, yet the row has no widths, as the byte is shown in a way of
    // its own. Column 0 means that the mnemonic carries no trailing blanks.
    k_newarray = 10,  // array type
    // Opcode 196 alone has this kind, and its mnemonic is empty; widths_hold in opcodes.cpp
    // insists on both.
    k_wide = 11,      // wide prefix: index high byte, opcode, index low byte
    // Reads the same single byte as k_u1 and has the same column; only the pool flag of its row
    // sets the two apart.
    k_pool1 = 12,     // 1-byte pool index, 2 digits
    // Must stay the highest value, or the size check below the table has to name the new last kind
    // instead.
    k_pool2 = 13,     // 2-byte pool index, 4 digits
};

// What each kind reads and how it is shown: operand widths in bytes, in reading order, for the
// kinds read and shown alike; and the mnemonic's width, so that a mnemonic, the two blanks after
// it and the first operand's digits take 22 columns (0: no trailing blanks); and whether the
// first operand is a constant-pool index.
struct OperandKind {
    // Unused places are zero, so {2, 1} is held as 2, 1, 0 and a zero ends the list. For kinds
    // with widths the instruction takes 1 plus their sum: invokeinterface has 2, 1, 1 and so 5
    // bytes. All zeros does not prove that nothing follows: k_table, k_lookup, k_newarray and
    // k_wide have operands that must be read by kind.
    std::array<std::uint8_t, 3> widths;
    // With a first operand of w bytes this is 22 - 2 - 2 * w: 18 for one byte, 16 for two, 12 for
    // four. The two switch kinds have 13, which follows from no operand width. The mnemonics are
    // padded by hand to match, and widths_hold stops the build where one doesn't, so a change here
    // means changing every row of that kind.
    std::uint8_t column;
    // Speaks of the first operand only: in k_u2_u1 and k_u2_u1_u1 the bytes after the index are
    // plain numbers.
    bool pool;
};

//  widths        column pool
inline constexpr std::array<OperandKind, 14> operand_kinds{{
    {{}, 0, false},         // k_none
    {{1}, 18, false},       // k_u1
    {{2}, 16, false},       // k_u2
    {{4}, 12, false},       // k_u4
    {{1, 1}, 18, false},    // k_u1_u1
    {{2, 1}, 16, true},     // k_u2_u1: multianewarray
    {{2}, 16, false},       // k_branch
    {{}, 13, false},        // k_table
    {{}, 13, false},        // k_lookup
    {{2, 1, 1}, 16, true},  // k_u2_u1_u1: invokeinterface
    {{}, 0, false},         // k_newarray
    {{}, 0, false},         // k_wide
    {{1}, 18, true},        // k_pool1
    {{2}, 16, true},        // k_pool2
}};
// This compares the declared size, 14, with the last kind, 13, plus one. It doesn't look at the
// rows: one left out at the end would be filled with zeros and still pass.
static_assert(operand_kinds.size() == k_pool2 + 1, "a row for every operand kind");

struct Opcode {
    std::string_view mnem;  // the mnemonic; its trailing blanks align the first operand
    // Used as an index into operand_kinds, so it must be below 14.
    std::uint8_t typ;       // operand kind
};

// It is 18 characters long and has a blank inside, so the width check must recognise it by its
// content before it takes the first blank for the start of the padding. The table rows spell the
// text out again; a new wording has to be changed there too, along with the 18 in mnem_width.
inline constexpr std::string_view invalid_opcode = "ungueltiger opcode";

// Indexed by opcode; bytes above 210 are read as 210.
inline constexpr std::array<Opcode, 211> opcodes{{
    {"nop", k_none},                   // 0
    {"aconst_null", k_none},           // 1
    {"iconst_ml", k_none},             // 2
    {"iconst_0", k_none},              // 3
    {"iconst_1", k_none},              // 4
    {"iconst_2", k_none},              // 5
    {"iconst_3", k_none},              // 6
    {"iconst_4", k_none},              // 7
    {"iconst_5", k_none},              // 8
    {"lconst_0", k_none},              // 9
    {"lconst_1", k_none},              // 10
    {"fconst_0", k_none},              // 11
    {"fconst_1", k_none},              // 12
    {"fconst_2", k_none},              // 13
    {"dconst_0", k_none},              // 14
    {"dconst_1", k_none},              // 15
    {"bipush            ", k_u1},      // 16
    {"sipush          ", k_u2},        // 17
    {"ldc1              ", k_pool1},   // 18
    {"ldc2            ", k_pool2},     // 19
    {"ldc2w           ", k_pool2},     // 20
    {"iload             ", k_u1},      // 21
    {"lload             ", k_u1},      // 22
    {"fload             ", k_u1},      // 23
    {"dload             ", k_u1},      // 24
    {"aload             ", k_u1},      // 25
    {"iload_0", k_none},               // 26
    {"iload_1", k_none},               // 27
    {"iload_2", k_none},               // 28
    {"iload_3", k_none},               // 29
    {"lload_0", k_none},               // 30
    {"lload_1", k_none},               // 31
    {"lload_2", k_none},               // 32
    {"lload_3", k_none},               // 33
    {"fload_0", k_none},               // 34
    {"fload_1", k_none},               // 35
    {"fload_2", k_none},               // 36
    {"fload_3", k_none},               // 37
    {"dload_0", k_none},               // 38
    {"dload_1", k_none},               // 39
    {"dload_2", k_none},               // 40
    {"dload_3", k_none},               // 41
    {"aload_0", k_none},               // 42
    {"aload_1", k_none},               // 43
    {"aload_2", k_none},               // 44
    {"aload_3", k_none},               // 45
    {"iaload", k_none},                // 46
    {"laload", k_none},                // 47
    {"faload", k_none},                // 48
    {"daload", k_none},                // 49
    {"aaload", k_none},                // 50
    {"baload", k_none},                // 51
    {"caload", k_none},                // 52
    {"saload", k_none},                // 53
    {"istore            ", k_u1},      // 54
    {"lstore            ", k_u1},      // 55
    {"fstore            ", k_u1},      // 56
    {"dstore            ", k_u1},      // 57
    {"astore            ", k_u1},      // 58
    {"istore_0", k_none},              // 59
    {"istore_1", k_none},              // 60
    {"istore_2", k_none},              // 61
    {"istore_3", k_none},              // 62
    {"lstore_0", k_none},              // 63
    {"lstore_1", k_none},              // 64
    {"lstore_2", k_none},              // 65
    {"lstore_3", k_none},              // 66
    {"fstore_0", k_none},              // 67
    {"fstore_1", k_none},              // 68
    {"fstore_2", k_none},              // 69
    {"fstore_3", k_none},              // 70
    {"dstore_0", k_none},              // 71
    {"dstore_1", k_none},              // 72
    {"dstore_2", k_none},              // 73
    {"dstore_3", k_none},              // 74
    {"pstore_0", k_none},              // 75
    {"pstore_1", k_none},              // 76
    {"pstore_2", k_none},              // 77
    {"pstore_3", k_none},              // 78
    {"iastore", k_none},               // 79
    {"lastore", k_none},               // 80
    {"fastore", k_none},               // 81
    {"dastore", k_none},               // 82
    {"aastore", k_none},               // 83
    {"bastore", k_none},               // 84
    {"castore", k_none},               // 85
    {"sastore", k_none},               // 86
    {"pop", k_none},                   // 87
    {"pop2", k_none},                  // 88
    {"dup", k_none},                   // 89
    {"dup_x1", k_none},                // 90
    {"dup_x2", k_none},                // 91
    {"dup2", k_none},                  // 92
    {"dup2_x1", k_none},               // 93
    {"dup2_x2", k_none},               // 94
    {"swap", k_none},                  // 95
    {"iadd", k_none},                  // 96
    {"ladd", k_none},                  // 97
    {"fadd", k_none},                  // 98
    {"dadd", k_none},                  // 99
    {"isub", k_none},                  // 100
    {"lsub", k_none},                  // 101
    {"fsub", k_none},                  // 102
    {"dsub", k_none},                  // 103
    {"imul", k_none},                  // 104
    {"lmul", k_none},                  // 105
    {"fmul", k_none},                  // 106
    {"dmul", k_none},                  // 107
    {"idiv", k_none},                  // 108
    {"ldiv", k_none},                  // 109
    {"fdiv", k_none},                  // 110
    {"ddiv", k_none},                  // 111
    {"irem", k_none},                  // 112
    {"lrem", k_none},                  // 113
    {"frem", k_none},                  // 114
    {"drem", k_none},                  // 115
    {"ineg", k_none},                  // 116
    {"lneg", k_none},                  // 117
    {"fneg", k_none},                  // 118
    {"dneg", k_none},                  // 119
    {"ishl", k_none},                  // 120
    {"lshl", k_none},                  // 121
    {"ishr", k_none},                  // 122
    {"lshr", k_none},                  // 123
    {"iushr", k_none},                 // 124
    {"lushr", k_none},                 // 125
    {"iand", k_none},                  // 126
    {"land", k_none},                  // 127
    {"ior", k_none},                   // 128
    {"lor", k_none},                   // 129
    {"ixor", k_none},                  // 130
    {"lxor", k_none},                  // 131
    {"iinc              ", k_u1_u1},   // 132
    {"i2l", k_none},                   // 133
    {"i2f", k_none},                   // 134
    {"i2d", k_none},                   // 135
    {"l2i", k_none},                   // 136
    {"l2f", k_none},                   // 137
    {"l2d", k_none},                   // 138
    {"f2i", k_none},                   // 139
    {"f2l", k_none},                   // 140
    {"f2d", k_none},                   // 141
    {"d2i", k_none},                   // 142
    {"d2l", k_none},                   // 143
    {"d2f", k_none},                   // 144
    {"int2byte", k_none},              // 145
    {"int2char", k_none},              // 146
    {"int2short", k_none},             // 147
    {"lcmp", k_none},                  // 148
    {"fcmpl", k_none},                 // 149
    {"fcmpg", k_none},                 // 150
    {"dcmpl", k_none},                 // 151
    {"dcmpg", k_none},                 // 152
    {"ifeq            ", k_branch},    // 153
    {"ifne            ", k_branch},    // 154
    {"iflt            ", k_branch},    // 155
    {"ifge            ", k_branch},    // 156
    {"ifgt            ", k_branch},    // 157
    {"ifle            ", k_branch},    // 158
    {"if_icmpeq       ", k_branch},    // 159
    {"if_icmpne       ", k_branch},    // 160
    {"if_icmplt       ", k_branch},    // 161
    {"if_icmpge       ", k_branch},    // 162
    {"if_icmpgt       ", k_branch},    // 163
    {"if_icmple       ", k_branch},    // 164
    {"if_acmpeq       ", k_branch},    // 165
    {"if_acmpne       ", k_branch},    // 166
    {"goto            ", k_branch},    // 167
    {"jsr             ", k_branch},    // 168
    {"ret             ", k_u1},        // 169
    {"tableswitch  ", k_table},        // 170
    {"lookupswitch ", k_lookup},       // 171
    {"ireturn", k_none},               // 172
    {"lreturn", k_none},               // 173
    {"freturn", k_none},               // 174
    {"dreturn", k_none},               // 175
    {"areturn", k_none},               // 176
    {"return", k_none},                // 177
    {"getstatic       ", k_pool2},     // 178
    {"putstatic       ", k_pool2},     // 179
    {"getfield        ", k_pool2},     // 180
    {"putfield        ", k_pool2},     // 181
    {"invokevirtual   ", k_pool2},     // 182
    {"invokenonvirtual", k_pool2},     // 183
    {"invokestatic    ", k_pool2},     // 184
    {"invokeinterface ", k_u2_u1_u1},  // 185
    {"ungueltiger opcode", k_none},    // 186
    {"new             ", k_pool2},     // 187
    {"newarray", k_newarray},          // 188
    {"anewarray       ", k_pool2},     // 189
    {"arraylength", k_none},           // 190
    {"athrow", k_none},                // 191
    {"checkcast       ", k_pool2},     // 192
    {"instanceof      ", k_pool2},     // 193
    {"monitorenter", k_none},          // 194
    {"monitorexit", k_none},           // 195
    {"", k_wide},                      // 196
    {"multianewarray  ", k_u2_u1},     // 197
    {"ifnull          ", k_u2},        // 198
    {"ifnonnull       ", k_u2},        // 199
    {"goto_w      ", k_u4},            // 200
    {"jsr_w       ", k_u4},            // 201
    {"breakpoint", k_none},            // 202
    {"ungueltiger opcode", k_none},    // 203
    {"ungueltiger opcode", k_none},    // 204
    {"ungueltiger opcode", k_u2},      // 205
    {"ungueltiger opcode", k_none},    // 206
    {"ungueltiger opcode", k_none},    // 207
    {"ungueltiger opcode", k_none},    // 208
    {"ret_w           ", k_none},      // 209
    {"ungueltiger opcode", k_none},    // 210
}};

// The mnemonics alone, taken from opcodes at compile time so that the two can't drift apart. It
// has 211 entries, so a byte above 210 must be brought down to 210 before it is used as an index
// here.
inline constexpr std::array<std::string_view, 211> mnem = [] {
    std::array<std::string_view, 211> m{};
    // Only the views are copied; they point at the same literals as the rows of opcodes.
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = opcodes[i].mnem;
    return m;
}();

// The operand kinds alone, with an entry for every byte value, so that an opcode byte can index it
// without a range check. Bytes 211 to 255 give k_none, the kind of row 210, so a byte such as 255
// gets the same kind whether or not it was first brought down to 210.
inline constexpr std::array<std::uint8_t, 256> typ = [] {
    std::array<std::uint8_t, 256> t{};
    // The bound is the 211 rows of opcodes and not the 256 entries of t, as there is no row to
    // read past 210; the remaining entries keep the zero they were initialised with.
    for (std::size_t i = 0; i < opcodes.size(); ++i) t[i] = opcodes[i].typ;
    return t;
}();

}  // namespace klasdump
