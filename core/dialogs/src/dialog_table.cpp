/*
 * Builds the data a table-driven dialog runs on: entries that tie a control id to one of the
 * caller's variables, with captions and layout hints kept apart in the look. The builder methods
 * map each variable and string table into the table's own FarMemory and store the resulting far
 * addresses, not raw pointers, in the entries. The mappings refer to the caller's storage, so
 * variables and strings must outlive the use of the table. When the entries are complete,
 * descriptor() publishes them, and a dialog reads them back through memory().
 */
#include "dialogs/dialog_table.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace virella {

bool is_numeric_kind(uint8_t k) {
    return k == kind_integer || k == kind_velocity || k == kind_program;
}
// These kinds store an index into their string table, although the user sees the string in an edit
// field.
bool is_list_kind(uint8_t k) {
    return k == kind_list || k == kind_list_note;
}
// Two combo kinds count as text as well as combo, because their variable is a character buffer.
// kind_select is a combo only: its variable holds an index.
bool is_text_kind(uint8_t k) {
    return k == kind_text || k == kind_combo || k == kind_combo_control;
}
bool is_combo_kind(uint8_t k) {
    return k == kind_combo || k == kind_combo_control || k == kind_select;
}
bool is_spin_kind(uint8_t k) {
    return k == kind_spin_up || k == kind_spin_down;
}

// Reads the far pointer at position index of the mapped array, then follows it to the string. The
// bound is tested in 32 bits before the offset is narrowed to 16. Null comes back when either step
// fails.
const char* table_string(const FarMemory& memory, FarPtr strings, int index) {
    if (index < 0) return nullptr;
    const uint32_t offset = strings.offset + uint32_t(index) * sizeof(FarPtr);
    if (offset + sizeof(FarPtr) > FarMemory::kMaxBlock) return nullptr;
    const FarPtr* element = memory.at<FarPtr>(FarPtr{uint16_t(offset), strings.selector});
    return element ? memory.string_at(*element) : nullptr;
}

// The size test must come first, since std::equal takes its length from a alone. The casts keep
// characters above 127 from reaching toupper as negative values, which is undefined.
static bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// last is inclusive, matching an entry's maximum, so -1 for an empty table searches nothing. An
// unreadable string is skipped without shifting the later indexes, and the first of several equal
// strings wins.
int list_lookup(const FarMemory& memory, FarPtr strings, std::string_view typed, int last) {
    for (int i = 0; i <= last; ++i) {
        const char* s = table_string(memory, strings, i);
        if (s && same_ignoring_case(typed, s)) return i;
    }
    return -1;
}

const std::string* DialogLook::caption(int16_t id) const {
    for (const auto& [cid, text] : captions)
        if (cid == id) return &text;
    return nullptr;
}

bool DialogLook::joins_row(int16_t id) const {
    return std::find(joins.begin(), joins.end(), id) != joins.end();
}

DialogTable::DialogTable(std::string template_name, std::string title)
    : name_(std::move(template_name)) {
    // Mapped from the member, because the parameter has already been moved from and the block
    // keeps only an address.
    name_address_ = memory_.map(name_.c_str(), uint32_t(name_.size() + 1));
    // Reserves a selector with nothing behind it; descriptor() later points it at the entries.
    entries_address_ = memory_.map(nullptr, 0);
    look_.title = std::move(title);
}

// The reference lets the caller adjust the new entry, but a later add can move the entries and
// leave it dangling.
DialogEntry& DialogTable::add(DialogEntry e, const char* caption) {
    if (caption) look_.captions.emplace_back(e.id, caption);
    entries_.push_back(e);
    return entries_.back();
}

// Each string is mapped with its terminator, then the array of far pointers is mapped as a block
// of its own. The vector sits behind a unique_ptr and is not touched after mapping, so its data
// stays put when string_tables_ grows.
FarPtr DialogTable::map_strings(std::span<const char* const> strings) {
    auto table = std::make_unique<std::vector<FarPtr>>();
    for (const char* s : strings) table->push_back(memory_.map(s, uint32_t(std::strlen(s) + 1)));
    const FarPtr address = memory_.map(table->data(), uint32_t(table->size() * sizeof(FarPtr)));
    string_tables_.push_back(std::move(table));
    return address;
}

