// Walking a track's events the way the scheduler, Locate and the chase do: the event under a
// play pointer, and what a pointer at a pattern's end does next in each mode.
#pragma once
#include "engine/engine.h"

namespace virella::walk {

inline const Event& placeholder() {
    static const Event end{}; // DATA_END at time 0
    return end;
}

// The event under p. A pointer past its array (the song changed under a stopped run) reads as
// the array's end.
inline const Event& event_at(const Song& song, const PlayPointer& p) {
    if (p.source < 0) return placeholder();
    const std::vector<Event>& events = song.patinfo[size_t(p.source)].events;
    if (events.empty()) return placeholder();
    return p.index < events.size() ? events[p.index] : events.back();
}

// The 0-based track named by entry `entry` of a Link track's list; -1 where the list ends
// (a 0, a number outside 1..64, or past the 64th entry).
inline int link_source(const TrkInfo& info, int entry) {
    if (entry < 0 || entry >= kTracks) return -1;
    const uint16_t n = info.links[entry];
    return n >= 1 && n <= kTracks ? int(n) - 1 : -1;
}

inline bool only_end(const Song& song, int track) {
    const std::vector<Event>& events = song.patinfo[size_t(track)].events;
    return events.size() <= 1;
}

// A Link track at its pattern's end moves to the next pattern, shifted by this pattern's end;
// false when the list ends.
inline bool next_link(const Song& song, const TrkInfo& info, PlayPointer& p, uint32_t& time_base,
                      uint8_t& link_index) {
    const int next = link_index >= kTracks - 1 ? -1 : link_source(info, link_index + 1);
    if (next < 0) return false;
    time_base += event_at(song, p).time;
    ++link_index;
    p = PlayPointer{int16_t(next), 0};
    return true;
}

// A Loop track at its end starts again, shifted by its end; false when the shift stays 0
// (a loop of length 0 would never move on).
inline bool next_loop(const Song& song, int track, PlayPointer& p, uint32_t& time_base) {
    time_base += event_at(song, p).time;
    if (time_base == 0) return false;
    p = PlayPointer{int16_t(track), 0};
    return true;
}

} // namespace virella::walk
