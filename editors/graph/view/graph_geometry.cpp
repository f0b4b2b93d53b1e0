/*
 * Converts between values and pixel rows through a fixed-point fraction of the graph height, and
 * lays out the editor's parts. y_of and value_at share the same units per kind and both cut to
 * whole numbers, so a round trip can lose one: in a graph 201 pixels high, 64 lies on row 100,
 * which reads back as 63.
 */
#include "graph_geometry.h"

#include <algorithm>

namespace virella::graph {

namespace {
constexpr int64_t kFull = int64_t(1) << 22;
constexpr int64_t kUnit = kFull / 127; // 33026

int64_t unit_of(Kind kind, int tempo_high) {
    if (kind == Kind::tempo) return kFull / std::max(tempo_high, 1);
    if (kind == Kind::pitch_bend) return 256;
    return kUnit;
}
} // namespace

int64_t value_fraction(Kind kind, int value, int tempo_high) {
    // Puts bend 0 at half height and -8192 at the bottom.
    if (kind == Kind::pitch_bend) return int64_t(value) * 256 + kFull / 2;
    return int64_t(value) * unit_of(kind, tempo_high);
}

int GraphGeometry::y_of(int value) const {
    const int64_t h = height();
    return int(h - value_fraction(kind, value, tempo_high) * (h - 1) / kFull - 1);
}

int GraphGeometry::value_at(int y) const {
    // At least 2, because h - 1 is a divisor below.
    const int64_t h = std::max(height(), 2);
    const int64_t fraction = (h - std::clamp<int64_t>(y, 0, h - 1) - 1) * kFull / (h - 1);
    const KindInfo& info = kind_info(kind);
    // The top row works out to 8192, one too many, so the clamp is needed even inside the graph.
    if (kind == Kind::pitch_bend) return std::clamp(int((fraction - kFull / 2) / 256), -8192, 8191);
    const int high = kind == Kind::tempo ? tempo_high : info.high;
    return std::clamp(int(fraction / unit_of(kind, tempo_high)), info.low, high);
}

GraphGeometry lay_out(QSize size, const kit::EditorMetrics& m, int scroll_width, Kind kind,
                      const kit::Page& page, int tempo_high) {
    GraphGeometry g;
    g.metrics = m;
    g.kind = kind;
    g.tempo_high = tempo_high;
    const int left = 6 * m.column_unit;
    // The layout uses at most 1023 pixels of the width, less the scroll bar, and leaves the graph
    // at least one pixel.
    const int right = std::max(left + 1, std::min(size.width(), 1023) - scroll_width);
    const int ruler = m.line_unit * 3 / 2;
    const int height = std::max(size.height() - m.caption_height - ruler, 2);
    g.strip = QRect(0, 0, size.width(), m.caption_height);
    g.graph = QRect(left, m.caption_height, right - left, height);
    g.axis = QRect(0, m.caption_height, left, height);
    // QRect::bottom() is the last row inside the graph, so the ruler starts one below it.
    g.ruler = QRect(left, g.graph.bottom() + 1, right - left, ruler);
    g.time = kit::FractionAxis::make(page, g.graph.width());
    return g;
}

} // namespace virella::graph
