// Structure records: what the listing holds where, for the page; only its build records anything.
#pragma once

#include <cstdint>

namespace klasdump {

// The tables of a class file, as the walks enter them.
enum class Table : std::uint8_t {
    pool,
    interfaces,
    fields,
    methods,
    attributes,
    code,
    exception_table,
    exceptions,
    line_numbers,
    local_variables,
    switch_entries,
};

// Each record is eight 32-bit words, written to the file "/records" as the run goes:
//   item:  1, offset low, offset high, byte count, first line, number of lines, depth, counter
//   table: 2, kind, entries listed, depth, first line, last line, 0, 0
//   end:   3, location, message, stop offset low, stop offset high, listing lines, 0, 0
// An item's depth is the number of tables that enclose it, its counter the innermost one's.
// An item is recorded when the next one starts; a table when it is left, or at the end of the run
// for tables left open by an error; entries count the elements whose first line it lists.
enum class Record : std::int32_t { item = 1, table = 2, end = 3 };

void record_start();
void record_item(std::uint64_t offset, int bytes, int depth, std::uint32_t counter);
void record_enter(Table kind, int depth);
void record_leave(int depth);
void record_end(int location, int message, std::uint64_t stop, int depth);

}  // namespace klasdump
