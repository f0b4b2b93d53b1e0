// What the event filter dialog shows for each event kind: which groups are shown, their labels,
// the bounds of their fields, whether a field holds note names, and how a field's text reads
// and steps. No Qt: the dialog and its tests share these rules.
#pragma once
#include "editing/filter.h"
#include "model/messages.h"
#include "notes/note_names.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virella::region_dialogs {

enum class FilterGroup : uint8_t { data1, data2, duration, channel };
inline constexpr int kFilterGroups = 4;

struct FieldRange {
    int64_t minimum = 0;
    int64_t maximum = 0;
    bool names = false; // the text is a note name of a key minimum..maximum
    bool wraps = true;  // a spin past an end goes round to the other
};

struct GroupLook {
    bool shown = false;
    std::string_view label;
    FieldRange low, high;
    int64_t fresh_low = 0, fresh_high = 0; // what a change of kind loads into the fields
};

GroupLook group_look(editing::FilterKind kind, FilterGroup group);

// The beat window's fields: from, to (beats of the bar) and the window in ticks.
inline constexpr FieldRange kBeatRange{1, 32, false, true};
inline constexpr FieldRange kWindowRange{0, 65535, false, true};

// The text of a value in a field of the range.
std::string field_text(const FieldRange& range, int64_t value, const NoteNames& names);
// The value of a typed text: Msg::invalid_entry for a text that is no number or no note name,
// Msg::out_of_range for a number outside the range.
struct FieldValue {
    int64_t value = 0;
    Msg refusal = Msg::none;
};
FieldValue read_field(const FieldRange& range, std::string_view text, const NoteNames& names);
// The text after one step up (+1) or down (-1); a text that does not read stays as it is.
std::string step_field(const FieldRange& range, std::string_view text, int delta,
                       const NoteNames& names);

// The labels of the event kinds and of the comparisons, in their lists' order.
std::string_view kind_label(int index);    // 0..7
std::string_view compare_label(int index); // 0..6
// A comparison uses its low bound from Equal on and its high bound for Inside and Outside.
bool uses_low(editing::Compare how);
bool uses_high(editing::Compare how);

} // namespace virella::region_dialogs
