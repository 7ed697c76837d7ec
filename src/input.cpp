// Input capture: the class file's blocks.
#include "input.h"

#include "platform.h"

namespace klasdump {

Storage<std::uint8_t, 1 << 16> cla_block;

void refill()
{
    const std::ptrdiff_t got = read_some(cla, cla_block.data(), cla_block.size());
    if (got <= 0) ende(15, 3);  // the end of the input, or a file that can't be read
    cla_next = cla_block.data();
    cla_end = cla_block.data() + got;
}

}  // namespace klasdump
