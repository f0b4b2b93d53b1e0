// A table-driven dialog: its descriptor and entries in their byte layout, the kinds of entry,
// and DialogTable, which builds a descriptor over the program variables it edits. The caller
// copies model values into the variables, runs the dialog (table_dialog.h) and applies the
// variables on a nonzero result; the variables are written only on OK.
#pragma once
#include "dialogs/far_memory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virella {

enum EntryKind : uint8_t {
    kind_text = 0,           // edit, free text into a character buffer
    kind_integer = 1,        // edit, signed integer checked against minimum..maximum
    kind_radio = 2,          // radio button of the group minimum..maximum (control ids)
    kind_check = 3,          // check box, 1 or 0
    kind_list = 4,           // edit holding one string of a list; the variable is its index
    kind_list_note = 5,      // as kind_list, and takes a note from MIDI input
    kind_velocity = 6,       // as kind_integer, and takes a velocity from MIDI input
    kind_spin_up = 7,        // increment button of the entry before it
    kind_spin_down = 8,      // decrement button of the entry two before it
    kind_combo = 9,          // combo box with free text; list = strings 0..maximum
    kind_combo_control = 11, // as kind_combo, and takes a controller from MIDI input
    kind_program = 12,       // as kind_integer, and takes a program from MIDI input
    kind_select = 13,        // combo box, selection only; the variable is the item's index
};

#pragma pack(push, 1)
struct DialogEntry {
    int16_t id = 0;      // the control the entry drives
    int16_t enabled = 1; // 0: the control is disabled when the dialog opens
    uint8_t kind = kind_text;
    FarPtr variable;     // int16_t, or a char buffer of text_limit + 1 for the text kinds
    int16_t minimum = 0; // radio: first id of the group
    int16_t maximum = 0; // radio: last id of the group; lists and combos: last string index
    int16_t text_limit = 0;
    FarPtr strings; // array of FarPtr to NUL-terminated strings
};

struct DialogDescriptor {
    FarPtr template_name; // the dialog resource name, e.g. "QUANTIZE"
    int16_t count = 0;
    FarPtr entries;
};
#pragma pack(pop)

static_assert(sizeof(DialogEntry) == 19);
static_assert(offsetof(DialogEntry, enabled) == 2 && offsetof(DialogEntry, kind) == 4);
static_assert(offsetof(DialogEntry, variable) == 5 && offsetof(DialogEntry, minimum) == 9);
static_assert(offsetof(DialogEntry, maximum) == 11 && offsetof(DialogEntry, text_limit) == 13);
static_assert(offsetof(DialogEntry, strings) == 15);
static_assert(sizeof(DialogDescriptor) == 10);
static_assert(offsetof(DialogDescriptor, count) == 4 && offsetof(DialogDescriptor, entries) == 6);

bool is_numeric_kind(uint8_t kind);
bool is_list_kind(uint8_t kind);
bool is_text_kind(uint8_t kind);
bool is_combo_kind(uint8_t kind);
bool is_spin_kind(uint8_t kind);

// String `index` of a string table, nullptr when the table or the string does not resolve.
const char* table_string(const FarMemory& memory, FarPtr strings, int index);
// Index of the first of strings 0..last equal to the typed text, letter case ignored; -1.
int list_lookup(const FarMemory& memory, FarPtr strings, std::string_view typed, int last);

// How the program lays a dialog out, since no dialog templates are shipped: captions of the
// controls, group boxes over runs of entries, and entries that continue the row before them.
struct DialogLook {
    struct Group {
        std::string title;
        int16_t first_id; // entries from this one ...
        int16_t last_id;  // ... to this one, in table order
    };
    struct Button {
        int id;
        std::string text;
    };
    std::string title;
    std::vector<std::pair<int16_t, std::string>> captions;
    std::vector<Group> groups;
    std::vector<int16_t> joins;
    std::vector<Button> buttons{{1, "OK"}, {2, "Cancel"}};

    const std::string* caption(int16_t id) const;
    bool joins_row(int16_t id) const;
};

// Builds a descriptor whose far addresses resolve through its own memory. The variables stay
// the caller's: they must outlive the table.
class DialogTable {
  public:
    explicit DialogTable(std::string template_name, std::string title = {});
    DialogTable(const DialogTable&) = delete;
    DialogTable& operator=(const DialogTable&) = delete;

    // Each adds one entry (a spin adds two) and returns the first one for further settings;
    // the reference holds until the next entry is added.
    DialogEntry& text(int16_t id, char* buffer, int16_t limit, const char* caption = nullptr);
    DialogEntry& integer(int16_t id, int16_t* variable, int16_t minimum, int16_t maximum,
                         int16_t limit, const char* caption = nullptr, uint8_t kind = kind_integer);
    DialogEntry& radio(int16_t id, int16_t* variable, int16_t first, int16_t last,
                       const char* caption = nullptr);
    DialogEntry& check(int16_t id, int16_t* variable, const char* caption = nullptr);
    DialogEntry& list(int16_t id, int16_t* variable, std::span<const char* const> strings,
                      int16_t limit, const char* caption = nullptr, uint8_t kind = kind_list);
    DialogEntry& combo(int16_t id, char* buffer, std::span<const char* const> strings,
                       int16_t limit, const char* caption = nullptr, uint8_t kind = kind_combo);
    DialogEntry& select(int16_t id, int16_t* variable, std::span<const char* const> strings,
                        const char* caption = nullptr);
    DialogEntry& spin(int16_t up_id, int16_t down_id);

    // The entry of a control, nullptr when the table has none.
    DialogEntry* entry(int16_t id);
    std::span<const DialogEntry> entries() const { return entries_; }

    DialogLook& look() { return look_; }
    const DialogLook& look() const { return look_; }
    const FarMemory& memory() const { return memory_; }
    DialogDescriptor descriptor();

  private:
    DialogEntry& add(DialogEntry e, const char* caption);
    FarPtr map_strings(std::span<const char* const> strings);

    FarMemory memory_;
    std::string name_;
    FarPtr name_address_;
    FarPtr entries_address_;
    std::vector<DialogEntry> entries_;
    std::vector<std::unique_ptr<std::vector<FarPtr>>> string_tables_;
    DialogLook look_;
};

} // namespace virella
