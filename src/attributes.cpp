// Attribute decoder: the six known kinds by their remembered name indices, and unknown attributes.
#include "attributes.h"

#include <array>
#include <span>
#include <string_view>

#include "disassembler.h"
#include "fields.h"
#include "input.h"
#include "listing.h"
#include "report.h"
#include "text.h"

namespace klasdump {

namespace {

constexpr std::array<EntryField, 1> exeption_entry{{{"exception   : ", Value::index, wants_class}}};
constexpr std::array<EntryField, 2> line_number_entry{{
    {"start_pc    : ", Value::pc, wants_nothing},
    {"line_nr     : ", Value::number, wants_nothing},
}};
constexpr std::array<EntryField, 5> local_variable_entry{{
    {"start_pc    : ", Value::pc, wants_nothing},
    {"length      : ", Value::number, wants_nothing},
    {"name        : ", Value::index, wants_text},
    {"signat      : ", Value::index, wants_text},
    {"slot        : ", Value::number, wants_nothing},
}};
// The attributes that are one table of entries: the table each is and its entries' labels.
struct EntryTable {
    AttrKind kind;
    Table table;
    std::span<const EntryField> fields;
};
constexpr std::array<EntryTable, 3> entry_tables{{
    {AttrKind::Exeption, Table::exceptions, exeption_entry},
    {AttrKind::LineNumberTable, Table::line_numbers, line_number_entry},
    {AttrKind::LocalVariableTable, Table::local_variables, local_variable_entry},
}};
static_assert(at(entry_tables[0].kind) == at(AttrKind::Exeption) &&
                  at(entry_tables[1].kind) == at(AttrKind::Exeption) + 1 &&
                  at(entry_tables[2].kind) == at(AttrKind::Exeption) + 2,
              "entry_tables is indexed by kind - Exeption");
constexpr std::array<EntryField, 4> exception_table_entry{{
    {"start_pc    : ", Value::pc, wants_nothing},
    {"end_pc      : ", Value::pc, wants_nothing},
    {"handler_pc  : ", Value::pc, wants_nothing},
    {"catch_type  : ", Value::index, wants_class},
}};

// Decided by the name index alone; while two names are unseen both hold 0, and order decides.
AttrKind attr_kind(int name)
{
    for (const AttrName& known : attr_names) {
        if (registry[at(known.kind)] == name) return known.kind;
    }
    return AttrKind::unknown;
}

void out_u2_lines(std::span<const EntryField> fields)
{
    for (const EntryField& field : fields) line_field(field);
}

// A counted table of entries made of u2 fields.
void out_entries(Table kind, std::span<const EntryField> fields)
{
    walk_table(kind, line_u2("num_of_entry: "), [fields] { out_u2_lines(fields); });
}

void out_code_attr()
{
    line_u4("length      : ");  // not checked: the counts decide what is read
    line_u2("max_stack   : ");
    line_u2("max_local   : ");
    out_ass(line_u4("codelength  : "));
    walk_table(Table::exception_table, line_u2("excep_length: "),
               [] { out_u2_lines(exception_table_entry); });
    walk_table(Table::attributes, line_u2("attrib_count: "), out_attr);
}

// Shown as raw bytes on one line with nothing after the prefix.
void out_unknown()
{
    const std::int32_t length = line_u4("length= ");
    for (std::int32_t i = 0; i < length; ++i) get1();
    out_code();
}

void out_index_attr(int location, std::string_view label, Wants kinds)
{
    if (line_u4("length      : ") != 2) ende(location, 7);
    line_index(label, kinds);
}

}  // namespace

void out_attr()
{
    const AttrKind kind = attr_kind(line_index("name        : ", wants_text));
    if (kind == AttrKind::unknown) {
        out_string("(unknown attribute)");
        out_unknown();
        return;
    }
    out_string("   (");
    out_string(attr_names[at(kind)].text);
    out_byte(')');
    switch (kind) {
    case AttrKind::SourceFile:
        out_index_attr(17, "file        : ", wants_text);
        break;
    case AttrKind::ConstantValue:
        out_index_attr(18, "const       : ", wants_value);
        break;
    case AttrKind::Code:
        out_code_attr();
        break;
    case AttrKind::Exeption:
    case AttrKind::LineNumberTable:
    case AttrKind::LocalVariableTable:
        line_u4("length      : ");  // not checked: the count decides what is read
        {
            const EntryTable& entries = entry_tables[at(kind) - at(AttrKind::Exeption)];
            out_entries(entries.table, entries.fields);
        }
        break;
    case AttrKind::unknown:
        break;
    }
}

}  // namespace klasdump
