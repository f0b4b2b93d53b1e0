// The event filter dialog's field rules: reading typed texts and stepping with the spins.
#include "region_dialogs/filter_fields.h"

#include <gtest/gtest.h>

namespace virella::region_dialogs {
namespace {

using editing::FilterKind;

// Asks group_look for the bounds of a kind and group, so the tests below use the dialog's own
// limits and not a copy of them. Without the third argument it gives the low field's range.
FieldRange range(FilterKind kind, FilterGroup group, bool high = false) {
    const GroupLook l = group_look(kind, group);
    return high ? l.high : l.low;
}

TEST(FilterFields, TypedTextsReadAsTheirKindsFieldsTakeThem) {
    const NoteNames names(0);
    struct Case {
        FilterKind kind;
        FilterGroup group;
        const char* text;
        Msg refusal;
        int64_t value;
    } cases[] = {
        {FilterKind::notes, FilterGroup::data1, "c3", Msg::none, 60},
        {FilterKind::notes, FilterGroup::data1, " C#3 ", Msg::none, 61},
        {FilterKind::notes, FilterGroup::data1, "Db3", Msg::invalid_entry, 0}, // sharp key
        {FilterKind::notes, FilterGroup::data1, "G?", Msg::none, 139},
        {FilterKind::notes, FilterGroup::data1, "60", Msg::invalid_entry, 0},
        {FilterKind::notes, FilterGroup::data2, "0", Msg::out_of_range, 0},
        {FilterKind::key_after_touch, FilterGroup::data2, "0", Msg::none, 0},
        {FilterKind::control_change, FilterGroup::data1, "128", Msg::out_of_range, 128},
        {FilterKind::control_change, FilterGroup::data2, "x7", Msg::invalid_entry, 0},
        {FilterKind::pitch_bend, FilterGroup::data1, "-8192", Msg::none, -8192},
        {FilterKind::pitch_bend, FilterGroup::data1, "8192", Msg::out_of_range, 8192},
        {FilterKind::all, FilterGroup::channel, "17", Msg::out_of_range, 17},
        {FilterKind::all, FilterGroup::channel, "+16", Msg::none, 16},
        {FilterKind::notes, FilterGroup::duration, "65536", Msg::out_of_range, 65536},
    };
    for (const Case& c : cases) {
        const FieldValue v = read_field(range(c.kind, c.group), c.text, names);
        EXPECT_EQ(v.refusal, c.refusal) << c.text;
        // A number out of range must still come back as it was read, so "128" is refused but gives
        // 128. Where the text is an invalid entry, the value is left unchecked and the 0 in the
        // row means nothing.
        if (c.refusal != Msg::invalid_entry) {
            EXPECT_EQ(v.value, c.value) << c.text;
        }
    }
    // The duration's upper bound is a 32-bit count of ticks.
    EXPECT_EQ(read_field(range(FilterKind::notes, FilterGroup::duration, true), "4294967295", names)
                  .refusal,
              Msg::none);
}

// A step past either end of a pitch, velocity or pitch bend field comes out at the other end.
// Velocity wraps from 127 to 1, since 0 lies outside its range, and the bend from 8191 to -8192.
// Duration does not wrap: 0 stepped down stays 0. A text that cannot be read, such as "zz", is
// handed back unchanged.
TEST(FilterFields, SpinsStepAndWrapWithinTheFieldsRange) {
    const NoteNames names(0);
    const FieldRange pitch = range(FilterKind::notes, FilterGroup::data1);
    const FieldRange velocity = range(FilterKind::notes, FilterGroup::data2);
    const FieldRange amount = range(FilterKind::pitch_bend, FilterGroup::data1);
    const FieldRange duration = range(FilterKind::notes, FilterGroup::duration);
    struct Case {
        FieldRange r;
        const char* text;
        int delta;
        const char* after;
    } cases[] = {
        {pitch, "G?", 1, "C-2"},      {pitch, "C-2", -1, "G?"},  {pitch, "B3", 1, "C4"},
        {pitch, "zz", 1, "zz"},       {velocity, "127", 1, "1"}, {velocity, "1", -1, "127"},
        {amount, "8191", 1, "-8192"}, {duration, "0", -1, "0"},  {duration, "7", 1, "8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(step_field(c.r, c.text, c.delta, names), c.after) << c.text << " " << c.delta;
}

} // namespace
} // namespace virella::region_dialogs
