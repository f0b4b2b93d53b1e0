// The pencil: one value per pixel column taken from the page's staircase, redrawn by the
// pointer's strokes, and written back to the track for the columns the stroke touched only.
#pragma once
#include "graph/points.h"
#include "model/messages.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace virella::graph {

struct Columns {
    std::vector<int16_t> values; // graph width + 100 entries
    int width = 0;
    uint32_t start = 0, end = 0;
    double ticks_per_pixel = 0;
    int drawn_low = INT_MAX, drawn_high = -1; // the columns a stroke set

    bool drawn() const { return drawn_high >= drawn_low; }
    uint32_t tick_of(int column) const;
    void set(int column, int value);
    // The stroke from (x0, y0) to (x1, y1), linear in y, one column at a time; each column
    // takes value_at(y). Columns outside the graph are left alone.
    void stroke(int x0, int y0, int x1, int y1, const std::function<int(int y)>& value_at);
};

// Column j holds the value of the last point at or before j x ticks per pixel, 0 before the
// first point.
Columns build_columns(const std::vector<Point>& points, const kit::Page& page, int width);

// Controllers, after touch, pitch bend: the events of the target's kind in the drawn columns'
// time are replaced by one event per column where the value changes; the value that was in
// force after the drawn stretch is restored after it, and the track's end moves to the bar
// after its last event. Velocity: each note-on of a drawn column takes that column's value
// (at least 1). Returns too_many_events (nothing changed) when the track would overflow.
Msg write_columns(Song& song, const Target& target, const Columns& columns);

} // namespace virella::graph
