// Walking the tempo map: how each entry changes the rate, the meter and the accent, and the two
// walks from the map's start that the position exports make (to a tick, to a time).
#pragma once
#include "tempo_map.h"
#include "tempo_segment.h"

#include <cstdint>

namespace midiplx {

// What the map's entries change, carried through a walk or through play.
struct WalkState {
    TempoSegment segment;
    uint16_t beats = 4;
    int16_t accent = 0;
};

// The one place an entry takes effect. A tempo or beat-length entry starts a new segment at its
// own tick; an entry whose tick lies before the current segment (a map handed over while
// playing) takes effect at late_at, the current song time. Returns the kind applied, 0 for an
// entry skipped.
uint8_t apply_entry(WalkState& w, const TempoEntry& e, uint64_t late_at = UINT64_MAX);

// Both walks start from the map's first entry and return the offset of the first entry not
// applied. To a tick: every entry at or before target. To a time: every entry whose tick is
// reached before target_ns; examined_ns is the time of the last entry looked at.
uint32_t walk_to_tick(const TempoMap& map, WalkState& w, uint32_t target);
uint32_t walk_to_time(const TempoMap& map, WalkState& w, uint64_t target_ns, uint64_t& examined_ns);

} // namespace midiplx
