// Inside the score library: note-ons paired with their note-offs, and lines built from them.
#pragma once
#include "score/score_model.h"

#include <vector>

namespace virella::score {

struct NoteSpan {
    uint32_t on = 0; // index of the note-on
    uint32_t on_tick = 0;
    uint32_t off_tick = 0;
};

// Every note whose note-on lies before until, in event order. A note-off pairs with the latest
// unmatched note-on of its key and channel; a note without one ends at the track's end (at least
// one tick after it starts).
std::vector<NoteSpan> pair_notes(std::span<const Event> events, uint32_t until);

// Meter of the bar, 4/4 without a map; ticks of a measure and of a beat.
struct Meter {
    uint16_t beats = 4, unit = 4;
    uint32_t measure_ticks(uint32_t ppq) const { return beats * 4 * ppq / unit; }
    uint32_t beat_ticks(uint32_t ppq) const { return 4 * ppq / unit; }
};
Meter meter_of_bar(const TrackSource& src, uint32_t bar);
uint32_t first_tick_of_bar(const TrackSource& src, uint32_t bar);
uint32_t bar_of_tick(const TrackSource& src, uint32_t tick);
// Bars from bar on (it included) that share its meter; UINT32_MAX when the meter holds to the end.
uint32_t bars_of_same_meter(const TrackSource& src, uint32_t bar);

// A resolution a measure of the meter holds whole: one beat when the measure holds no slot, then
// halved until it divides the measure.
uint32_t fit_resolution(uint32_t resolution, const Meter& meter, uint32_t ppq);

Line build_line_from(const TrackSource& src, std::span<const NoteSpan> notes, uint32_t first_bar,
                     uint16_t measures, uint32_t resolution, const LineOptions& options);

} // namespace virella::score
