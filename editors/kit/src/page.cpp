/*
 * Turns a run of measures into a page of ticks and converts between ticks and pixels in fixed
 * point with 22 fraction bits. ScaledAxis stores pixels per tick; FractionAxis stores the share of
 * the page per tick and applies the width afterwards.
 */
#include "kit/page.h"

#include "model/metermap.h"

#include <algorithm>

namespace virella::kit {

int zoom_in(int measures) {
    // Integer division takes 9 to 3 and 3 to 1; 2 becomes 0, which page_from_measure() raises to
    // 1.
    return measures >= 2 ? measures / 3 : measures;
}
int zoom_out(int measures) {
    return measures <= 8 ? measures * 3 : measures;
}

Page page_from_measure(const Song& song, uint32_t first_measure, int measures) {
    const uint16_t ppq = song.songinfo.resolution;
    Page p;
    p.first_measure = std::max<uint32_t>(first_measure, 1);
    p.measures = std::max(measures, 1);
    p.start = bar_start(song.metermap, ppq, p.first_measure);
    // The end is inclusive: one tick before the bar that follows the page.
    p.end = bar_start(song.metermap, ppq, p.first_measure + uint32_t(p.measures)) - 1;
    return p;
}

Page page_at(const Song& song, uint32_t position, int measures) {
    const Bbt at = ticks_to_bbt(song.metermap, song.songinfo.resolution, position);
    return page_from_measure(song, at.bar, measures);
}

ScaledAxis ScaledAxis::make(const Page& page, int width) {
    ScaledAxis a;
    a.start = page.start;
    a.end = page.end;
    const uint64_t span = std::max<uint64_t>(page.end - page.start, 1);
    // Rounding down matters at the right edge: width 800 over a span of 1919 gives 1748537, and
    // x_of() then puts the last tick at 799, not 800.
    a.scale = uint32_t((uint64_t(std::max(width, 0)) << 22) / span);
    return a;
}

int ScaledAxis::x_of(uint32_t tick) const {
    return int((uint64_t(scale) * (tick - start)) >> 22);
}

int ScaledAxis::width_of(uint32_t ticks) const {
    return int((uint64_t(scale) * ticks) >> 22);
}

uint32_t ScaledAxis::tick_of(int x) const {
    if (scale == 0) return start;
    return uint32_t((uint64_t(std::max(x, 0)) << 22) / scale) + start;
}

FractionAxis FractionAxis::make(const Page& page, int width) {
    FractionAxis a;
    a.start = page.start;
    a.end = page.end;
    a.width = std::max(width, 1);
    a.per_tick = (uint32_t(1) << 22) / std::max<uint32_t>(page.end - page.start, 1);
    return a;
}

uint32_t FractionAxis::fraction_of(uint32_t tick) const {
    return (tick - start) * per_tick;
}

int FractionAxis::x_of(uint32_t tick) const {
    return int((uint64_t(fraction_of(tick)) * uint64_t(width)) >> 22);
}

uint32_t FractionAxis::fraction_at(int x) const {
    return uint32_t((uint64_t(std::max(x, 0)) << 22) / uint64_t(width));
}

uint32_t FractionAxis::tick_at(int x) const {
    // A span above 4194304 ticks makes per_tick 0, which must not reach the division.
    if (per_tick == 0) return start;
    return start + fraction_at(x) / per_tick;
}

} // namespace virella::kit
