// Channel separation: the events of one track spread over consecutive tracks by MIDI channel.
// The editing folder provides this step for the recorder too; the sheet calls it through this
// one declaration.
#pragma once
#include "model/song.h"

#include <vector>

namespace virella {

// For each channel 1..16 found in events (the low four bits of the status; the end marker is
// not an event of any channel), in ascending order, the next track from first on receives that
// channel's events in order, an end marker on the bar line after its last event, and the name
// "Channel %d". Stops at the last track. Returns the number of tracks filled, or -1 when the
// song refused an array (the tracks filled before stay filled).
int separate_channels(Song& song, const std::vector<Event>& events, int first);

} // namespace virella
