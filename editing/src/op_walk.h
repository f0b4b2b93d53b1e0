// What the transforming operations share: the walk over the events in scope of the selected
// tracks and the finish of every touched track.
#pragma once
#include "editing/operations.h"
#include "editing/track_ops.h"

#include <cstdint>
#include <span>
#include <vector>

namespace virella::editing::detail {

// The latest time an operation may give an event. It leaves room above for the end marker's
// bar line (a bar holds at most 255 whole notes' worth of beats, far below 2^24 ticks).
inline constexpr uint32_t kLatestTime = 0xFFFFFFFFu - (1u << 24);

// Calls fn(events, index) for each event in scope of the track, in order. Operations change
// times and data in place; the array's length stays.
template <class Fn> void for_each_in_scope(Song& song, int track, const EditScope& scope, Fn&& fn) {
    const ScopeTest in(song, scope);
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    for (size_t i = 0; i + 1 < ev.size(); ++i)
        if (in(ev, i)) fn(ev, i);
}

// Restores the processed marks of the track (when the operation sets any), tidies it when
// times changed, and marks the song changed.
enum class Marks : bool { none, set };
void finish_track(Song& song, int track, bool times_changed, Marks marks);

inline void finish_tracks(Song& song, const std::vector<int>& tracks, bool times_changed,
                          Marks marks = Marks::set) {
    for (int t : tracks) finish_track(song, t, times_changed, marks);
}

inline uint8_t with_channel(uint8_t status, uint8_t channel) {
    return uint8_t((status & 0xF0) | (channel & 0x0F));
}

} // namespace virella::editing::detail
