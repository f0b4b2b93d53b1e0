// The tempo editor's edits of the conductor's tempo points. A tool on a marked stretch first
// pins the tempo in force before and after it (points one tick outside, where that tick
// exists) and at both its ends, so that only the stretch changes; the ramps between points are
// generated again after every edit.
#pragma once
#include "model/messages.h"
#include "model/song.h"

#include <cstdint>

namespace virella::graph {

struct TempoLimits {
    int low = 1, high = 300;
};
TempoLimits tempo_limits(const Song& song);

// A new tempo point; false (nothing changed) outside the limits or when the map is full.
bool insert_tempo_point(Song& song, uint32_t tick, int tempo);
// Tempo point `entry` (a conductor index) leaves the map; false when it is not a tempo point.
bool remove_tempo_point(Song& song, size_t entry);
// Tempo point `entry` moves to `tick` with `tempo` (clamped to the limits).
bool move_tempo_point(Song& song, size_t entry, uint32_t tick, int tempo);

// The tools on the tempo points from `from` to `to`, both inclusive. Each is false when it
// changed nothing.
bool tempo_shift(Song& song, uint32_t from, uint32_t to, int amount);
bool tempo_limit(Song& song, uint32_t from, uint32_t to, int lower, int upper);
bool tempo_delete(Song& song, uint32_t from, uint32_t to);

// Whole seconds from the song start to `tick` on the tempo map.
uint32_t elapsed_seconds(const Song& song, uint32_t tick);
// Scales the stretch's tempos so that it lasts `seconds`: cant_fit_tempo, changing nothing,
// for a target of 0 or a tempo the map cannot hold.
Msg tempo_fit(Song& song, uint32_t from, uint32_t to, uint32_t seconds);

} // namespace virella::graph
