#include "editing/time_shift.h"

#include "editing/clipboard.h"
#include "editing/track_ops.h"

#include <algorithm>

namespace virella::editing {

namespace {

constexpr uint64_t kLargestTime = kSongEnd - 1;

uint32_t song_end(const Song& song) {
    uint32_t end = 0;
    for (const Track& t : song.patinfo) end = std::max(end, t.end_time());
    return end;
}

// Which events of a track move: every event the test picks except note-offs, and with each
// note-on its own note-off wherever that lies. A note-off whose note-on stays, stays.
template <class Picks> std::vector<uint8_t> moving_events(std::span<const Event> ev, Picks picks) {
    std::vector<uint8_t> moves(ev.size(), 0);
    for (size_t i = 0; i < ev.size(); ++i) {
        const Event& e = ev[i];
        if ((e.status != DATA_END && is_note_off(e)) || !picks(e)) continue;
        moves[i] = 1;
        if (!is_note_on(e)) continue;
        if (const size_t off = matching_note_off(ev, i); off != npos) moves[off] = 1;
    }
    return moves;
}

// The latest time a track holds once its moving events went `by` later, with room for the bar
// line its end then moves to; false past the largest time.
bool fits_after_insert(const Song& song, std::span<const Event> ev,
                       const std::vector<uint8_t>& moves, uint32_t by) {
    uint64_t last = 0;
    for (size_t i = 0; i + 1 < ev.size(); ++i)
        last = std::max<uint64_t>(last, ev[i].time + (moves[i] ? uint64_t(by) : 0));
    if (last > kLargestTime) return false;
    const uint16_t res = song.songinfo.resolution;
    const Bbt b = ticks_to_bbt(song.metermap, res, uint32_t(last));
    const MeterEntry& m = meter_at_bar(song.metermap, b.bar);
    const uint64_t bar = uint64_t(m.beats) * (4u * res / m.unit);
    return last + bar <= kLargestTime;
}

} // namespace

std::optional<TimeSpan> shift_span(const Song& song, const RegionList& regions) {
    if (regions.count == 0) return std::nullopt;
    const uint32_t start = regions.earliest_start();
    uint64_t end = regions.first_region_end();
    if (end == kSongEnd) {
        // Open to the end: the stretch ends with the song rather than wrapping in 32 bits.
        const uint32_t last = song_end(song);
        if (last <= start) return std::nullopt;
        end = last - 1;
    }
    if (end < start) return std::nullopt;
    const uint64_t length = end - start + 1;
    if (length == 0 || length > kLargestTime) return std::nullopt;
    return TimeSpan{start, uint32_t(length)};
}

Msg insert_time(Song& song, const RegionList& regions, bool* changed) {
    if (changed) *changed = false;
    const std::optional<TimeSpan> span = shift_span(song, regions);
    if (!span) return Msg::none;
    const std::vector<int> tracks = selected_tracks(song);
    std::vector<std::vector<uint8_t>> moves;
    moves.reserve(tracks.size());
    // Every track is checked before any changes, so a refusal leaves the song as it was.
    for (int t : tracks) {
        restore_marks(song, t);
        const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        moves.push_back(moving_events(ev, [&](const Event& e) { return e.time >= span->start; }));
        if (!fits_after_insert(song, ev, moves.back(), span->length)) return Msg::out_of_range;
    }
    for (size_t k = 0; k < tracks.size(); ++k) {
        std::vector<Event>& ev = song.patinfo[size_t(tracks[k])].events;
        bool moved = false;
        for (size_t i = 0; i < ev.size(); ++i)
            if (moves[k][i]) {
                ev[i].time += span->length;
                moved = moved || ev[i].status != DATA_END;
            }
        if (moved && changed) *changed = true;
        editing::tidy_track(song, tracks[k]);
    }
    return Msg::none;
}

Msg delete_time(Song& song, const EditScope& scope) {
    const std::optional<TimeSpan> span = shift_span(song, scope.regions);
    if (const Msg m = clear_events(song, scope); m != Msg::none) return m;
    if (!span) return Msg::none;
    const uint32_t last = span->last();
    for (int t : selected_tracks(song)) {
        restore_marks(song, t);
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        const std::vector<uint8_t> moves =
            moving_events(ev, [&](const Event& e) { return e.time > last; });
        // Moved events lie after the stretch, so taking its length off stays at or past its start.
        for (size_t i = 0; i < ev.size(); ++i)
            if (moves[i]) ev[i].time -= span->length;
        editing::tidy_track(song, t);
    }
    return Msg::none;
}

} // namespace virella::editing
