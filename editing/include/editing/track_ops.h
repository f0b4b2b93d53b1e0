// Operations on a track's events that every editing command, the track sheet and recording
// share: pairing a note-on with its note-off, tidying a track after times changed, and
// spreading events over tracks by channel.
#pragma once
#include "model/song.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace virella::editing {

namespace detail {
size_t search_note_off(std::span<const Event> events, size_t on);
}
// The note-off that ends the note-on at index on: the first note-off of the same channel and
// key after it, where each further note-on of the same status and key met first consumes one
// note-off. npos when on is not a note-on or the note has no note-off before DATA_END. The
// common case, the note-off right after its note-on, is decided inline.
inline size_t matching_note_off(std::span<const Event> events, size_t on) {
    if (on + 1 < events.size() && is_note_on(events[on])) {
        const Event& a = events[on];
        const Event& b = events[on + 1];
        if (b.data1 == a.data1 && is_note_off(b) && (b.status & 0x0F) == (a.status & 0x0F))
            return on + 1;
    }
    return detail::search_note_off(events, on);
}
// Ticks from the note-on to its note-off; none when it has no note-off.
std::optional<uint32_t> note_duration(std::span<const Event> events, size_t on);

// Puts a track back in order after times changed: a stable sort by time (DATA_END last), then
// at every tick where one note of a channel and key ends and another starts, the note-off
// before the note-on; then the end moves to the bar line after the last event.
void tidy_track(Song& song, int track);
// The sort and note-off order of tidy_track on a bare array ending with DATA_END.
void tidy_events(std::vector<Event>& events);

// Spreads events (the last may be DATA_END) over tracks from first_track on: each channel
// that occurs, in ascending order, replaces the events of the next track in turn, keeping the
// events' order; a system-exclusive event goes with channel 1. Each filled track is named
// "Channel %d" and tidied. Stops at track 64. Returns the tracks filled, in order. The source
// may be the events of one of the destination tracks.
std::vector<int> separate_channels(Song& song, std::span<const Event> events, int first_track);

} // namespace virella::editing
