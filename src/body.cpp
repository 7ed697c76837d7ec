// Class body walker: flags, class indices, interfaces, fields, methods and class attributes.
#include "body.h"

#include "attributes.h"
#include "fields.h"

namespace klasdump {

namespace {

// A field or a method: four lines, then its attributes.
void out_member()
{
    line_flags("flags       : ");
    line_u2("name        : ");
    line_u2("signature   : ");
    walk_table(Table::attributes, line_u2("attrib_count: "), out_attr);
}

}  // namespace

void out_body()
{
    line_flags("access_flags: ");
    line_u2("this_class  : ");
    line_u2("super_class : ");
    walk_table(Table::interfaces, line_count("interf_count: "), [] { line_u2("interface   : "); });
    walk_table(Table::fields, line_count("field_count : "), out_member);
    walk_table(Table::methods, line_count("methods_count:"), out_member);
    walk_table(Table::attributes, line_u2("attrib_count= "), out_attr);
}

}  // namespace klasdump
