/*
 * Decides which events an edit touches, with helpers to list the selected tracks, find the next
 * event in scope, restore marks and map one range onto another. An event must first lie in the
 * regions; then the filter decides if one is in use, and otherwise the event must be unmarked.
 */
#include "editing/scope.h"

namespace virella::editing {

std::vector<int> selected_tracks(const Song& song) {
    std::vector<int> out;
    for (int t = 0; t < kTracks; ++t)
        if (song.trkinfo[size_t(t)].selected) out.push_back(t);
    return out;
}

bool in_scope(const Song& song, std::span<const Event> events, size_t index,
              const EditScope& scope) {
    const Event& e = events[index];
    if (e.status == DATA_END || index + 1 >= events.size()) return false;
    if (!scope.regions.inside(e.time)) return false;
    if (scope.use_filter) return filter_passes(scope.filter, song, events, index);
    return !is_marked(e);
}

size_t next_in_scope(const Song& song, int track, size_t from, const EditScope& scope) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    const ScopeTest in(song, scope);
    // The track must hold at least its end marker, whose index is also the result when nothing
    // matches.
    const size_t last = ev.size() - 1;
    for (size_t i = from; i < last; ++i)
        if (in(ev, i)) return i;
    return last;
}

void restore_marks(Song& song, int track) {
    for (Event& e : song.patinfo[size_t(track)].events) e.status |= 0x80;
}

// Expects x in a..b. A falling target subtracts because the values are unsigned: 5 in 0..10 onto
// 20..10 gives 20 - 5 * 10 / 10 = 15.
uint32_t map_linear(uint32_t x, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
    if (a == b) return d;
    if (d <= e) return d + uint32_t((uint64_t(x - a) * (e - d)) / (b - a));
    return d - uint32_t((uint64_t(x - a) * (d - e)) / (b - a));
}

} // namespace virella::editing
