// A change of the song's first meter: every later meter change keeps its bar number, so its
// bar starts at another tick, and its beats-per-bar and beat-length conductor entries must
// move there with it for the conductor and the meter map to agree.
#pragma once
#include "model/song.h"

#include <cstdint>

namespace virella {

// Sets the song meter, the meter map's first entry and the conductor's entries at tick 0,
// then moves the conductor pair of every later meter change from its bar's old start to its
// start under the new meter. During a recording only the meter map's first entry changes.
void change_first_meter(Song& song, uint16_t beats, uint16_t unit);

} // namespace virella
