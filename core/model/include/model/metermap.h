// The meter map (bar-numbered meters) and the conversions between ticks and bar:beat:tick.
#pragma once
#include "model/tables.h"

#include <array>
#include <cstdint>
#include <span>

namespace virella {

struct MeterMap {
    std::array<MeterEntry, kMaxMeters> entries{};
    uint16_t count = 1; // entry 0 is always bar 1, the song's first meter

    std::span<const MeterEntry> used() const { return {entries.data(), count}; }
    void reset(uint16_t beats, uint16_t unit) {
        entries[0] = MeterEntry{1, beats, unit};
        count = 1;
    }
};

// Bars and beats 1-based, ticks 0-based.
struct Bbt {
    uint32_t bar = 1;
    uint32_t beat = 1;
    uint32_t tick = 0;
    bool operator==(const Bbt&) const = default;
};

Bbt ticks_to_bbt(const MeterMap& map, uint16_t resolution, uint32_t ticks);
// No range check: callers validate what the user typed.
uint32_t bbt_to_ticks(const MeterMap& map, uint16_t resolution, Bbt position);
inline uint32_t bar_start(const MeterMap& map, uint16_t resolution, uint32_t bar) {
    return bbt_to_ticks(map, resolution, Bbt{bar, 1, 0});
}
// The last entry whose bar is at or before the given bar.
const MeterEntry& meter_at_bar(const MeterMap& map, uint32_t bar);

// A meter the maps can hold: 1..255 beats, a unit of 1, 2, 4, 8, 16 or 32.
bool valid_meter(uint16_t beats, uint16_t unit);
// Entry 0 at bar 1, bars rising, every meter valid.
bool valid_meter_map(std::span<const MeterEntry> entries);

} // namespace virella
