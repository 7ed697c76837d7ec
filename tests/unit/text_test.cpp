// Unit tests of the text converters and the attribute-name registry.
#include <gtest/gtest.h>

#include <string>

#include "fields.h"
#include "harness.h"
#include "listing.h"
#include "text.h"

namespace klasdump {
namespace {

// The converter works in place and returns the new length, so it gets a private copy of the bytes
// and only the part up to that length is the result.
std::string convert(int (*converter)(std::uint8_t*, int), std::string bytes)
{
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    const int length = converter(p, static_cast<int>(bytes.size()));
    return bytes.substr(0, static_cast<std::size_t>(length));
}

// The location that ended the run inside convert, or 0 when it returned.
int stop_location(int (*converter)(std::uint8_t*, int), const std::string& bytes)
{
    // Each row starts from a reset state, since the row before it may have stopped in the middle
    // of a conversion.
    harness::reset();
    try {
        convert(converter, bytes);
    } catch (const harness::Stop& stop) {
        return stop.location;
    }
    return 0;
}

TEST(Text, Utf8Converts)
{
    harness::reset();
    // Two-byte forms carry 5 + 6 bits: c3 a9 gives 3 * 64 + 0x29 = 0xe9, one output byte, while c7
    // bf gives 0x1ff, which is above 255 and becomes '?'.
    const struct {
        std::string in, out;
    } rows[] = {
        {"", ""},
        {"Code", "Code"},
        {"caf\xc3\xa9", "caf\xe9"},
        {"\xe2\x82\xac", "?"},     // above 255
        {"\xe0\x83\xbf", "\xff"},  // overlong three-byte form of 0xff
        {"\xe8\x83\xbf", "?"},     // lead bit 3 set: 0x80ff, which its low three bits would hide
        {std::string("\xc0\x80", 2), std::string(1, '\0')},
        {"\xc1\x81", "A"},  // overlong A
        {"a\nb", "a\nb"},
        {"\xc7\xbf\x7f", "?\x7f"},
        {"\xc3\xbf\xc4\x80", "\xff?"},  // 255 stays one byte, 256 is past 8 bits
    };
    for (const auto& row : rows) EXPECT_EQ(convert(utf8_to_text, row.in), row.out) << row.in;
}

TEST(Text, Utf8ErrorsEndTheRunAtTheirLocation)
{
    // The location tells the errors apart: 8 a raw zero byte, 9 a continuation byte where a
    // character should start, 10 a bad second byte of two, 11 and 12 a bad second or third byte of
    // three, 13 a four-byte lead, 14 input that ends inside a character.
    const struct {
        std::string in;
        int location;
    } rows[] = {
        {std::string("a\0", 2), 8},
        {"\x80", 9},
        {"\xbf", 9},
        {"\xc3\x41", 10},
        {"\xc3\xc3", 10},  // 11xxxxxx starts a character, it continues none
        {"\xe2\x41\x82", 11},
        {"\xe2\xc2\x82", 11},
        {"\xe2\x82\x41", 12},
        {"\xe2\x82\xc2", 12},
        {"\xf0\x90\x80\x80", 13},
        {"\xc3", 14},
        {"\xe2\x82", 14},
    };
    for (const auto& row : rows)
        EXPECT_EQ(stop_location(utf8_to_text, row.in), row.location) << row.in;
}

TEST(Text, UnicodeConverts)
{
    harness::reset();
    // Each character is two bytes, high byte first. The explicit lengths keep the zero bytes, at
    // which a plain literal would be cut off.
    EXPECT_EQ(convert(unicode_to_text, std::string("\0A\0B", 4)), "AB");
    EXPECT_EQ(convert(unicode_to_text, "\x04\x1f"), "?");
    EXPECT_EQ(convert(unicode_to_text, std::string("\0\xff\x01\0", 4)), "\xff?");  // 255, 256
    // A zero character is accepted here, unlike the raw zero byte in UTF-8 input, which stops at
    // location 8.
    EXPECT_EQ(convert(unicode_to_text, std::string(2, '\0')), std::string(1, '\0'));
    EXPECT_EQ(convert(unicode_to_text, ""), "");
    // An odd byte count stops the run, even after a complete pair.
    EXPECT_EQ(stop_location(unicode_to_text, std::string(1, 'A')), 7);
    EXPECT_EQ(stop_location(unicode_to_text, std::string("\0A\0", 3)), 7);
}

TEST(Text, CmpstrIsExact)
{
    const auto eq = [](std::string bytes, const char* name) {
        return cmpstr(reinterpret_cast<const std::uint8_t*>(bytes.data()), name,
                      static_cast<int>(bytes.size()));
    };
    EXPECT_EQ(eq("Code", "Code"), 1);
    EXPECT_EQ(eq("code", "Code"), 0);
    // A shared prefix is no match, whichever side is longer, and neither is empty input.
    EXPECT_EQ(eq("Codes", "Code"), 0);
    EXPECT_EQ(eq("Cod", "Code"), 0);
    EXPECT_EQ(eq("", "Code"), 0);
}

TEST(Text, RegistryKeepsTheLastIndexOfEachName)
{
    harness::reset();
    const auto see = [](int index, std::string text) {
        test_for_attr_name(reinterpret_cast<const std::uint8_t*>(text.data()),
                           static_cast<int>(text.size()), index);
    };
    see(5, "Code");
    see(7, "Exceptions");
    see(8, "code");
    // The second "Code" replaces index 5 with 9.
    see(9, "Code");
    see(10, "Exeption");
    EXPECT_EQ(registry[at(AttrKind::Code)], 9);
    EXPECT_EQ(registry[at(AttrKind::Exeption)], 10);
    // Names not seen since the reset keep index 0.
    EXPECT_EQ(registry[at(AttrKind::SourceFile)], 0);
    EXPECT_EQ(registry[at(AttrKind::LocalVariableTable)], 0);
}

}  // namespace
}  // namespace klasdump
