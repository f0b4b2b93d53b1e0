// A whole track as one line per measure, for the notation exports.
#include "note_spans.h"

#include "score/score.h"

#include <algorithm>
#include <cstring>

namespace virella::score {

namespace {

// The finest automatic resolution over the track's measures: one grid for the whole track, so
// that a note near a bar line rounds the same way on both sides of it.
uint32_t track_resolution(const TrackSource& src, uint32_t last_bar) {
    uint32_t res = 0;
    for (uint32_t bar = 1; bar <= last_bar; ++bar) {
        const uint32_t r = automatic_resolution(src, first_tick_of_bar(src, bar));
        if (res == 0 || r < res) res = r;
    }
    return res;
}

} // namespace

TrackScore build_track_score(const TrackSource& src, const LineOptions& options) {
    TrackScore score;
    const std::vector<NoteSpan> notes = pair_notes(src.events, UINT32_MAX);
    if (notes.empty()) return score;
    uint32_t last_tick = 0, longest = 0;
    for (const NoteSpan& n : notes) {
        last_tick = std::max(last_tick, n.off_tick - 1);
        longest = std::max(longest, n.off_tick - n.on_tick);
    }
    uint32_t last_bar = bar_of_tick(src, last_tick);
    const uint32_t res =
        options.resolution != 0 ? options.resolution : track_resolution(src, last_bar);
    // A note that rounds onto the next bar line starts the bar after.
    for (const NoteSpan& n : notes)
        last_bar = std::max(last_bar, bar_of_tick(src, n.on_tick + res - res / 2));

    for (uint32_t bar = 1; bar <= last_bar; ++bar) {
        const Meter meter = meter_of_bar(src, bar);
        uint32_t r = fit_resolution(res, meter, src.ppq);
        // The automatic choice coarsens for a measure too long for it; an explicit one does not.
        while (options.resolution == 0 && r > 0 &&
               meter.measure_ticks(src.ppq) / r > uint32_t(kMaxSlots))
            r *= 2;
        const uint32_t start = first_tick_of_bar(src, bar);
        const uint32_t end = start + meter.measure_ticks(src.ppq);
        // Only the notes that can reach the measure: started at most the longest note (or a
        // slot, for one that rounds onto the bar line) before it.
        const uint32_t reach = std::max(longest, r);
        const auto from =
            std::lower_bound(notes.begin(), notes.end(), start > reach ? start - reach : 0,
                             [](const NoteSpan& n, uint32_t t) { return n.on_tick < t; });
        const auto to = std::lower_bound(
            from, notes.end(), end, [](const NoteSpan& n, uint32_t t) { return n.on_tick < t; });
        Line line = build_line_from(src, std::span<const NoteSpan>(from, to), bar, 1, r, options);
        if (line.error != LineError::none && score.error == LineError::none)
            score.error = line.error;
        score.measures.push_back(std::move(line));
    }
    return score;
}

std::vector<TrackScore> build_song_score(const Song& song, const LineOptions& options) {
    std::vector<TrackScore> out;
    for (int t = 0; t < kTracks; ++t) {
        const Track& track = song.patinfo[size_t(t)];
        if (track.empty()) continue;
        TrackSource src{track.events, &song.metermap, song.songinfo.resolution,
                        uint8_t(song.songinfo.key)};
        TrackScore ts = build_track_score(src, options);
        if (ts.measures.empty()) continue;
        ts.track = t;
        const char* name = song.trkinfo[size_t(t)].name;
        ts.name = std::string(name, strnlen(name, sizeof song.trkinfo[0].name));
        out.push_back(std::move(ts));
    }
    return out;
}

} // namespace virella::score
