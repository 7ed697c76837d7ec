// Structure records: items and tables as the listing lays them out, written for the page.
#include "records.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "input.h"
#include "listing.h"

namespace klasdump {

namespace {

struct Item {
    std::uint64_t offset;
    int bytes;
    std::uint32_t first;    // line of its prefix
    int depth;              // tables around it
    std::uint32_t counter;  // the innermost table's counter
};

struct Level {
    Table kind;
    std::uint32_t first;     // line of its first element
    std::uint32_t declared;  // the count the file gives it
    std::uint32_t entries;   // elements listed so far
    std::uint32_t counter;   // the counter of the last element counted
    std::uint32_t element;   // line of that element's first item
    std::uint32_t code;      // first line of the code table inside that element, 0 for none
};

std::FILE* records = nullptr;                            // the records' file, while the run records
Item item{};                                             // the item whose lines are being written
bool item_open = false;                                  // whether item holds one
std::array<Level, max_levels + 1> levels{};              // the tables entered, by depth
std::array<std::uint32_t, std::size_t{8} * 2048> words;  // records not yet written
std::size_t used = 0;                                    // how many words
std::FILE* line_starts = nullptr;                        // the lines' file, while the run records
std::array<std::uint32_t, 4096> starts;                  // line starts not yet written
std::size_t starts_used = 0;                             // how many
std::FILE* items = nullptr;                              // the items' file, while the run records

// The items not yet written, a column for each of their words, item_block of them at most.
constexpr std::size_t item_columns = 6;
constexpr std::size_t item_block = 4096;
std::array<std::uint32_t, item_columns * item_block> item_words;  // column c from c * item_block
std::size_t items_used = 0;                                       // how many items

// Writes the items kept as one block of columns: column c of n items is the block's words from
// c * n, so that the block's size says n.
void write_items()
{
    const std::size_t n = items_used;
    if (n < item_block) {  // the last block: its columns closed up
        for (std::size_t c = 1; c < item_columns; ++c)
            std::copy_n(item_words.begin() + static_cast<std::ptrdiff_t>(c * item_block), n,
                        item_words.begin() + static_cast<std::ptrdiff_t>(c * n));
    }
    if (items != nullptr)
        std::fwrite(item_words.data(), sizeof item_words[0], item_columns * n, items);
    items_used = 0;
}

void write_record(Record kind, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                  std::uint32_t e, std::uint32_t f = 0, std::uint32_t g = 0)
{
    if (used == words.size()) {
        std::fwrite(words.data(), sizeof words[0], used, records);
        used = 0;
    }
    const std::array<std::uint32_t, 8> record{
        static_cast<std::uint32_t>(kind), a, b, c, d, e, f, g};
    for (const std::uint32_t w : record) words[used++] = w;
}

// The line of the last character written: an empty line just begun does not count.
std::uint32_t last_line()
{
    return line_empty() && lines > 0 ? lines - 1 : lines;
}

void close_item()
{
    if (!item_open) return;
    item_open = false;
    const std::uint32_t last = std::max(last_line(), item.first);
    if (items_used == item_block) write_items();
    const std::array<std::uint32_t, item_columns> values{static_cast<std::uint32_t>(item.offset),
                                                         static_cast<std::uint32_t>(item.bytes),
                                                         item.first,
                                                         last - item.first + 1,
                                                         static_cast<std::uint32_t>(item.depth),
                                                         item.counter};
    for (std::size_t c = 0; c < item_columns; ++c)
        item_words[c * item_block + items_used] = values[c];
    ++items_used;
}

}  // namespace

void record_start()
{
    records = std::fopen("/records", "wb");
    if (records != nullptr) std::setvbuf(records, nullptr, _IONBF, 0);  // words is its buffer
    line_starts = std::fopen("/lines", "wb");
    if (line_starts != nullptr) {
        std::setvbuf(line_starts, nullptr, _IONBF, 0);  // starts is its buffer
        line_hook = record_line;
    }
    items = std::fopen("/items", "wb");
    if (items != nullptr) std::setvbuf(items, nullptr, _IONBF, 0);  // item_words is its buffer
}

void record_line(std::uint64_t start)
{
    if (line_starts == nullptr) return;
    if (starts_used == starts.size()) {
        std::fwrite(starts.data(), sizeof starts[0], starts_used, line_starts);
        starts_used = 0;
    }
    starts[starts_used++] = static_cast<std::uint32_t>(start);
}

void record_item(std::uint64_t offset, int bytes, int depth, std::uint32_t counter)
{
    if (records == nullptr) return;
    close_item();
    item = {offset, bytes, lines + 1, depth, counter};
    item_open = true;
    // An element is counted by its first item: a field's four lines are one field.
    Level& level = levels[static_cast<std::size_t>(depth)];
    if (depth > 0 && (level.entries == 0 || level.counter != counter)) {
        ++level.entries;
        level.counter = counter;
        level.element = item.first;
        level.code = 0;
    }
}

void record_enter(Table kind, int depth, std::uint32_t declared)
{
    if (records == nullptr) return;
    close_item();
    levels[static_cast<std::size_t>(depth)] = {kind, lines + 1, declared, 0, 0, 0, 0};
    // A Code attribute's pcs, in its exception table and its attributes, are of this code.
    if (kind == Table::code) levels[static_cast<std::size_t>(depth - 1)].code = lines + 1;
}

void record_leave(int depth)
{
    if (records == nullptr) return;
    close_item();
    const Level& level = levels[static_cast<std::size_t>(depth)];
    write_record(Record::table, static_cast<std::uint32_t>(level.kind), level.entries,
                 static_cast<std::uint32_t>(depth), level.first,
                 std::max(last_line(), level.first - 1), level.declared);
}

void record_reference(std::uint32_t index, Wants kinds, int column, int digits)
{
    if (records == nullptr) return;
    write_record(Record::reference, lines, static_cast<std::uint32_t>(column),
                 static_cast<std::uint32_t>(digits), index, kinds);
}

// The code is the one inside the innermost element that holds one: an instruction's own code,
// or the Code attribute's around an exception-table entry or a line-number entry.
void record_target(std::uint32_t pc, int column, int digits, bool relative)
{
    if (records == nullptr) return;
    std::uint32_t code = 0;
    for (int depth = item.depth; depth >= 0 && code == 0; --depth)
        code = levels[static_cast<std::size_t>(depth)].code;
    write_record(Record::target, lines, static_cast<std::uint32_t>(column),
                 static_cast<std::uint32_t>(digits), pc, code, relative ? 1U : 0U);
}

void record_constant(std::uint32_t index, int tag, int column, int length)
{
    if (records == nullptr) return;
    write_record(Record::constant, item.first, index, static_cast<std::uint32_t>(tag), lines,
                 static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(length));
}

void record_member(int name, int descriptor, int flags)
{
    if (records == nullptr) return;
    write_record(Record::member, levels[static_cast<std::size_t>(item.depth)].element,
                 static_cast<std::uint32_t>(name), static_cast<std::uint32_t>(descriptor),
                 static_cast<std::uint32_t>(flags), 0);
}

void record_end(int location, int message, std::uint64_t stop, int depth)
{
    if (records == nullptr) return;
    close_item();
    for (; depth > 0; --depth) record_leave(depth);
    const std::uint32_t total = line_empty() ? lines : lines + 1;  // an empty last line is none
    const std::uint64_t mark = judged != 0 ? judged : stop;
    write_record(Record::end, static_cast<std::uint32_t>(location),
                 static_cast<std::uint32_t>(message), static_cast<std::uint32_t>(stop),
                 static_cast<std::uint32_t>(stop >> 32), total, static_cast<std::uint32_t>(mark),
                 static_cast<std::uint32_t>(mark >> 32));
    std::fwrite(words.data(), sizeof words[0], used, records);
    std::fclose(records);
    records = nullptr;
    used = 0;
    write_items();
    if (items != nullptr) std::fclose(items);
    items = nullptr;
    if (line_starts == nullptr) return;
    std::fwrite(starts.data(), sizeof starts[0], starts_used, line_starts);
    std::fclose(line_starts);
    line_starts = nullptr;
    starts_used = 0;
}

}  // namespace klasdump
