// Constant pool: the walk over all entries, one line each.
#include "pool.h"

#include <array>
#include <string_view>

#include "driver.h"
#include "input.h"
#include "listing.h"
#include "text.h"

namespace klasdump {

namespace {

enum class Layout { none, utf8, unicode, u4, two_u4, u2, two_u2 };

struct Constant {
    Layout layout;
    std::string_view label;
    std::string_view between;  // label of the second index
};

// By tag; tag 0 is no constant.
constexpr std::array<Constant, 13> constants{{
    {Layout::none, "", ""},
    {Layout::utf8, "Utf8: ", ""},
    {Layout::unicode, "Unicode: ", ""},
    {Layout::u4, "Integer   ", ""},
    {Layout::u4, "Float     ", ""},
    {Layout::two_u4, "Long      ", ""},
    {Layout::two_u4, "Double    ", ""},
    {Layout::u2, "Class     name : ", ""},
    {Layout::u2, "String    text : ", ""},
    {Layout::two_u2, "Fieldref  class: ", "  name+typ : "},
    {Layout::two_u2, "Methodref class: ", "  name+typ : "},
    {Layout::two_u2, "Interface class: ", "  name+typ: "},
    {Layout::two_u2, "Name+Typ  name : ", "  signature: "},
}};

// The string bytes stay in buf after the prefix, where they are converted and written from.
void out_text(const Constant& c)
{
    const int count = get2();
    const int at = posb;
    for (int i = 0; i < count; ++i) get1();
    out_code();
    out_string(c.label);
    std::uint8_t* const text = &buf[static_cast<std::size_t>(at)];
    int length = 0;
    if (c.layout == Layout::utf8) {
        length = utf8_to_text(text, count);
        test_for_attr_name(text, length);
    } else {
        length = unicode_to_text(text, count);
    }
    for (int i = 0; i < length; ++i) out_byte(text[i]);
}

void out_constant()
{
    const int tag = get1();
    if (tag == 0 || tag >= static_cast<int>(constants.size())) ende(5, 6);
    const Constant& c = constants[static_cast<std::size_t>(tag)];
    switch (c.layout) {
    case Layout::utf8:
    case Layout::unicode:
        out_text(c);
        break;
    case Layout::u4: {
        const std::int32_t v = get4();
        out_code();
        out_string(c.label);
        out_hex4(static_cast<std::uint32_t>(v));
        break;
    }
    case Layout::two_u4: {
        const std::int32_t high = get4();
        const std::int32_t low = get4();
        out_code();
        out_string(c.label);
        out_hex4(static_cast<std::uint32_t>(high));
        out_hex4(static_cast<std::uint32_t>(low));
        ++nested[posn];  // a Long or Double takes two pool indices
        break;
    }
    case Layout::u2: {
        const int index = get2();
        out_code();
        out_string(c.label);
        out_hex2(static_cast<std::uint32_t>(index));
        break;
    }
    case Layout::two_u2: {
        const int first = get2();
        const int second = get2();
        out_code();
        out_string(c.label);
        out_hex2(static_cast<std::uint32_t>(first));
        out_string(c.between);
        out_hex2(static_cast<std::uint32_t>(second));
        break;
    }
    case Layout::none:
        break;
    }
}

}  // namespace

void out_pool(int count)
{
    enter_level(1);  // pool indices start at 1
    while (nested[posn] < static_cast<std::uint32_t>(count)) {
        out_constant();
        ++nested[posn];
    }
    leave_level();
}

}  // namespace klasdump
