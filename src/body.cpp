// Class body walker: flags, class indices, interfaces, fields, methods and class attributes.
#include "body.h"

#include "attributes.h"
#include "fields.h"

namespace klasdump {

namespace {

// A field or a method: four lines, then its attributes.
void out_member()
{
    // Kept for the records alone: the build that lists only links no records.
    [[maybe_unused]] const int flags = line_flags("flags       : ");
    [[maybe_unused]] const int name = line_index("name        : ", wants_text);
    [[maybe_unused]] const int descriptor = line_index("signature   : ", wants_text);
    if constexpr (recording) record_member(name, descriptor, flags);
    walk_table(Table::attributes, line_u2("attrib_count: "), out_attr);
}

}  // namespace

void out_body()
{
    line_flags("access_flags: ");
    line_index("this_class  : ", wants_class);
    line_index("super_class : ", wants_class);
    walk_table(Table::interfaces, line_count("interf_count: "),
               [] { line_index("interface   : ", wants_class); });
    walk_table(Table::fields, line_count("field_count : "), out_member);
    walk_table(Table::methods, line_count("methods_count:"), out_member);
    walk_table(Table::attributes, line_u2("attrib_count= "), out_attr);
}

}  // namespace klasdump
