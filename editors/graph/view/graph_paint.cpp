// The graph editors' picture: the status strip, the time and value grids, the data of the kind
// and the marked regions. It draws from the page's point list only, never walking the song.
#include "editing/controller_names.h"
#include "graph/tools.h"
#include "graph_view.h"
#include "timefmt/timefmt.h"

#include <QPainter>

#include <algorithm>

namespace virella::graph {

namespace {

const QColor kLightGray(192, 192, 192);
const QColor kPurple(128, 0, 128);
const QColor kRegionFill(160, 160, 160);

// Places in the status strip, counted in column units from its left edge; paint_strip multiplies
// them by the width of one unit.
struct StatusPlaces {
    const char* label;
    int label_at, value_at, time_label_at, time_at;
};
// The longer velocity label pushes its value out to unit 13. The default row keeps its time
// further left, which leaves units 31 to 54 free for the controller's name.
StatusPlaces status_places(Kind kind) {
    switch (kind) {
    case Kind::velocity:
        return {"Velocity:", 2, 13, 20, 26};
    case Kind::tempo:
        return {"Tempo:", 2, 9, 20, 26};
    default:
        return {"Value:", 2, 9, 14, 20};
    }
}

void paint_strip(QPainter& p, const GraphGeometry& g, const Target& t, const QString& value,
                 const QString& time) {
    const int cu = g.metrics.column_unit;
    p.fillRect(g.strip, Qt::white);
    p.setPen(Qt::black);
    p.drawLine(0, g.strip.bottom(), g.strip.right(), g.strip.bottom());
    const StatusPlaces s = status_places(t.kind);
    // One pixel less than the strip, so that the upright lines stop above the line along its
    // bottom edge.
    const int h = g.strip.height() - 1;
    auto text_at = [&](int units, const QString& text) {
        p.drawText(QRect(units * cu, 0, 40 * cu, h), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    text_at(s.label_at, QString::fromLatin1(s.label));
    text_at(s.value_at, value);
    text_at(s.time_label_at, QStringLiteral("Time:"));
    text_at(s.time_at, time);
    if (t.kind == Kind::controller) {
        p.drawLine(31 * cu, 0, 31 * cu, h);
        p.drawLine(54 * cu, 0, 54 * cu, h);
        // The name starts one unit after the first line and is 22 units wide, so its box ends at
        // the second line, at unit 54.
        p.drawText(QRect(32 * cu, 0, 22 * cu, h), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(editing::controller_name(t.controller)));
    }
}

void paint_time_grid(QPainter& p, const GraphGeometry& g, const Song& song, const kit::Page& page) {
    const QRect& r = g.graph;
    p.setPen(kLightGray);
    // The counter is 64 bits wide because page.end is a 32-bit tick: near the top of that range a
    // 32-bit counter would wrap round and the loop would not end. The spacing is 240 ticks
    // whatever the song's resolution.
    for (uint64_t t = page.start; t <= page.end; t += 240) {
        const int x = r.left() + g.x_of(uint32_t(t));
        p.drawLine(x, r.top(), x, r.bottom());
    }
    p.setPen(Qt::black);
    for (uint64_t t = page.start; t <= page.end; t += 240) {
        const int x = r.left() + g.x_of(uint32_t(t));
        p.drawLine(x, g.ruler.top(), x, g.ruler.top() + 2);
    }
    // Measure lines, dotted, with the number of each measure between its line and the next.
    QPen dotted(Qt::black);
    dotted.setStyle(Qt::DotLine);
    const uint16_t res = song.songinfo.resolution;
    int previous = -1;
    // The loop runs one bar past the page, because a measure's number is drawn when the line after
    // it is reached. With first measure 5 and 4 measures it visits bars 5 to 9 and writes the
    // numbers 5 to 8.
    for (uint32_t bar = page.first_measure; bar <= page.first_measure + uint32_t(page.measures);
         ++bar) {
        const uint32_t tick = bar_start(song.metermap, res, bar);
        // A bar that starts beyond the page gets no line, but the graph's right edge stands in for
        // it so that the last number can still be centred.
        const int x = r.left() + (tick > page.end ? r.width() : g.x_of(tick));
        if (tick <= page.end) {
            p.setPen(dotted);
            p.drawLine(x, r.top(), x, r.bottom());
        }
        // previous is -1 until the first bar line has been placed, so nothing is numbered on the
        // first pass.
        if (previous >= 0) {
            p.setPen(Qt::black);
            p.drawText(QRect(previous, g.ruler.top() + 2, x - previous, g.ruler.height() - 2),
                       Qt::AlignCenter, QString::number(bar - 1));
        }
        previous = x;
    }
}

void paint_value_grid(QPainter& p, const GraphGeometry& g) {
    const KindInfo& info = kind_info(g.kind);
    const QRect& r = g.graph;
    const int base = info.label_step;
    // The top of the tempo scale comes from the layout, which takes it from the song's tempo
    // limits; the other kinds have a fixed top.
    const int high = g.kind == Kind::tempo ? g.tempo_high : info.high;
    // The pixel distance between two neighbouring labels is measured on the real scale and passed
    // on with the height of a text line, so that the step can suit the room there is. A step of 0
    // or less draws no grid lines.
    const int step =
        value_grid_step(base, std::abs(g.y_of(base) - g.y_of(2 * base)), g.metrics.line_unit);
    const int text_h = g.metrics.line_unit;
    auto line = [&](int v) {
        const int y = r.top() + g.y_of(v);
        p.setPen(kLightGray);
        p.drawLine(r.left() + 1, y, r.right(), y);
        p.setPen(Qt::black);
        p.drawLine(r.left() - 4, y, r.left() - 1, y);
        // The label sits above its tick, and is left out where it would reach up into the status
        // strip.
        if (y - text_h >= g.strip.bottom())
            p.drawText(QRect(0, y - text_h, r.left() - 5, text_h), Qt::AlignRight | Qt::AlignBottom,
                       QString::asprintf(" %3d ", v));
    };
    if (step > 0) {
        for (int v = step; v < high; v += step) line(v);
        // Pitch bend also has values below zero, so its grid is repeated downwards. A step of 2000
        // would give lines at -2000, -4000, -6000 and -8000.
        if (g.kind == Kind::pitch_bend)
            for (int v = -step; v >= -8191; v -= step) line(v);
    }
    p.setPen(Qt::black);
    // Zero is left out of the loops above and drawn last, in black, so that it stands out from the
    // grey grid.
    const int zero = r.top() + g.y_of(0);
    p.drawLine(r.left(), zero, r.right(), zero);
    p.drawLine(r.left() - 1, r.top(), r.left() - 1, r.bottom());
}

bool point_in_region(const editing::RegionList& regions, const kit::Page& page, const Point& p) {
    return regions.count > 0 && regions.inside(page.start + p.offset);
}

void paint_velocities(QPainter& p, const GraphGeometry& g, const kit::Page& page,
                      const std::vector<Point>& points, const editing::RegionList& regions) {
    const QRect& r = g.graph;
    const int base = r.top() + g.y_of(0);
    // The last point serves only as the right edge of the one before it. The fills are drawn in a
    // pass of their own, before the sticks, or the fill of one note could cover the stick of
    // another.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& pt = points[i];
        const int x = r.left() + g.x_of(page.start + pt.offset);
        const int y = r.top() + g.y_of(pt.value);
        if (point_in_region(regions, page, pt)) {
            const int x1 = r.left() + g.x_of(page.start + points[i + 1].offset);
            // Both corners belong to the rectangle. With x 50 and the next point at 60 it fills 50
            // to 59; with the next point also at 50 it still fills one column.
            p.fillRect(QRect(QPoint(x, y), QPoint(std::max(x, x1 - 1), base)), kRegionFill);
        }
    }
    // Sticks three pixels wide with a head, so that each note's velocity reads at once.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const Point& pt = points[i];
        const int x = r.left() + g.x_of(page.start + pt.offset);
        const int y = r.top() + g.y_of(pt.value);
        p.fillRect(QRect(QPoint(x - 1, y), QPoint(x + 1, base)), kPurple);
        p.fillRect(QRect(x - 2, y - 1, 5, 3), kPurple);
    }
}

// Each value holds until the next point. Marked steps are filled between the value and the zero
// line first, and the outline goes over them.
void paint_staircase(QPainter& p, const GraphGeometry& g, const kit::Page& page,
                     const std::vector<Point>& points, const editing::RegionList& regions) {
    const QRect& r = g.graph;
    const int base = r.top() + g.y_of(0);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        if (!point_in_region(regions, page, points[i])) continue;
        const int x0 = r.left() + g.x_of(page.start + points[i].offset);
        const int x1 = r.left() + g.x_of(page.start + points[i + 1].offset);
        const int y = r.top() + g.y_of(points[i].value);
        // A pitch bend below zero has its y under the base line, so the smaller of the two is
        // taken as the top.
        p.fillRect(
            QRect(QPoint(x0, std::min(y, base)), QPoint(std::max(x0, x1 - 1), std::max(y, base))),
            kRegionFill);
    }
    QPen pen(Qt::black);
    pen.setWidth(2);
    p.setPen(pen);
    QPolygon line;
    for (size_t i = 0; i < points.size(); ++i) {
        const int x = r.left() + g.x_of(page.start + points[i].offset);
        const int y = r.top() + g.y_of(points[i].value);
        // The old height is carried to the new x before the jump. Points at (10, 80) and (30, 50)
        // give the corners (10, 80), (30, 80) and (30, 50).
        if (i > 0) line << QPoint(x, line.back().y());
        line << QPoint(x, y);
    }
    p.drawPolyline(line);
}

void paint_tempo(QPainter& p, const GraphGeometry& g, const kit::Page& page,
                 const std::vector<Point>& points, const editing::RegionList& regions) {
    const QRect& r = g.graph;
    if (regions.count > 0) {
        QPen dash(Qt::black);
        dash.setStyle(Qt::DashDotLine);
        p.setPen(dash);
        // The tempo tools work on one span from the earliest start to the latest end, so just
        // these two edges are shown, however many regions are marked.
        for (uint32_t t : {regions.earliest_start(), regions.latest_end()})
            if (page.holds(t)) {
                const int x = r.left() + g.x_of(t);
                p.drawLine(x, r.top(), x, r.bottom());
            }
    }
    QPolygon line;
    for (const Point& pt : points)
        line << QPoint(r.left() + g.x_of(page.start + pt.offset), r.top() + g.y_of(pt.value));
    QPen pen(QColor(0, 0, 160));
    pen.setWidth(2);
    p.setPen(pen);
    // Smoothing helps the sloping lines but would blur the square handles, so it is switched off
    // again before they are drawn.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawPolyline(line);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        if (points[i].index < 0) continue;
        // The polyline has one corner for each point in the same order, so line[i] is the place of
        // points[i].
        const QRect handle(line[int(i)] - QPoint(4, 4), QSize(8, 8));
        p.fillRect(handle, point_in_region(regions, page, points[i]) ? Qt::black : Qt::white);
        // A one-pixel pen draws its outline one pixel beyond the given width and height; the trim
        // keeps it on the 8 by 8 square.
        p.drawRect(handle.adjusted(0, 0, -1, -1));
    }
}

} // namespace