DialogEntry& DialogTable::text(int16_t id, char* buffer, int16_t limit, const char* caption) {
    DialogEntry e;
    e.id = id;
    e.kind = kind_text;
    // The extra byte is for the terminator: a limit of 8 maps 9 bytes. A negative limit counts as
    // 0 and maps 1.
    e.variable = memory_.map(buffer, uint32_t(std::max<int16_t>(0, limit)) + 1);
    e.text_limit = limit;
    return add(e, caption);
}

DialogEntry& DialogTable::integer(int16_t id, int16_t* variable, int16_t minimum, int16_t maximum,
                                  int16_t limit, const char* caption, uint8_t kind) {
    DialogEntry e;
    e.id = id;
    e.kind = kind;
    e.variable = memory_.map(variable, sizeof(int16_t));
    e.minimum = minimum;
    e.maximum = maximum;
    e.text_limit = limit;
    return add(e, caption);
}

// Every button of a group is added with the same variable and the same first and last id. The
// variable holds the chosen id minus first.
DialogEntry& DialogTable::radio(int16_t id, int16_t* variable, int16_t first, int16_t last,
                                const char* caption) {
    DialogEntry e;
    e.id = id;
    e.kind = kind_radio;
    e.variable = memory_.map(variable, sizeof(int16_t));
    e.minimum = first;
    e.maximum = last;
    return add(e, caption);
}

DialogEntry& DialogTable::check(int16_t id, int16_t* variable, const char* caption) {
    DialogEntry e;
    e.id = id;
    e.kind = kind_check;
    e.variable = memory_.map(variable, sizeof(int16_t));
    return add(e, caption);
}

DialogEntry& DialogTable::list(int16_t id, int16_t* variable, std::span<const char* const> strings,
                               int16_t limit, const char* caption, uint8_t kind) {
    DialogEntry e;
    e.id = id;
    e.kind = kind;
    e.variable = memory_.map(variable, sizeof(int16_t));
    // The maximum is the last valid index: three strings give 2, and an empty span gives -1, which
    // no index satisfies.
    e.maximum = int16_t(strings.size()) - 1;
    e.text_limit = limit;
    e.strings = map_strings(strings);
    return add(e, caption);
}

DialogEntry& DialogTable::combo(int16_t id, char* buffer, std::span<const char* const> strings,
                                int16_t limit, const char* caption, uint8_t kind) {
    DialogEntry e;
    e.id = id;
    e.kind = kind;
    e.variable = memory_.map(buffer, uint32_t(std::max<int16_t>(0, limit)) + 1);
    e.maximum = int16_t(strings.size()) - 1;
    e.text_limit = limit;
    e.strings = map_strings(strings);
    return add(e, caption);
}

DialogEntry& DialogTable::select(int16_t id, int16_t* variable,
                                 std::span<const char* const> strings, const char* caption) {
    DialogEntry e;
    e.id = id;
    e.kind = kind_select;
    e.variable = memory_.map(variable, sizeof(int16_t));
    e.maximum = int16_t(strings.size()) - 1;
    e.strings = map_strings(strings);
    return add(e, caption);
}

// The two buttons have no variable. Add them right after their number field, as the layout places
// them beside the row then open. The result is the up entry, second from the end.
DialogEntry& DialogTable::spin(int16_t up_id, int16_t down_id) {
    DialogEntry up;
    up.id = up_id;
    up.kind = kind_spin_up;
    DialogEntry down;
    down.id = down_id;
    down.kind = kind_spin_down;
    entries_.push_back(up);
    entries_.push_back(down);
    return entries_[entries_.size() - 2];
}

DialogEntry* DialogTable::entry(int16_t id) {
    for (DialogEntry& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

DialogDescriptor DialogTable::descriptor() {
    // Adding entries may have moved the array, so the block is pointed at its present place and
    // size on each call. Entries added afterwards need another call.
    memory_.remap(entries_address_, entries_.data(),
                  uint32_t(entries_.size() * sizeof(DialogEntry)));
    DialogDescriptor d;
    d.template_name = name_address_;
    d.count = int16_t(entries_.size());
    d.entries = entries_address_;
    return d;
}

} // namespace virella
