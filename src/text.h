// Text conversion of Utf8 and Unicode constants to 8-bit text, and the attribute-name registry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// The attributes known by name, in the order in which names are tried and kinds decided.
enum AttrKind : std::uint8_t {
    SourceFile,
    ConstantValue,
    Code,
    Exeption,
    LineNumberTable,
    LocalVariableTable,
    unknown,  // a name index matching none
};

struct AttrName {
    AttrKind kind;
    std::string_view text;  // NUL-terminated literal
};

inline constexpr std::array<AttrName, unknown> attr_names{{
    {SourceFile, "SourceFile"},
    {ConstantValue, "ConstantValue"},
    {Code, "Code"},
    {Exeption, "Exeption"},
    {LineNumberTable, "LineNumberTable"},
    {LocalVariableTable, "LocalVariableTable"},
}};

consteval bool attr_names_in_kind_order()
{
    for (std::size_t k = 0; k < attr_names.size(); ++k) {
        if (attr_names[k].kind != k) return false;
    }
    return true;
}
static_assert(attr_names_in_kind_order(), "attr_names is indexed by AttrKind");

// The attribute-name registry: by kind, the pool index of the last Utf8 entry with that name; 0
// while none was seen.
inline std::array<int, unknown> registry{};

// Both convert in place (the text never outgrows its bytes) and return the text's length.
int utf8_to_text(std::uint8_t* bytes, int count);
int unicode_to_text(std::uint8_t* bytes, int count);

// Remembers index, a Utf8 entry's pool index, under the known name that text equals, if any.
void test_for_attr_name(const std::uint8_t* text, int length, int index);

// 1 when the count bytes equal the NUL-terminated name, else 0.
int cmpstr(const std::uint8_t* bytes, const char* name, int count);

}  // namespace klasdump
