// Insert time and Delete time: whole stretches of song time opened or closed in the selected
// tracks, the stretch being the first marked region. Plain functions of the song; the caller
// takes the undo snapshot and refuses them while the clock runs.
#pragma once
#include "editing/scope.h"
#include "model/messages.h"
#include "model/song.h"

#include <cstdint>
#include <optional>

namespace virella::editing {

// The stretch a time shift works on: from the earliest region start, as long as the first
// region. A region open to the end of the song (end kSongEnd) is confined to the song: it
// reaches up to the latest end marker of all tracks. Nothing when no region is marked or the
// stretch is empty.
struct TimeSpan {
    uint32_t start = 0;
    uint32_t length = 0;
    uint32_t last() const { return start + length - 1; }
};
std::optional<TimeSpan> shift_span(const Song& song, const RegionList& regions);

// Every event of the selected tracks at or after the stretch's start moves later by its
// length; a note-off moves only with its note-on, so a note that starts before the stretch
// keeps its end. The event filter does not apply. Msg::out_of_range (and nothing changed) when
// an event would pass the largest time. Returns Msg::none also when there was nothing to do;
// `changed` tells whether a track moved.
Msg insert_time(Song& song, const RegionList& regions, bool* changed = nullptr);

// The in-scope events of every region are removed as Clear removes them; then every event of
// the selected tracks after the stretch moves earlier by its length, by the same note-off rule.
// With no region marked the in-scope events go and nothing moves.
Msg delete_time(Song& song, const EditScope& scope);

} // namespace virella::editing
