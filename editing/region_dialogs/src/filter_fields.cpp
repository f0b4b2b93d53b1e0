/*
 * Decides which number fields an event filter has for a kind of event, and converts between their
 * text and their values. group_look() picks a group's label and ranges; such a range then drives
 * field_text(), read_field() and step_field(), so the limits are written down once. Reading
 * refuses a bad entry instead of correcting it, while stepping brings the value back into the
 * range. The functions at the end label the choices by index and tell which fields a comparison
 * needs.
 */
#include "region_dialogs/filter_fields.h"

#include <array>
#include <charconv>

namespace virella::region_dialogs {

using editing::Compare;
using editing::FilterKind;

namespace {
// In order: minimum, maximum, whether the field shows names, and whether stepping past one end
// goes to the other.
constexpr FieldRange kData{0, 127, false, true};
constexpr FieldRange kVelocity{1, 127, false, true};
constexpr FieldRange kNames{0, 139, true, true};
constexpr FieldRange kAmount{-8192, 8191, false, true};
constexpr FieldRange kChannel{1, 16, false, true};
constexpr FieldRange kDurationLow{0, 65535, false, false};
constexpr FieldRange kDurationHigh{0, 0xFFFFFFFF, false, false};

GroupLook both(std::string_view label, FieldRange r) {
    return {true, label, r, r, r.minimum, r.maximum};
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Once outer blanks and one leading plus are gone, the rest must be a decimal number to its last
// character: " +12 " gives 12, "12a" gives nothing.
std::optional<int64_t> read_number(std::string_view text) {
    text = trimmed(text);
    // std::from_chars accepts a minus sign but not a plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Eleven characters hold "-4294967295" and cannot overflow an int64_t; leading zeros count
    // towards the limit.
    if (text.empty() || text.size() > 11) return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}
} // namespace

GroupLook group_look(FilterKind kind, FilterGroup group) {
    switch (group) {
    case FilterGroup::data1:
        switch (kind) {
        case FilterKind::notes:
        case FilterKind::key_after_touch:
            return both("Pitch", kNames);
        case FilterKind::after_touch:
            return both("Pressure", kData);
        case FilterKind::pitch_bend:
            return both("Amount", kAmount);
        case FilterKind::program_change:
            return both("Program", kData);
        case FilterKind::control_change:
            return both("Controller", kData);
        default:
            return {};
        }
    case FilterGroup::data2:
        switch (kind) {
        case FilterKind::notes:
            return both("Velocity", kVelocity);
        case FilterKind::key_after_touch:
            return both("Pressure", kData);
        case FilterKind::control_change:
            return both("Value", kData);
        default:
            return {};
        }
    case FilterGroup::duration:
        // The two fields differ in range, so both() does not fit: the high one accepts up to
        // 4294967295, although the value given for it here is 65535.
        if (kind == FilterKind::notes)
            return {true, "Duration", kDurationLow, kDurationHigh, 0, 65535};
        return {};
    case FilterGroup::channel:
        if (kind == FilterKind::system_exclusive) return {};
        return both("Channel", kChannel);
    }
    return {};
}

std::string field_text(const FieldRange& range, int64_t value, const NoteNames& names) {
    if (range.names) return names.name(int(value));
    return std::to_string(value);
}

FieldValue read_field(const FieldRange& range, std::string_view text, const NoteNames& names) {
    if (range.names) {
        const std::optional<int> key = names.number_of(trimmed(text), int(range.maximum));
        // A name has no out_of_range answer: one that is unknown or below the minimum is an
        // invalid entry.
        if (!key || *key < range.minimum) return {0, Msg::invalid_entry};
        return {*key, Msg::none};
    }
    const std::optional<int64_t> v = read_number(text);
    if (!v) return {0, Msg::invalid_entry};
    // The number read is handed back even when refused, so test the refusal before using the
    // value: "0" as a velocity gives 0 with out_of_range.
    if (*v < range.minimum || *v > range.maximum) return {*v, Msg::out_of_range};
    return {*v, Msg::none};
}

std::string step_field(const FieldRange& range, std::string_view text, int delta,
                       const NoteNames& names) {
    int64_t v = 0;
    if (range.names) {
        const FieldValue f = read_field(range, text, names);
        // Without a readable name there is nothing to count from, so the text stays as typed.
        if (f.refusal != Msg::none) return std::string(text);
        v = f.value;
    } else {
        // An unreadable number counts as 0, as in every number field's spin.
        v = read_number(text).value_or(0);
    }
    v += delta;
    // Wrapping goes to the opposite end whatever the overshoot: in 0..127, 120 stepped by 10 gives
    // 0, not 2. A duration of 65535 in the low field stays there when stepped up.
    if (v > range.maximum) v = range.wraps ? range.minimum : range.maximum;
    if (v < range.minimum) v = range.wraps ? range.maximum : range.minimum;
    return field_text(range, v, names);
}

std::string_view kind_label(int index) {
    static constexpr std::array<std::string_view, 8> labels = {
        "All",        "Notes",          "After Touch",    "Key After Touch",
        "Pitch Bend", "Program Change", "Control Change", "System Ex."};
    return index >= 0 && index < int(labels.size()) ? labels[size_t(index)] : std::string_view();
}

std::string_view compare_label(int index) {
    static constexpr std::array<std::string_view, 7> labels = {
        "All", "Equal", "Not Equal", "Less Than", "Greater Than", "Inside", "Outside"};
    return index >= 0 && index < int(labels.size()) ? labels[size_t(index)] : std::string_view();
}

bool uses_low(Compare how) {
    return how != Compare::all;
}

// Only the two interval comparisons need a second bound; the other ones that use a value take it
// from the low field.
bool uses_high(Compare how) {
    return how == Compare::inside || how == Compare::outside;
}

} // namespace virella::region_dialogs
