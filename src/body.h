// Class body walker: everything of the class file after the constant pool.
#pragma once

namespace klasdump {

// Lists flags, class indices, interfaces, fields, methods and the class attributes.
void out_body();

}  // namespace klasdump
