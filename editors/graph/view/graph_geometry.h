// Where a graph editor's parts lie in its client area and how ticks and values become pixels:
// the time axis is the kit's time fraction, the value axis a 22-bit fraction of the height.
#pragma once
#include "graph/kinds.h"
#include "kit/editor_host.h"
#include "kit/page.h"

#include <QRect>

namespace virella::graph {

struct GraphGeometry {
    QRect strip; // the status strip, one caption height
    QRect graph; // the values over time
    QRect axis;  // the value labels left of the graph
    QRect ruler; // the measure numbers below it
    kit::FractionAxis time;
    kit::EditorMetrics metrics;
    Kind kind = Kind::controller;
    int tempo_high = 300; // the tempo editor's top value

    int width() const { return graph.width(); }
    int height() const { return graph.height(); }
    // x and y inside the graph (0 at its left and top edge).
    int x_of(uint32_t tick) const { return time.x_of(tick); }
    int y_of(int value) const;
    int value_at(int y) const;
    uint32_t tick_at(int x) const { return time.tick_at(x); }
};

// The value's fraction of the graph height, 2^22 at the top.
int64_t value_fraction(Kind kind, int value, int tempo_high);

// The layout of a client area of `size` (the scroll bar's width `scroll_width` kept free on the
// right) for the page.
GraphGeometry lay_out(QSize size, const kit::EditorMetrics& metrics, int scroll_width, Kind kind,
                      const kit::Page& page, int tempo_high);

} // namespace virella::graph
