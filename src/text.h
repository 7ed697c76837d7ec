// Text conversion of Utf8 and Unicode constants to 8-bit text, and the attribute-name registry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace klasdump {

// The attributes known by name, in the order in which names are tried and kinds decided.
enum class AttrKind : std::uint8_t {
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

// A kind as the index of its row in the tables below.
constexpr std::size_t at(AttrKind kind)
{
    return static_cast<std::size_t>(kind);
}

inline constexpr std::size_t known_attrs = at(AttrKind::unknown);  // the kinds known by name

inline constexpr std::array<AttrName, known_attrs> attr_names{{
    {AttrKind::SourceFile, "SourceFile"},
    {AttrKind::ConstantValue, "ConstantValue"},
    {AttrKind::Code, "Code"},
    {AttrKind::Exeption, "Exeption"},
    {AttrKind::LineNumberTable, "LineNumberTable"},
    {AttrKind::LocalVariableTable, "LocalVariableTable"},
}};

consteval bool attr_names_in_kind_order()
{
    for (std::size_t k = 0; k < attr_names.size(); ++k) {
        if (at(attr_names[k].kind) != k) return false;
    }
    return true;
}
static_assert(attr_names_in_kind_order(), "attr_names is indexed by AttrKind");

// The attribute-name registry: by kind, the pool index of the last Utf8 entry with that name; 0
// while none was seen.
inline std::array<int, known_attrs> registry{};

// Both convert in place (the text never outgrows its bytes) and return the text's length.
int utf8_to_text(std::uint8_t* bytes, int count);
int unicode_to_text(std::uint8_t* bytes, int count);

// Remembers index, a Utf8 entry's pool index, under the known name that text equals, if any.
void test_for_attr_name(const std::uint8_t* text, int length, int index);

// 1 when the count bytes equal the NUL-terminated name, else 0.
int cmpstr(const std::uint8_t* bytes, const char* name, int count);

}  // namespace klasdump
