// Constant pool: one listing line per entry, each tagged with its pool index.
#pragma once

namespace klasdump {

// Lists the entries of a pool of the given count; fills the attribute-name registry.
void out_pool(int count);

}  // namespace klasdump
