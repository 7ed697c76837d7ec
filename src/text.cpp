// Text conversion of Utf8 and Unicode constants, and the attribute-name registry.
#include "text.h"

#include "input.h"
#include "records.h"
#include "report.h"

namespace klasdump {

namespace {

// Ends the run at location for the byte at, the one the check judged, of a text that ends at end:
// the text is the last that was read, so end stands for the offset posf.
[[noreturn]] void fault(const std::uint8_t* at, const std::uint8_t* end, int location, int message)
{
    if constexpr (recording) judge(posf - static_cast<std::uint64_t>(end - at));
    ende(location, message);
}

// The continuation byte at pos of the character that lead starts, checked only when it is
// reached; a character cut by the end is judged by its lead.
std::uint32_t continuation(const std::uint8_t* lead, const std::uint8_t* pos,
                           const std::uint8_t* end, int cut, int bad)
{
    if (pos >= end) fault(lead, end, cut, 12);
    if ((*pos & 0xc0) != 0x80) fault(pos, end, bad, 12);
    return *pos & 0x3fu;
}

}  // namespace

int utf8_to_text(std::uint8_t* bytes, int count)
{
    const std::uint8_t* in = bytes;
    const std::uint8_t* const end = bytes + count;
    std::uint8_t* out = bytes;
    while (in < end) {
        const std::uint32_t lead = *in;
        std::uint32_t value = 0;
        if (lead == 0) {
            fault(in, end, 8, 12);
        } else if (lead < 0x80) {
            value = lead;
            in += 1;
        } else if (lead < 0xc0) {
            fault(in, end, 9, 12);
        } else if (lead < 0xe0) {
            // Overlong forms decode by the same formula: c0 80 gives a zero byte.
            value = (lead & 0x1f) << 6 | continuation(in, in + 1, end, 14, 10);
            in += 2;
        } else if (lead < 0xf0) {
            value = (lead & 0x0f) << 12 | continuation(in, in + 1, end, 14, 11) << 6;
            value |= continuation(in, in + 2, end, 14, 12);
            in += 3;
        } else {
            fault(in, end, 13, 12);
        }
        *out++ = value > 255 ? '?' : static_cast<std::uint8_t>(value);
    }
    return static_cast<int>(out - bytes);
}

int unicode_to_text(std::uint8_t* bytes, int count)
{
    if (count % 2 != 0) fault(bytes - 2, bytes + count, 7, 14);  // its count
    const std::uint8_t* unit = bytes;                            // high byte first
    for (int i = 0; i < count / 2; ++i, unit += 2) bytes[i] = unit[0] != 0 ? '?' : unit[1];
    return count / 2;
}

void test_for_attr_name(const std::uint8_t* text, int length, int index)
{
    for (const AttrName& name : attr_names) {
        if (cmpstr(text, name.text.data(), length) != 0) {
            registry[at(name.kind)] = index;
            return;
        }
    }
}

int cmpstr(const std::uint8_t* bytes, const char* name, int count)
{
    int i = 0;
    for (; i < count; ++i) {
        if (name[i] == '\0' || bytes[i] != static_cast<std::uint8_t>(name[i])) return 0;
    }
    return name[i] == '\0' ? 1 : 0;
}

}  // namespace klasdump
