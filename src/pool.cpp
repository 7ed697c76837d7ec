// Constant pool: the walk over all entries, one line each.
#include "pool.h"

#include <array>
#include <string_view>

#include "fields.h"
#include "input.h"
#include "listing.h"
#include "report.h"
#include "text.h"

namespace klasdump {

namespace {

enum class Layout { none, utf8, unicode, numbers };

struct Constant {
    Layout layout;
    int width;  // bytes of each number: 2 (an index) or 4
    int count;  // numbers after the tag
    int slots;  // pool indices the entry takes
    std::string_view label;
    std::string_view between;    // written between the two numbers
    std::array<Wants, 2> names;  // what each index names
};

// By tag; tag 0 is no constant.
// One row a tag, its columns aligned under the legend.
// clang-format off
//  layout          width count slots label              between          names
constexpr std::array<Constant, 13> constants{{
    {Layout::none,    0, 0, 1, "",                  "",              {}},
    {Layout::utf8,    0, 0, 1, "Utf8: ",            "",              {}},
    {Layout::unicode, 0, 0, 1, "Unicode: ",         "",              {}},
    {Layout::numbers, 4, 1, 1, "Integer   ",        "",              {}},
    {Layout::numbers, 4, 1, 1, "Float     ",        "",              {}},
    {Layout::numbers, 4, 2, 2, "Long      ",        "",              {}},
    {Layout::numbers, 4, 2, 2, "Double    ",        "",              {}},
    {Layout::numbers, 2, 1, 1, "Class     name : ", "",              {wants_text}},
    {Layout::numbers, 2, 1, 1, "String    text : ", "",              {wants_text}},
    {Layout::numbers, 2, 2, 1, "Fieldref  class: ", "  name+typ : ", {wants_class, wants_name_and_type}},
    {Layout::numbers, 2, 2, 1, "Methodref class: ", "  name+typ : ", {wants_class, wants_name_and_type}},
    {Layout::numbers, 2, 2, 1, "Interface class: ", "  name+typ: ",  {wants_class, wants_name_and_type}},
    {Layout::numbers, 2, 2, 1, "Name+Typ  name : ", "  signature: ", {wants_text, wants_text}},
}};
// clang-format on

// The string bytes stay in buf after the prefix, where they are converted and written from.
void out_text(const Constant& c, int tag)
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
        test_for_attr_name(text, length, static_cast<int>(nested[static_cast<std::size_t>(posn)]));
    } else {
        length = unicode_to_text(text, count);
    }
    if constexpr (recording) record_constant(nested[posn], tag, column_of(), length);
    out_chars(text, length);
}

// Indices as 4 hex digits, 32-bit words as 8, all read before the line is written.
void out_numbers(const Constant& c, int tag)
{
    std::array<std::uint32_t, 2> values{};
    for (int i = 0; i < c.count; ++i) {
        values[static_cast<std::size_t>(i)] =
            c.width == 2 ? static_cast<std::uint32_t>(get2()) : static_cast<std::uint32_t>(get4());
    }
    out_code();
    if constexpr (recording) record_constant(nested[posn], tag, 0, 0);
    out_string(c.label);
    for (int i = 0; i < c.count; ++i) {
        if (i > 0) out_string(c.between);
        const std::uint32_t v = values[static_cast<std::size_t>(i)];
        if (c.width == 2) {
            if constexpr (recording)
                record_reference(v, c.names[static_cast<std::size_t>(i)], column_of(), 4);
            out_hex2(v);
        } else {
            out_hex4(v);
        }
    }
}

void out_constant()
{
    const int tag = get1();
    if (tag == 0 || tag >= static_cast<int>(constants.size())) ende(5, 6);
    const Constant& c = constants[static_cast<std::size_t>(tag)];
    if (c.layout == Layout::numbers) {
        out_numbers(c, tag);
    } else {
        out_text(c, tag);
    }
    nested[posn] += static_cast<std::uint32_t>(c.slots - 1);  // a Long or Double takes two
}

}  // namespace

void out_pool(int count)
{
    enter_level(Table::pool, 1, static_cast<std::uint32_t>(count));  // pool indices start at 1
    while (nested[posn] < static_cast<std::uint32_t>(count)) {
        out_constant();
        ++nested[posn];
    }
    leave_level();
}

}  // namespace klasdump
