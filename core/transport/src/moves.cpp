/*
 * Computes the tick position that a step by tick, beat or bar leads to. The bar and beat moves
 * turn the position into bar, beat and tick through the meter map and work out the target from
 * there, so they follow meter changes. Nothing is stored, and a forward move that would go out of
 * range returns the position it was given.
 */
#include "transport/moves.h"

#include "timefmt/timefmt.h"

#include <algorithm>

namespace virella {

namespace {

uint32_t beat_length(const MeterMap& map, uint16_t resolution, uint32_t bar) {
    return ticks_per_beat(resolution, meter_at_bar(map, bar).unit);
}

// A move that would pass the last tick keeps the position where it is.
uint32_t forward_or_stay(uint32_t position, uint64_t target) {
    return target > 0xFFFFFFFFu ? position : uint32_t(target);
}

} // namespace

uint32_t previous_measure(const MeterMap& map, uint16_t resolution, uint32_t position) {
    const Bbt at = ticks_to_bbt(map, resolution, position);
    uint32_t bar = at.bar;
    // Only from the exact start of a bar does it step back; from bar 5 beat 3 it returns the start
    // of bar 5.
    if (at.beat == 1 && at.tick == 0 && bar > 1) --bar;
    return bar_start(map, resolution, bar);
}

uint32_t next_measure(const MeterMap& map, uint16_t resolution, uint32_t position) {
    return forward_bars(map, resolution, position, 1);
}

uint32_t next_beat(const MeterMap& map, uint16_t resolution, uint32_t position) {
    const Bbt at = ticks_to_bbt(map, resolution, position);
    const uint64_t beat_start = uint64_t(position) - at.tick;
    // Summed in 64 bits so that a beat near the end can't wrap: position 500 with tick 20 and a
    // beat of 480 gives 480 + 480 = 960.
    return forward_or_stay(position, beat_start + beat_length(map, resolution, at.bar));
}

uint32_t previous_beat(const MeterMap& map, uint16_t resolution, uint32_t position) {
    const Bbt at = ticks_to_bbt(map, resolution, position);
    const uint32_t beat_start = position - at.tick;
    if (at.tick == 0 && at.beat > 1) return beat_start - beat_length(map, resolution, at.bar);
    return beat_start;
}

uint32_t next_tick(uint32_t position) {
    return position == 0xFFFFFFFFu ? position : position + 1;
}

uint32_t previous_tick(uint32_t position) {
    return position == 0 ? 0 : position - 1;
}

uint32_t forward_bars(const MeterMap& map, uint16_t resolution, uint32_t position, uint32_t n) {
    const Bbt at = ticks_to_bbt(map, resolution, position);
    const uint64_t bar = uint64_t(at.bar) + n;
    // Bars past what 32-bit ticks can reach keep the position.
    if (bar > 0xFFFFu * 64u) return position;
    const uint32_t target = bar_start(map, resolution, uint32_t(bar));
    return target < position ? position : target;
}

uint32_t back_bars(const MeterMap& map, uint16_t resolution, uint32_t position, uint32_t n) {
    const Bbt at = ticks_to_bbt(map, resolution, position);
    // Compared before subtracting, because the unsigned difference would wrap: 5 back from bar 3
    // gives bar 1.
    const uint32_t bar = at.bar > n ? at.bar - n : 1;
    return bar_start(map, resolution, bar);
}

} // namespace virella
