// One line of whole measures: the resolution, the staffs, and the steps that fill them.
#include "note_spans.h"

#include <algorithm>

namespace virella::score {

// Takes the shortest gap between note starts from start on, rounds it to a note value, and lets
// fit_resolution adapt that to the meter of the bar at start.
uint32_t automatic_resolution(const TrackSource& src, uint32_t start) {
    const uint32_t P = src.ppq;
    // The binary search needs events in time order. Testing DATA_END in the predicate stops it at
    // the end marker whatever time that entry holds.
    const auto first = std::lower_bound(
        src.events.begin(), src.events.end(), start,
        [](const Event& e, uint32_t t) { return e.status != DATA_END && e.time < t; });
    uint32_t smallest = 0;
    bool have_previous = false;
    uint32_t previous = 0;
    for (auto it = first; it != src.events.end() && it->status != DATA_END; ++it) {
        // The window is 32 of the shortest gap so far, so it narrows as shorter gaps turn up.
        // Until one is found the scan runs on to the end of the events.
        if (smallest > 0 && it->time > start + 32 * smallest) break;
        if (!is_note_on(*it)) continue;
        if (have_previous) {
            const uint32_t gap = it->time - previous;
            // Starts at most P / 32 apart count as one chord: with P = 480, gaps up to 15 ticks
            // are ignored.
            if (gap > P / 32 && (smallest == 0 || gap < smallest)) smallest = gap;
        }
        previous = it->time;
        have_previous = true;
    }
    uint32_t res = P / 2;
    if (smallest > 0) {
        const uint32_t m = smallest;
        // A gap may fall up to 8 ticks short of a value and still count as that value. With P =
        // 480, a gap of 115 passes P / 4 - 8 = 112 and gives 120, while 100 gives 60.
        res = m >= 4 * P - 8   ? 4 * P
              : m >= 2 * P - 8 ? 2 * P
              : m >= P - 8     ? P
              : m >= P / 2 - 8 ? P / 2
              : m >= P / 4 - 8 ? P / 4
              : m >= P / 8 - 8 ? P / 8
                               : P / 16;
    }
    return fit_resolution(res, meter_of_bar(src, bar_of_tick(src, start)), P);
}

uint16_t measures_that_fit(const TrackSource& src, uint32_t first_bar, uint32_t res,
                           uint32_t max_slots) {
    const Meter meter = meter_of_bar(src, first_bar);
    res = fit_resolution(res, meter, src.ppq);
    if (res == 0) return 1;
    const uint32_t per_measure = meter.measure_ticks(src.ppq) / res;
    const uint32_t limit = std::min<uint32_t>(max_slots, kMaxSlots);
    // Only whole measures count: 1920 ticks at a resolution of 120 make 16 slots, so a limit of
    // 100 slots holds 6 measures. The clamp below returns 1 even when a single measure is over the
    // limit.
    uint32_t count = per_measure > 0 ? limit / per_measure : 1;
    count = std::min(count, bars_of_same_meter(src, first_bar));
    return uint16_t(std::clamp<uint32_t>(count, 1, UINT16_MAX));
}

Line build_line_from(const TrackSource& src, std::span<const NoteSpan> notes, uint32_t first_bar,
                     uint16_t measures, uint32_t res, const LineOptions& opt) {
    Line line;
    first_bar = std::max<uint32_t>(first_bar, 1);
    const Meter meter = meter_of_bar(src, first_bar);
    const uint32_t same = bars_of_same_meter(src, first_bar);
    // A line has one meter throughout, so the count is cut at the next meter change; end_tick and
    // the slots follow from the cut count.
    line.measures = uint16_t(std::clamp<uint32_t>(measures, 1, std::min<uint32_t>(same, 0xFFFF)));
    line.first_measure = first_bar;
    line.start_tick = first_tick_of_bar(src, first_bar);
    const uint32_t measure_ticks = meter.measure_ticks(src.ppq);
    line.end_tick = line.start_tick + measure_ticks * line.measures;
    line.treble = make_staff(StaffKind::treble, src.key, meter.beats, meter.unit);
    line.bass = make_staff(StaffKind::bass, src.key, meter.beats, meter.unit);
    line.treble.limit_to_resolution = line.bass.limit_to_resolution = opt.limit_to_resolution;

    res = fit_resolution(res, meter, src.ppq);
    line.resolution = res;
    const uint32_t per_measure = res > 0 ? measure_ticks / res : 0;
    const uint32_t slots = per_measure * line.measures;
    line.slots_per_measure = uint16_t(std::min<uint32_t>(per_measure, 0xFFFF));
    line.slots = uint16_t(std::min<uint32_t>(slots, 0xFFFF));
    line.beat_slots =
        uint16_t(res > 0 ? std::max<uint32_t>(meter.beat_ticks(src.ppq) / res, 1) : 1);
    // A count over the limit becomes kMaxSlots + 1, so it is still over the limit after narrowing;
    // a plain cast would turn 65540 into 4.
    const uint16_t asked_slots = slots > kMaxSlots ? uint16_t(kMaxSlots + 1) : uint16_t(slots);
    for (Staff* s : {&line.treble, &line.bass}) {
        const LineError e = set_measures(*s, asked_slots, line.start_tick, res,
                                         line.slots_per_measure, first_bar, src.ppq);
        if (e != LineError::none) line.error = e;
    }
    if (line.error != LineError::none) return line;

    // Half a slot, rounded up: with res 120 a note starting 59 ticks before the line belongs to
    // its first slot, one starting 60 before does not.
    const uint32_t early = res - res / 2; // a note starting less before the line rounds into it
    for (const NoteSpan& n : notes) {
        // The std::min keeps the unsigned subtraction from wrapping when the line starts at or
        // near tick 0.
        if (n.on_tick >= line.end_tick ||
            n.off_tick <= line.start_tick - std::min(early, line.start_tick))
            continue;
        const Event& e = src.events[n.on];
        // Option channels count from 1, with 0 for all; the low four bits of the status count from
        // 0.
        if (opt.channel != 0 && (e.status & 0x0F) + 1 != opt.channel) continue;
        const bool before = n.on_tick < line.start_tick && line.start_tick - n.on_tick >= early;
        // A note from before the line is kept only if carry_in is set and it sounds past the
        // line's start.
        if (before && (!opt.carry_in || n.off_tick <= line.start_tick)) continue;
        Staff& s = staff_of_pitch(e.data1) == StaffKind::treble ? line.treble : line.bass;
        add_note(s, src.events, n.on, n.off_tick, src.ppq);
    }
    for (Staff* s : {&line.treble, &line.bass}) {
        // The order matters: add_beams joins and turns the stems in the staff, so they must exist
        // before it runs.
        add_seconds(*s);
        add_stems(*s);
        const LineError e = add_rests_and_bar_lines(*s, src.ppq);
        if (e != LineError::none) line.error = e;
        if (opt.beaming) add_beams(*s, line.beat_slots, src.ppq);
    }
    return line;
}

Line build_line(const TrackSource& src, uint32_t first_bar, uint16_t measures,
                const LineOptions& opt) {
    first_bar = std::max<uint32_t>(first_bar, 1);
    const uint32_t start = first_tick_of_bar(src, first_bar);
    const uint32_t res = opt.resolution != 0 ? opt.resolution : automatic_resolution(src, start);
    const Meter meter = meter_of_bar(src, first_bar);
    // This end uses the measures asked for, while build_line_from may shorten the line at a meter
    // change; it then skips notes that start past its own end.
    const uint32_t end = start + meter.measure_ticks(src.ppq) * std::max<uint16_t>(measures, 1);
    const std::vector<NoteSpan> notes = pair_notes(src.events, end);
    return build_line_from(src, notes, first_bar, measures, res, opt);
}

} // namespace virella::score
