// The marked regions that edit commands work on: up to 100 stretches of song time, both ends
// inclusive. No region marked means every time is inside.
#pragma once
#include "model/metermap.h"

#include <array>
#include <cstdint>
#include <string>

namespace virella::editing {

inline constexpr int kMaxRegions = 100;
inline constexpr uint32_t kSongEnd = 0xFFFFFFFF; // an end that stands for the end of the song

struct RegionList {
    std::array<uint32_t, kMaxRegions> start{};
    std::array<uint32_t, kMaxRegions> end{};
    uint16_t count = 0;

    bool inside(uint32_t time) const;
    // The smallest start; 0 when none is marked.
    uint32_t earliest_start() const;
    // The end of the region with the smallest start (the first in list order among equals);
    // kSongEnd when none is marked.
    uint32_t first_region_end() const;
    // The greatest end; kSongEnd when none is marked.
    uint32_t latest_end() const;
    // The first region in list order that holds the time; -1 when none does.
    int region_of(uint32_t time) const;

    // An end before its start becomes the start. add() is false when 100 regions exist.
    bool add(uint32_t from, uint32_t to);
    void replace(int index, uint32_t from, uint32_t to);
    void replace_last(uint32_t from, uint32_t to) {
        if (count) replace(count - 1, from, to);
    }
    void remove(int index);
    void clear() { count = 0; }

    // Bar 1..999 is marked when its first tick and the tick before the next bar are inside.
    bool marked_bar(const MeterMap& map, uint16_t resolution, uint32_t bar) const;
};

// "%3u:%02d:%03d" of a region time; a time at or past bar 1000 shows "888:88:888".
std::string region_time_text(const MeterMap& map, uint16_t resolution, uint32_t time);

} // namespace virella::editing
