// Bytecode disassembler: one listing line per instruction of a code array.
#pragma once

#include <cstdint>

namespace klasdump {

// Lists the code array of the given length that starts at the next byte.
void out_ass(std::int32_t codelength);

}  // namespace klasdump
