// Attribute decoder: one attribute of a field, a method, the class or a Code attribute.
#pragma once

namespace klasdump {

// Reads and lists the attribute at the next byte, at the current nesting depth.
void out_attr();

}  // namespace klasdump
