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
    {Exeption, Table::exceptions, exeption_entry},
    {LineNumberTable, Table::line_numbers, line_number_entry},
    {LocalVariableTable, Table::local_variables, local_variable_entry},
}};
static_assert(entry_tables[0].kind == Exeption && entry_tables[1].kind == Exeption + 1 &&
                  entry_tables[2].kind == Exeption + 2,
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
        if (registry[known.kind] == name) return known.kind;
    }
    return unknown;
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
    if (kind == unknown) {
        out_string("(unknown attribute)");
        out_unknown();
        return;
    }
    out_string("   (");
    out_string(attr_names[kind].text);
    out_byte(')');
    switch (kind) {
    case SourceFile:
        out_index_attr(17, "file        : ", wants_text);
        break;
    case ConstantValue:
        out_index_attr(18, "const       : ", wants_value);
        break;
    case Code:
        out_code_attr();
        break;
    case Exeption:
    case LineNumberTable:
    case LocalVariableTable:
        line_u4("length      : ");  // not checked: the count decides what is read
        {
            const EntryTable& entries = entry_tables[static_cast<std::size_t>(kind - Exeption)];
            out_entries(entries.table, entries.fields);
        }
        break;
    case unknown:
        break;
    }
}

}  // namespace klasdump
