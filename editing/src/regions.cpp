/*
 * Keeps a short list of time regions in parallel start and end arrays, of which the first count
 * slots are in use, and answers questions about ticks and bars against it. Both ends of a region
 * belong to it. The regions are not sorted and may overlap, so lookups scan the whole list. An
 * empty list stands for the whole song: inside accepts any time, though region_of still returns
 * -1.
 */
#include "editing/regions.h"

#include <cstdio>

namespace virella::editing {

bool RegionList::inside(uint32_t time) const {
    if (count == 0) return true;
    return region_of(time) >= 0;
}

uint32_t RegionList::earliest_start() const {
    if (count == 0) return 0;
    uint32_t s = start[0];
    for (int i = 1; i < count; ++i) s = std::min(s, start[size_t(i)]);
    return s;
}

// The region with the smallest start decides, not the smallest end: 50..60 and 10..90 give 90. On
// equal starts the one listed first wins.
uint32_t RegionList::first_region_end() const {
    if (count == 0) return kSongEnd;
    int first = 0;
    for (int i = 1; i < count; ++i)
        if (start[size_t(i)] < start[size_t(first)]) first = i;
    return end[size_t(first)];
}

uint32_t RegionList::latest_end() const {
    if (count == 0) return kSongEnd;
    uint32_t e = end[0];
    for (int i = 1; i < count; ++i) e = std::max(e, end[size_t(i)]);
    return e;
}

int RegionList::region_of(uint32_t time) const {
    for (int i = 0; i < count; ++i)
        if (start[size_t(i)] <= time && time <= end[size_t(i)]) return i;
    return -1;
}

bool RegionList::add(uint32_t from, uint32_t to) {
    if (count >= kMaxRegions) return false;
    // replace refuses an index at or past count, so the slot is counted before it is written.
    ++count;
    replace(count - 1, from, to);
    return true;
}

void RegionList::replace(int index, uint32_t from, uint32_t to) {
    if (index < 0 || index >= count) return;
    start[size_t(index)] = from;
    // A reversed range shrinks to its first tick: 40 to 30 is stored as 40..40.
    end[size_t(index)] = to < from ? from : to;
}

void RegionList::remove(int index) {
    if (index < 0 || index >= count) return;
    for (int i = index; i + 1 < count; ++i) {
        start[size_t(i)] = start[size_t(i + 1)];
        end[size_t(i)] = end[size_t(i + 1)];
    }
    --count;
}

bool RegionList::marked_bar(const MeterMap& map, uint16_t resolution, uint32_t bar) const {
    if (bar < 1 || bar > 999) return false;
    const uint32_t first = bar_start(map, resolution, bar);
    const uint32_t next = bar_start(map, resolution, bar + 1);
    // next opens the following bar, so this bar's last tick is next - 1.
    return inside(first) && inside(next - 1);
}

std::string region_time_text(const MeterMap& map, uint16_t resolution, uint32_t time) {
    const Bbt b = ticks_to_bbt(map, resolution, time);
    if (b.bar >= 1000) return "888:88:888";
    char text[32];
    std::snprintf(text, sizeof text, "%3u:%02u:%03u", b.bar, b.beat, b.tick);
    return text;
}

} // namespace virella::editing
