/*
 * Turns a finished layout record into pixels without changing it or reading the song.
 * paint_editor() tests the header, each track row and each cell against the dirty region and draws
 * only those it meets. The three rectangle functions are shared with the view, which invalidates
 * through them, so a rectangle marked as changed matches the one painted here.
 */
#include "editor_painter.h"

#include <QPainter>

#include <cstdio>

namespace virella::song_editor {

QRect cell_rect(const EditorGeometry& g, int row, int column) {
    return QRect(g.bar_x(column), g.row_y(row), g.bar_width(), g.line_height);
}

QRect track_rect(const EditorGeometry& g, int row) {
    return QRect(0, g.row_y(row), g.grid_left(), g.line_height);
}

// One pixel wider than the columns, to take in the closing outline at the right of the last cell.
QRect header_rect(const EditorGeometry& g, int bars) {
    return QRect(0, 0, g.bar_x(bars) + 1, g.header_height());
}

namespace {

QColor fill_colour(Fill f, const EditorColours& c) {
    switch (f) {
    case Fill::black:
        return c.text;
    case Fill::grey:
        return c.grey;
    case Fill::light:
        return c.light;
    case Fill::white:
        break;
    }
    return c.window;
}

void paint_header(QPainter& p, const EditorLayout& l, const EditorGeometry& g,
                  const EditorColours& c) {
    const int h = g.line_height;
    p.fillRect(QRect(g.grid_left(), 0, g.bar_x(l.bars) - g.grid_left() + 1, g.band_y()), c.window);
    p.setPen(c.text);
    // A name runs until the next column that has one of its own.
    for (int j = 0; j < l.bars; ++j) {
        const std::string& name = l.bookmark_names[size_t(j)];
        if (name.empty()) continue;
        // With four columns and names only at 0 and 2, the first spans columns 0 and 1 and the
        // second 2 and 3; the last name stops at l.bars.
        int next = j + 1;
        while (next < l.bars && l.bookmark_names[size_t(next)].empty()) ++next;
        const QRect r(g.bar_x(j), 0, g.bar_x(next) - g.bar_x(j), h);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromLatin1(name.c_str()));
    }
    // A negative column means no position mark; otherwise it takes the upper half of the header's
    // second line.
    if (l.position_column >= 0)
        p.fillRect(QRect(g.bar_x(l.position_column), h, g.bar_width(), h / 2), c.text);
    const QRect band(0, g.band_y(), g.bar_x(l.bars) + 1, g.header_height() - g.band_y());
    p.fillRect(band, c.band);
    for (int j = 0; j < l.bars; ++j) {
        // A zero entry leaves its column without a number.
        if (!l.bar_numbers[size_t(j)]) continue;
        char text[16];
        std::snprintf(text, sizeof text, "%-3u", unsigned(l.bar_numbers[size_t(j)]));
        p.drawText(QRect(g.bar_x(j), g.band_y(), 8 * g.char_width, band.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

void paint_track(QPainter& p, const EditorLayout& l, const EditorGeometry& g,
                 const EditorColours& c, int r) {
    const bool inverted = l.track_selected[size_t(r)];
    const QRect row = track_rect(g, r);
    p.fillRect(row, c.window);
    // Only the 21-character text field is inverted for a selected track; the rest of the row keeps
    // the window colour.
    const QRect text(g.track_text_x(), row.top(), 21 * g.char_width, row.height());
    if (inverted) p.fillRect(text, c.text);
    p.setPen(inverted ? c.window : c.text);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QString::fromLatin1(l.track_texts[size_t(r)].c_str()));
}

} // namespace

int paint_editor(QPainter& p, const EditorLayout& l, const EditorGeometry& g,
                 const EditorColours& c, const QRegion& dirty) {
    if (dirty.intersects(header_rect(g, l.bars))) paint_header(p, l, g, c);
    for (int r = 0; r < l.rows; ++r)
        if (dirty.intersects(track_rect(g, r))) paint_track(p, l, g, c, r);
    int drawn = 0;
    for (int r = 0; r < l.rows; ++r) {
        if (!dirty.intersects(QRect(g.grid_left(), g.row_y(r), g.bar_x(l.bars) - g.grid_left() + 1,
                                    g.line_height)))
            continue;
        for (int j = 0; j < l.bars; ++j) {
            const QRect cell = cell_rect(g, r, j);
            if (!dirty.intersects(cell)) continue;
            // The outline is shared with the neighbours: a cell draws its own square one pixel
            // larger in the outline's colour, then its fill inside. Solid fills, no pen strokes.
            p.fillRect(QRect(cell.topLeft(), cell.size() + QSize(1, 1)), c.text);
            // The extra pixel lies on the left or top outline of the next cell, whose fill starts
            // one pixel in, so redrawing one cell alone leaves its neighbours' fills intact.
            p.fillRect(cell.adjusted(1, 1, 0, 0), fill_colour(l.at(r, j), c));
            ++drawn;
        }
    }
    return drawn;
}

} // namespace virella::song_editor
