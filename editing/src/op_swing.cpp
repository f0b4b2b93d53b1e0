/*
 * Shifts note-ons in scope to swung positions within their beat and takes their note-offs along by
 * the same distance. A note-on's offset is cut down to whole quarters of the beat, then rescaled
 * by the percentage. As times change, the selected tracks are tidied at the end.
 */
#include "op_walk.h"

#include <algorithm>

namespace virella::editing {

namespace {

uint32_t beat_length(SwingBeat beat, uint32_t resolution) {
    switch (beat) {
    case SwingBeat::half:
        return 2 * resolution;
    case SwingBeat::quarter:
        return resolution;
    case SwingBeat::eighth:
        return resolution / 2;
    }
    return resolution;
}

} // namespace

Msg swing(Song& song, const EditScope& scope, const SwingParams& p) {
    if (p.percent < 1 || p.percent > 250 || p.beat > SwingBeat::eighth) return Msg::out_of_range;
    const uint32_t beat = beat_length(p.beat, song.songinfo.resolution);
    const uint32_t quarter = beat / 4, edge = beat / 16;
    // What a quarter of the beat becomes. With a beat of 120 at 100 percent it is 120 / 3 = 40, so
    // offset 65 counts as 2 quarters and lands at 80. The limit of 250 keeps the divisor at 1.5 or
    // more.
    const double stretch = double(beat) / (4.0 - p.percent / 100.0);
    const std::vector<int> tracks = selected_tracks(song);
    // A beat under 4 ticks would make m / quarter divide by zero.
    if (quarter > 0)
        for (int t : tracks)
            detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
                if (!is_note_on(ev[i])) return;
                const uint32_t time = ev[i].time;
                const uint32_t m = time % beat;
                // The first and the last sixteenth-window of the beat stay where they are.
                if (m <= edge || m >= beat - edge) return;
                const size_t off = editing::matching_note_off(ev, i);
                const uint32_t swung = uint32_t(double(m / quarter) * stretch);
                const uint64_t moved = uint64_t(beat) * (time / beat) + swung;
                ev[i].time = uint32_t(std::min<uint64_t>(moved, detail::kLatestTime));
                if (off != npos)
                    ev[off].time = uint32_t(std::min<uint64_t>(
                        uint64_t(ev[i].time) + (ev[off].time - time), detail::kLatestTime));
            });
    detail::finish_tracks(song, tracks, true, detail::Marks::none);
    return Msg::none;
}

} // namespace virella::editing
