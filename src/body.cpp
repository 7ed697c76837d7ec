// Class body walker: flags, class indices, interfaces, fields, methods and class attributes.
#include "body.h"

#include "attributes.h"
#include "fields.h"

namespace klasdump {

namespace {

// A field or a method: four lines, then its attributes.
void out_member()
{
    const int flags = line_flags("flags       : ");
    const int name = line_index("name        : ", wants_text);
    const int descriptor = line_index("signature   : ", wants_text);
    record_member(name, descriptor, flags);  // once a member: not worth a build of its own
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
