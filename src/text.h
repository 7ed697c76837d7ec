// Text conversion of Utf8 and Unicode constants to 8-bit text, and the attribute-name registry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// Pool index of the last Utf8 entry with each known attribute name; 0 while none was seen.
inline int SourceFile = 0;          // "SourceFile"
inline int ConstantValue = 0;       // "ConstantValue"
inline int Code = 0;                // "Code"
inline int Exeption = 0;            // "Exeption"
inline int LineNumberTable = 0;     // "LineNumberTable"
inline int LocalVariableTable = 0;  // "LocalVariableTable"

struct AttrName {
    std::string_view text;  // NUL-terminated literal
    int* index;             // its registry global
};

// In the order in which names are tried and attribute kinds are decided.
inline constexpr std::array<AttrName, 6> attr_names{{
    {"SourceFile", &SourceFile},
    {"ConstantValue", &ConstantValue},
    {"Code", &Code},
    {"Exeption", &Exeption},
    {"LineNumberTable", &LineNumberTable},
    {"LocalVariableTable", &LocalVariableTable},
}};

// Both convert in place (the text never outgrows its bytes) and return the text's length.
int utf8_to_text(std::uint8_t* bytes, int count);
int unicode_to_text(std::uint8_t* bytes, int count);

// Remembers the current pool index under the known name that text equals, if any.
void test_for_attr_name(const std::uint8_t* text, int length);

// 1 when the count bytes equal the NUL-terminated name, else 0.
int cmpstr(const std::uint8_t* bytes, const char* name, int count);

}  // namespace klasdump
