// Opcode table: the mnemonic and operand kind of every opcode of the early instruction set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// Operand kinds: what follows the opcode byte and how it is shown.
enum Kind : std::uint8_t {
    k_none = 0,       // nothing
    k_u1 = 1,         // 1 byte, 2 digits
    k_u2 = 2,         // 2 bytes, 4 digits
    k_u4 = 3,         // 4 bytes, 8 digits
    k_u1_u1 = 4,      // 1 byte, 1 byte
    k_u2_u1 = 5,      // 2 bytes, 1 byte
    k_branch = 6,     // 2-byte offset, shown as its target
    k_table = 7,      // tableswitch
    k_lookup = 8,     // lookupswitch
    k_u2_u1_u1 = 9,   // 2 bytes, 1 byte, 1 byte
    k_newarray = 10,  // array type
    k_wide = 11,      // wide prefix: index high byte, opcode, index low byte
};

struct Opcode {
    std::string_view mnem;  // NUL-terminated, trailing blanks align the first operand
    std::uint8_t typ;       // operand kind
};

inline constexpr std::string_view invalid_opcode = "ungueltiger opcode";

// Indexed by opcode; bytes above 210 are read as 210.
inline constexpr std::array<Opcode, 211> opcodes{{
    {"nop", 0},                 // 0
    {"aconst_null", 0},         // 1
    {"iconst_ml", 0},           // 2
    {"iconst_0", 0},            // 3
    {"iconst_1", 0},            // 4
    {"iconst_2", 0},            // 5
    {"iconst_3", 0},            // 6
    {"iconst_4", 0},            // 7
    {"iconst_5", 0},            // 8
    {"lconst_0", 0},            // 9
    {"lconst_1", 0},            // 10
    {"fconst_0", 0},            // 11
    {"fconst_1", 0},            // 12
    {"fconst_2", 0},            // 13
    {"dconst_0", 0},            // 14
    {"dconst_1", 0},            // 15
    {"bipush            ", 1},  // 16
    {"sipush          ", 2},    // 17
    {"ldc1              ", 1},  // 18
    {"ldc2            ", 2},    // 19
    {"ldc2w           ", 2},    // 20
    {"iload             ", 1},  // 21
    {"lload             ", 1},  // 22
    {"fload             ", 1},  // 23
    {"dload             ", 1},  // 24
    {"aload             ", 1},  // 25
    {"iload_0", 0},             // 26
    {"iload_1", 0},             // 27
    {"iload_2", 0},             // 28
    {"iload_3", 0},             // 29
    {"lload_0", 0},             // 30
    {"lload_1", 0},             // 31
    {"lload_2", 0},             // 32
    {"lload_3", 0},             // 33
    {"fload_0", 0},             // 34
    {"fload_1", 0},             // 35
    {"fload_2", 0},             // 36
    {"fload_3", 0},             // 37
    {"dload_0", 0},             // 38
    {"dload_1", 0},             // 39
    {"dload_2", 0},             // 40
    {"dload_3", 0},             // 41
    {"aload_0", 0},             // 42
    {"aload_1", 0},             // 43
    {"aload_2", 0},             // 44
    {"aload_3", 0},             // 45
    {"iaload", 0},              // 46
    {"laload", 0},              // 47
    {"faload", 0},              // 48
    {"daload", 0},              // 49
    {"aaload", 0},              // 50
    {"baload", 0},              // 51
    {"caload", 0},              // 52
    {"saload", 0},              // 53
    {"istore            ", 1},  // 54
    {"lstore            ", 1},  // 55
    {"fstore            ", 1},  // 56
    {"dstore            ", 1},  // 57
    {"astore            ", 1},  // 58
    {"istore_0", 0},            // 59
    {"istore_1", 0},            // 60
    {"istore_2", 0},            // 61
    {"istore_3", 0},            // 62
    {"lstore_0", 0},            // 63
    {"lstore_1", 0},            // 64
    {"lstore_2", 0},            // 65
    {"lstore_3", 0},            // 66
    {"fstore_0", 0},            // 67
    {"fstore_1", 0},            // 68
    {"fstore_2", 0},            // 69
    {"fstore_3", 0},            // 70
    {"dstore_0", 0},            // 71
    {"dstore_1", 0},            // 72
    {"dstore_2", 0},            // 73
    {"dstore_3", 0},            // 74
    {"pstore_0", 0},            // 75
    {"pstore_1", 0},            // 76
    {"pstore_2", 0},            // 77
    {"pstore_3", 0},            // 78
    {"iastore", 0},             // 79
    {"lastore", 0},             // 80
    {"fastore", 0},             // 81
    {"dastore", 0},             // 82
    {"aastore", 0},             // 83
    {"bastore", 0},             // 84
    {"castore", 0},             // 85
    {"sastore", 0},             // 86
    {"pop", 0},                 // 87
    {"pop2", 0},                // 88
    {"dup", 0},                 // 89
    {"dup_x1", 0},              // 90
    {"dup_x2", 0},              // 91
    {"dup2", 0},                // 92
    {"dup2_x1", 0},             // 93
    {"dup2_x2", 0},             // 94
    {"swap", 0},                // 95
    {"iadd", 0},                // 96
    {"ladd", 0},                // 97
    {"fadd", 0},                // 98
    {"dadd", 0},                // 99
    {"isub", 0},                // 100
    {"lsub", 0},                // 101
    {"fsub", 0},                // 102
    {"dsub", 0},                // 103
    {"imul", 0},                // 104
    {"lmul", 0},                // 105
    {"fmul", 0},                // 106
    {"dmul", 0},                // 107
    {"idiv", 0},                // 108
    {"ldiv", 0},                // 109
    {"fdiv", 0},                // 110
    {"ddiv", 0},                // 111
    {"irem", 0},                // 112
    {"lrem", 0},                // 113
    {"frem", 0},                // 114
    {"drem", 0},                // 115
    {"ineg", 0},                // 116
    {"lneg", 0},                // 117
    {"fneg", 0},                // 118
    {"dneg", 0},                // 119
    {"ishl", 0},                // 120
    {"lshl", 0},                // 121
    {"ishr", 0},                // 122
    {"lshr", 0},                // 123
    {"iushr", 0},               // 124
    {"lushr", 0},               // 125
    {"iand", 0},                // 126
    {"land", 0},                // 127
    {"ior", 0},                 // 128
    {"lor", 0},                 // 129
    {"ixor", 0},                // 130
    {"lxor", 0},                // 131
    {"iinc              ", 4},  // 132
    {"i2l", 0},                 // 133
    {"i2f", 0},                 // 134
    {"i2d", 0},                 // 135
    {"l2i", 0},                 // 136
    {"l2f", 0},                 // 137
    {"l2d", 0},                 // 138
    {"f2i", 0},                 // 139
    {"f2l", 0},                 // 140
    {"f2d", 0},                 // 141
    {"d2i", 0},                 // 142
    {"d2l", 0},                 // 143
    {"d2f", 0},                 // 144
    {"int2byte", 0},            // 145
    {"int2char", 0},            // 146
    {"int2short", 0},           // 147
    {"lcmp", 0},                // 148
    {"fcmpl", 0},               // 149
    {"fcmpg", 0},               // 150
    {"dcmpl", 0},               // 151
    {"dcmpg", 0},               // 152
    {"ifeq            ", 6},    // 153
    {"ifne            ", 6},    // 154
    {"iflt            ", 6},    // 155
    {"ifge            ", 6},    // 156
    {"ifgt            ", 6},    // 157
    {"ifle            ", 6},    // 158
    {"if_icmpeq       ", 6},    // 159
    {"if_icmpne       ", 6},    // 160
    {"if_icmplt       ", 6},    // 161
    {"if_icmpge       ", 6},    // 162
    {"if_icmpgt       ", 6},    // 163
    {"if_icmple       ", 6},    // 164
    {"if_acmpeq       ", 6},    // 165
    {"if_acmpne       ", 6},    // 166
    {"goto            ", 6},    // 167
    {"jsr             ", 6},    // 168
    {"ret             ", 1},    // 169
    {"tableswitch  ", 7},       // 170
    {"lookupswitch ", 8},       // 171
    {"ireturn", 0},             // 172
    {"lreturn", 0},             // 173
    {"freturn", 0},             // 174
    {"dreturn", 0},             // 175
    {"areturn", 0},             // 176
    {"return", 0},              // 177
    {"getstatic       ", 2},    // 178
    {"putstatic       ", 2},    // 179
    {"getfield        ", 2},    // 180
    {"putfield        ", 2},    // 181
    {"invokevirtual   ", 2},    // 182
    {"invokenonvirtual", 2},    // 183
    {"invokestatic    ", 2},    // 184
    {"invokeinterface ", 9},    // 185
    {"ungueltiger opcode", 0},  // 186
    {"new             ", 2},    // 187
    {"newarray", 10},           // 188
    {"anewarray       ", 2},    // 189
    {"arraylength", 0},         // 190
    {"athrow", 0},              // 191
    {"checkcast       ", 2},    // 192
    {"instanceof      ", 2},    // 193
    {"monitorenter", 0},        // 194
    {"monitorexit", 0},         // 195
    {"", 11},                   // 196
    {"multianewarray  ", 5},    // 197
    {"ifnull          ", 2},    // 198
    {"ifnonnull       ", 2},    // 199
    {"goto_w      ", 3},        // 200
    {"jsr_w       ", 3},        // 201
    {"breakpoint", 0},          // 202
    {"ungueltiger opcode", 0},  // 203
    {"ungueltiger opcode", 0},  // 204
    {"ungueltiger opcode", 2},  // 205
    {"ungueltiger opcode", 0},  // 206
    {"ungueltiger opcode", 0},  // 207
    {"ungueltiger opcode", 0},  // 208
    {"ret_w           ", 0},    // 209
    {"ungueltiger opcode", 0},  // 210
}};

inline constexpr std::array<std::string_view, 211> mnem = [] {
    std::array<std::string_view, 211> m{};
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = opcodes[i].mnem;
    return m;
}();

inline constexpr std::array<std::uint8_t, 256> typ = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t i = 0; i < opcodes.size(); ++i) t[i] = opcodes[i].typ;
    return t;
}();

}  // namespace klasdump
