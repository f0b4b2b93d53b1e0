// The Track menu's changes to the song, without their dialogs and questions: copy, merge,
// strip, erase and kill, and the mute map file. Each leaves the song as it was when it fails.
#pragma once
#include "model/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace virella {

// The destination gets a copy of the source's events (each system-exclusive event with its own
// copy of the data) and its whole settings record; it is left unselected.
Msg copy_track(Song& song, int source, int destination);

// The source's events merged into the destination's by time, the source's first at equal
// times; refused with too_many_events when the result would pass the per-track limit. A source
// with only its end marker changes nothing.
Msg merge_track(Song& song, int source, int destination);

enum class StripKind {
    note,
    channel_aftertouch,
    key_aftertouch,
    pitch_bend,
    control,
    program,
    sysex
};
// Whether an event is of the kind on the channel (0 = every channel; ignored for sysex).
bool strip_matches(const Event& e, StripKind kind, int channel);
// Removes the matching events of one track; returns how many went.
uint32_t strip_track(Song& song, int track, StripKind kind, int channel);

// Erase empties the track (end marker at 0, Play, links cleared); kill also resets its settings.
void erase_sheet_track(Song& song, int track);
void kill_sheet_track(Song& song, int track);

// The .MUT file: 64 little-endian 16-bit entries whose low byte is the track's status.
std::vector<uint8_t> mute_map_bytes(const Song& song);
// Sets the statuses of as many tracks as the bytes hold whole entries for.
int apply_mute_map(Song& song, const std::vector<uint8_t>& bytes);

// How many tracks from first (0-based) on Separate Channels may fill: at most 16, not past
// the last track. It asks before it overwrites any of them that holds events.
int separate_span(int first);

} // namespace virella
