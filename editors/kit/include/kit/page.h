// The page of a time view: the whole measures it shows, and the two ways the editors turn ticks
// into pixels. No Qt: the views and their tests share it.
#pragma once
#include "model/song.h"

#include <cstdint>

namespace virella::kit {

// The measures one page shows (the shared zoom of Zoom In and Zoom Out): 1, 3 or 9.
inline constexpr int kDefaultZoomMeasures = 3;
int zoom_in(int measures);  // divides by 3 unless below 2
int zoom_out(int measures); // multiplies by 3 unless above 8

struct Page {
    uint32_t start = 0; // tick of beat 1 of the first measure
    uint32_t end = 0;   // inclusive: one tick before the measure after the page
    uint32_t first_measure = 1;
    int measures = kDefaultZoomMeasures;

    bool holds(uint32_t tick) const { return tick >= start && tick <= end; }
    bool operator==(const Page&) const = default;
};

// The page that starts with `first_measure` (at least 1).
Page page_from_measure(const Song& song, uint32_t first_measure, int measures);
// The page whose first measure holds `position`.
Page page_at(const Song& song, uint32_t position, int measures);

// The note editor's axis: a 22-bit fixed-point pixels-per-tick scale with 64-bit products.
struct ScaledAxis {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t scale = 0; // (width << 22) / (end - start)

    static ScaledAxis make(const Page& page, int width);
    int x_of(uint32_t tick) const; // tick at or after start
    int width_of(uint32_t ticks) const;
    uint32_t tick_of(int x) const; // x at or right of 0
};

// The graph editors' axis: a 22-bit time fraction, its divider taken first in 32 bits.
struct FractionAxis {
    uint32_t start = 0;
    uint32_t end = 0;
    int width = 0;
    uint32_t per_tick = 0; // 2^22 / (end - start)

    static FractionAxis make(const Page& page, int width);
    uint32_t fraction_of(uint32_t tick) const;
    int x_of(uint32_t tick) const;
    uint32_t fraction_at(int x) const; // x * 2^22 / width
    uint32_t tick_at(int x) const;     // the tick a pixel column stands for
};

} // namespace virella::kit
