/*
 * Turns a track's raw events into notes with a start and an end tick, and relates bars, ticks and
 * meters to each other. The bar functions ask the meter map when the source has one and otherwise
 * reckon in the default Meter. Bars count from 1.
 */
#include "note_spans.h"

#include <array>

namespace virella::score {

std::vector<NoteSpan> pair_notes(std::span<const Event> events, uint32_t until) {
    std::vector<NoteSpan> notes;
    // Open note-ons per channel and key as a stack threaded through the events: top[] holds the
    // latest open note's entry in notes, below[] the one under it.
    std::array<int32_t, 16 * 128> top;
    top.fill(-1);
    std::vector<int32_t> below;
    uint32_t open = 0;
    uint32_t end_tick = 0;
    for (uint32_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        if (e.status == DATA_END) {
            end_tick = e.time;
            break;
        }
        // Past until the scan goes on only to close notes still open; once none is, no later event
        // can change the result.
        if (e.time >= until && open == 0) break;
        const size_t k = size_t(e.status & 0x0F) * 128 + (e.data1 & 0x7F);
        if (is_note_on(e)) {
            if (e.time >= until) continue;
            notes.push_back(NoteSpan{i, e.time, UINT32_MAX});
            // below grows in step with notes. Two note-ons of one key as entries 0 and 1 leave top
            // at 1 and below[1] at 0, so the first note-off ends entry 1 and puts 0 back on top.
            below.push_back(top[k]);
            top[k] = int32_t(notes.size() - 1);
            ++open;
        } else if (is_note_off(e) && top[k] >= 0) {
            const int32_t n = top[k];
            notes[size_t(n)].off_tick = e.time;
            top[k] = below[size_t(n)];
            --open;
        }
        end_tick = e.time;
    }
    for (NoteSpan& n : notes) {
        if (n.off_tick == UINT32_MAX) n.off_tick = end_tick;
        if (n.off_tick <= n.on_tick) n.off_tick = n.on_tick + 1;
    }
    return notes;
}

Meter meter_of_bar(const TrackSource& src, uint32_t bar) {
    if (src.meters == nullptr) return Meter{};
    const MeterEntry& m = meter_at_bar(*src.meters, bar);
    // A zero unit would make measure_ticks divide by zero.
    if (m.beats == 0 || m.unit == 0) return Meter{};
    return Meter{m.beats, m.unit};
}

uint32_t first_tick_of_bar(const TrackSource& src, uint32_t bar) {
    if (src.meters == nullptr) return (bar - 1) * Meter{}.measure_ticks(src.ppq);
    return bar_start(*src.meters, src.ppq, bar);
}

uint32_t bar_of_tick(const TrackSource& src, uint32_t tick) {
    if (src.meters == nullptr) return tick / Meter{}.measure_ticks(src.ppq) + 1;
    return ticks_to_bbt(*src.meters, src.ppq, tick).bar;
}

uint32_t bars_of_same_meter(const TrackSource& src, uint32_t bar) {
    if (src.meters == nullptr) return UINT32_MAX;
    const Meter here = meter_of_bar(src, bar);
    for (const MeterEntry& e : src.meters->used()) {
        if (e.bar <= bar) continue;
        if (e.beats != here.beats || e.unit != here.unit) return e.bar - bar;
    }
    return UINT32_MAX;
}

uint32_t fit_resolution(uint32_t res, const Meter& meter, uint32_t ppq) {
    const uint32_t measure = meter.measure_ticks(ppq);
    if (res == 0 || measure == 0) return res;
    // At 96 ticks per quarter a 7/8 measure has 336 ticks: 384 drops to the beat of 48, while 96
    // leaves a remainder and is halved to 48.
    if (res > measure) res = meter.beat_ticks(ppq);
    while (res > 1 && measure % res != 0) res /= 2;
    return res;
}

} // namespace virella::score
