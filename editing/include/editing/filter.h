// The event filter: one program-wide condition that narrows every edit to the events passing it.
#pragma once
#include "model/song.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace virella::editing {

enum class FilterKind : uint8_t {
    all,
    notes,
    after_touch,
    key_after_touch,
    pitch_bend,
    program_change,
    control_change,
    system_exclusive
};
enum class Compare : uint8_t { all, equal, not_equal, less_than, greater_than, inside, outside };

struct EventFilter {
    FilterKind kind = FilterKind::all;
    Compare data1 = Compare::all;
    Compare data2 = Compare::all;
    Compare duration = Compare::all;
    Compare channel = Compare::all;
    int16_t data1_low = 0, data1_high = 127; // a pitch-bend amount is signed, -8192..8191
    int16_t data2_low = 0, data2_high = 127;
    uint16_t duration_low = 0;
    uint32_t duration_high = 0xFFFFFFFF;
    uint16_t channel_low = 1, channel_high = 16;
    bool beat_window = false;
    uint16_t beat_from = 1, beat_to = 4; // beats of the bar, 1-based
    uint16_t window = 240;               // ticks either side
};

// The filter the "New" button gives: every field reset, the duration's upper bound 65535, the
// beat window's on/off kept.
EventFilter new_filter(const EventFilter& current);

// x against (low, high) by the comparison.
bool compare(Compare how, int64_t x, int64_t low, int64_t high);

// The pass test of event `index` of a track's events (the note's duration and the meter at the
// event's bar come from there and from the song). An event carrying the processed mark fails.
bool filter_passes(const EventFilter& filter, const Song& song, std::span<const Event> events,
                   size_t index);

} // namespace virella::editing
