// Holding a file's fractional tempos with whole-BPM tempo entries. The conductor keeps the
// nearest whole tempo as its tempo point; generated steps (0xF5) on MIDI-clock boundaries then
// switch between the whole tempos either side of the file's tempo, so that song time follows
// the file's own time within a small band instead of drifting away from it. The file's tempo
// is per quarter note; the whole tempos are beats of the length in force at each tick.
#pragma once
#include "model/conductor.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace virella {

// From song tick `tick` on, the file's quarter note lasts `us` microseconds.
struct FileTempo {
    uint32_t tick;
    uint32_t us;
};

// At most this many steps are added for one file, and never so many that fewer than
// kDitherRoom entries stay free for the user's own tempo and meter changes. An exported
// dithered song writes each step as a tempo event, which an import turns into two tempo
// points: the budget keeps such a round trip within the map.
inline constexpr size_t kDitherBudget = 3000;
inline constexpr size_t kDitherRoom = 2000;

struct DitherPlan {
    std::vector<ConductorEvent> steps; // in time order
    // The largest distance between song time and the file's time over the song, in ns.
    double worst_ns = 0;
    // The band the steps keep to, as a multiple of the finest (half of one clock at the
    // upper whole tempo against one at the lower); above 1 when the budget widened it.
    double widening = 1;
};

// The steps for the file tempos (sorted by tick, one per tick) over the map as it stands, up
// to song tick end, at most budget of them. Whole tempos, and tempos whose point is not one of
// the two whole tempos around them (a tempo held within the song's limits), get none.
DitherPlan plan_tempo_dither(const Conductor& map, std::span<const FileTempo> tempos, uint32_t end,
                             uint16_t resolution, size_t budget);

// Adds the plan's steps to the map; false (and the map as it was) when they do not fit.
bool add_tempo_dither(Conductor& map, const DitherPlan& plan);

} // namespace virella
