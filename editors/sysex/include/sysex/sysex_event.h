// The change an OK of the system-exclusive editor makes to its track: the event gets the
// edited data as a new chain and the time of the fields, moved to its place in time order.
#pragma once
#include "model/song.h"
#include "sysex/sysex_data.h"

#include <cstddef>

namespace virella::sysex {

// Replaces event `index` of `track` (a 0xF0 event) or, with npos, adds a new one. The old
// chain is released only once the new one exists; the track's end moves out to the time when
// it lies earlier. On failure (out_of_memory, too_many_events, out_of_range for an index that
// is not a system-exclusive event) the song is as it was.
Msg replace_sysex_event(Song& song, int track, size_t index, const SysexData& data, uint32_t time);

} // namespace virella::sysex
