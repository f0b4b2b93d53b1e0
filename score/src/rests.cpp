// Rests in the gaps between notes, and the bar lines between measures.
#include "score/score_model.h"

#include <algorithm>

namespace virella::score {

namespace {

// The longest value type whose length is at most ticks; -1 when none is.
int longest_within(uint32_t ticks, uint32_t ppq) {
    for (int t = kValueTypes - 1; t >= 0; --t)
        if (value_ticks(NoteValue{uint8_t(t), false}, ppq) <= ticks) return t;
    return -1;
}

} // namespace

LineError add_rests_and_bar_lines(Staff& s, uint16_t ppq) {
    if (!s.enabled || s.slots == 0) return LineError::none;
    const uint32_t half = s.resolution / 2; // ticks of a half slot
    const uint32_t halves = uint32_t(s.slots) * 2;
    std::vector<bool> covered(halves, false);
    for (const Note& n : s.notes) {
        const uint32_t ticks = value_ticks(n.value, ppq);
        uint32_t count = half > 0 ? (ticks + half - 1) / half : 2;
        count = std::max(count, 1u);
        const uint32_t from = uint32_t(n.slot) * 2;
        for (uint32_t h = from; h < std::min(halves, from + count); ++h) covered[h] = true;
    }

    const uint32_t per_measure = uint32_t(s.slots_per_measure) * 2;
    const uint32_t measures = s.slots / s.slots_per_measure;
    const int half_type = half > 0 ? type_of_ticks(half, ppq) : -1;
    for (uint32_t m = 0; m < measures; ++m) {
        if (m + 1 < measures) {
            const uint32_t number = s.kind == StaffKind::bass ? s.first_measure + m : 0;
            s.bar_lines.push_back(
                BarLine{uint16_t((m + 1) * s.slots_per_measure), s.first_measure + m, number});
        }
        const uint32_t end = (m + 1) * per_measure;
        uint32_t h = m * per_measure;
        while (h < end) {
            if (covered[h]) {
                ++h;
                continue;
            }
            uint32_t run_end = h;
            while (run_end < end && !covered[run_end]) ++run_end;
            if (run_end - h < 2) {
                h = run_end;
                continue;
            }
            // Greedy: the shorter of the value the grid allows here and the one the run holds.
            while (run_end - h >= 2) {
                const int grid = h % 2 == 0 ? s.grid[h / 2] : half_type;
                const int fits = longest_within((run_end - h) * half, ppq);
                const int type = std::min(grid, fits);
                const uint32_t ticks =
                    type >= 0 ? value_ticks(NoteValue{uint8_t(type), false}, ppq) : 0;
                if (type < 0 || ticks < half || half == 0) {
                    ++h; // no rest value starts on this half slot
                    continue;
                }
                if (type >= kValueTypes) return LineError::unknown_rest_type;
                s.rests.push_back(Rest{uint16_t(h), uint8_t(type)});
                h += ticks / half;
            }
            h = run_end;
        }
    }
    return LineError::none;
}

} // namespace virella::score