void GraphView::paint(QPainter& p, const QRect& dirty) {
    p.fillRect(dirty, Qt::white);
    paint_strip(p, geo_, target_, status_value_.isEmpty() ? QStringLiteral("- -") : status_value_,
                status_time_.isEmpty() ? QStringLiteral("- - - - - ") : status_time_);
    // show_status invalidates the strip alone, so most pointer moves end here without drawing the
    // grids and the data.
    if (!dirty.intersects(geo_.graph.united(geo_.ruler).united(geo_.axis))) return;
    // Grids and labels may use the axis and the ruler but not the strip. The second clip, further
    // down, holds the data inside the graph, since pens and stick heads reach past their points.
    p.setClipRect(dirty.intersected(QRect(0, geo_.strip.bottom() + 1, width(), height())));
    paint_time_grid(p, geo_, song(), page_);
    paint_value_grid(p, geo_);
    const editing::RegionList& regions = host_.edit_state().regions;
    p.setClipRect(dirty.intersected(geo_.graph));
    // Declared outside the branch because shown may point to it until the data is painted.
    std::vector<Point> drawn;
    const std::vector<Point>* shown = &points_;
    if (drag_ == Drag::pencil && columns_.width > 0) {
        // The pencil's columns stand in for the page's points while it draws.
        drawn.reserve(size_t(columns_.width));
        // The columns have no entry in the song behind them, so they carry the index -1.
        for (int j = 0; j < columns_.width; ++j)
            drawn.push_back({columns_.tick_of(j) - page_.start, columns_.values[size_t(j)], -1});
        shown = &drawn;
    }
    switch (target_.kind) {
    case Kind::velocity:
        // While the pencil draws, the list holds a value for each column; sticks would run
        // together, so a stepped line is drawn instead.
        if (drag_ == Drag::pencil)
            paint_staircase(p, geo_, page_, *shown, regions);
        else
            paint_velocities(p, geo_, page_, *shown, regions);
        break;
    case Kind::tempo:
        paint_tempo(p, geo_, page_, *shown, regions);
        break;
    default:
        paint_staircase(p, geo_, page_, *shown, regions);
        break;
    }
}

} // namespace virella::graph
