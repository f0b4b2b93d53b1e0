/*
 * Converts between absolute ticks and bar, beat and tick positions under a map of meter changes,
 * and checks meters and whole maps. Both conversions walk the entries in bar order, take the
 * length of each stretch that lies wholly before the position, and finish inside the entry they
 * stop at. They read an entry even when the loop does not run, so a map needs at least one.
 */
#include "model/metermap.h"

#include <algorithm>

namespace virella {

// Ticks of one beat and of one bar; never zero, so a damaged entry cannot divide by zero.
static uint32_t beat_ticks(uint32_t whole, uint16_t unit) {
    return std::max<uint32_t>(1, whole / std::max<uint16_t>(1, unit));
}
static uint32_t bar_ticks(uint32_t whole, const MeterEntry& m) {
    return beat_ticks(whole, m.unit) * std::max<uint16_t>(1, m.beats);
}

Bbt ticks_to_bbt(const MeterMap& map, uint16_t resolution, uint32_t ticks) {
    const uint32_t whole = 4u * resolution;
    uint32_t a = ticks;
    uint32_t passed = 0;
    size_t i = 0;
    for (; i + 1 < map.count; ++i) {
        const uint32_t next_bar = map.entries[i + 1].bar;
        const uint64_t bars = next_bar > passed + 1 ? next_bar - passed - 1 : 0;
        const uint64_t len = uint64_t(bar_ticks(whole, map.entries[i])) * bars;
        // A tick exactly on a change belongs to the new meter. At resolution 480, with 4/4 from
        // bar 1 and 3/4 from bar 3, tick 5280 passes the first 3840 and leaves 1440, one 3/4 bar,
        // which gives bar 4, beat 1, tick 0.
        if (len > a) break;
        a -= uint32_t(len);
        passed = next_bar - 1;
    }
    const MeterEntry& m = map.entries[i];
    const uint32_t d = beat_ticks(whole, m.unit);
    const uint32_t bar = bar_ticks(whole, m);
    return Bbt{a / bar + passed + 1, (a % bar) / d + 1, a % d};
}

uint32_t bbt_to_ticks(const MeterMap& map, uint16_t resolution, Bbt p) {
    const uint32_t whole = 4u * resolution;
    uint32_t total = 0;
    uint32_t start = 1;
    size_t i = 0;
    for (; i + 1 < map.count; ++i) {
        const uint32_t next_bar = map.entries[i + 1].bar;
        if (p.bar < next_bar) break;
        total += bar_ticks(whole, map.entries[i]) * (next_bar - start);
        start = next_bar;
    }
    const MeterEntry& m = map.entries[i];
    const uint32_t d = beat_ticks(whole, m.unit);
    // Bar and beat count from 1, tick from 0. In the same map, bar 4 beat 1 gives 3840 + 1440 =
    // 5280.
    return total + bar_ticks(whole, m) * (p.bar - start) + d * (p.beat - 1) + p.tick;
}

const MeterEntry& meter_at_bar(const MeterMap& map, uint32_t bar) {
    size_t i = 0;
    while (i + 1 < map.count && map.entries[i + 1].bar <= bar) ++i;
    return map.entries[i];
}

bool valid_meter(uint16_t beats, uint16_t unit) {
    const bool unit_ok =
        unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32;
    return unit_ok && beats >= 1 && beats <= 255;
}

// Strictly rising bars rule out two meters for one bar and keep next_bar - start in bbt_to_ticks
// from wrapping.
bool valid_meter_map(std::span<const MeterEntry> entries) {
    if (entries.empty() || entries.size() > size_t(kMaxMeters) || entries[0].bar != 1) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!valid_meter(entries[i].beats, entries[i].unit)) return false;
        if (i > 0 && entries[i].bar <= entries[i - 1].bar) return false;
    }
    return true;
}

} // namespace virella
