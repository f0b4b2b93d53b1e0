// The small relative moves of the song position that the transport's fields and the views'
// keyboard navigation use, against the meter map. Each returns the new position in ticks.
#pragma once
#include "model/metermap.h"

#include <cstdint>

namespace virella {

// Beat 1, tick 0 of the current bar, or of the previous bar when already exactly there
// (never before bar 1).
uint32_t previous_measure(const MeterMap& map, uint16_t resolution, uint32_t position);
// Beat 1, tick 0 of the next bar.
uint32_t next_measure(const MeterMap& map, uint16_t resolution, uint32_t position);
// Tick 0 of the next beat.
uint32_t next_beat(const MeterMap& map, uint16_t resolution, uint32_t position);
// Tick 0 of the beat before when exactly on a beat after the bar's first, else tick 0 of the
// current beat.
uint32_t previous_beat(const MeterMap& map, uint16_t resolution, uint32_t position);
uint32_t next_tick(uint32_t position);
uint32_t previous_tick(uint32_t position); // never below 0
// Beat 1, tick 0 of bar + n, or of bar - n (bar 1 at least).
uint32_t forward_bars(const MeterMap& map, uint16_t resolution, uint32_t position, uint32_t n);
uint32_t back_bars(const MeterMap& map, uint16_t resolution, uint32_t position, uint32_t n);

} // namespace virella
