/*
 * Draws the event list from lines already formatted and a layout already computed, without
 * touching the song. The background and headers go down first, then the rows that meet the clip,
 * and the grid last so that the row fills cannot cover it. Everything on the sheet is shifted left
 * by the horizontal scroll, while vertical positions come straight from the row geometry.
 */
#include "event_list/list_painter.h"

#include <QPainter>

namespace virella::evlist {

namespace {

// The current line's mark in the margin: the system font's character 0x1D, a small pointer.
const QString& current_mark() {
    static const QString mark(QChar(0x25B8));
    return mark;
}

QColor line_colour(const ListLine& line, const ListColours& c) {
    if (line.text_colour) return c.text;
    // Lines that were given no colour of their own, such as notes, fall back to the window's text
    // colour.
    if (line.colour == Rgb{}) return c.text;
    return QColor(line.colour.r, line.colour.g, line.colour.b);
}

void paint_line(QPainter& p, const ListLayout& l, const ListColours& c, int row, int width) {
    const ListGeometry& g = l.geometry;
    const ListLine& line = l.lines[size_t(row)];
    const int x0 = -l.scroll_x, y = g.row_top(row);
    const QColor background = line.marked ? c.marked : c.window;
    p.fillRect(x0, y, g.width() - 1, g.h, background);
    // The pointer fits in the one character of margin left of the first cell.
    if (row == l.current) {
        p.setPen(c.text);
        p.drawText(QRect(x0, y, g.w, g.h), Qt::AlignCenter, current_mark());
    }
    p.setPen(line_colour(line, c));
    for (int cell = 0; cell < kListCells; ++cell) {
        const std::string& text = line.cells[size_t(cell)];
        if (text.empty()) continue;
        const int left = x0 + g.cell_left(cell), right = x0 + g.cell_right(cell);
        // Cells scrolled wholly out of the window on either side are skipped.
        if (right < 0 || left > width) continue;
        p.drawText(QRect(left, y, right - left - 1, g.h), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(text.data(), qsizetype(text.size())));
    }
}

} // namespace

QRect row_rect(const ListLayout& l, int row, int width) {
    const ListGeometry& g = l.geometry;
    // One pixel more above and below takes in the grid lines around the row: with h = 16 the
    // rectangle is 18 high.
    return QRect(0, g.row_top(row) - 1, width, g.h + 2);
}

void paint_list(QPainter& p, const ListLayout& l, const ListColours& c, int width, int height) {
    const ListGeometry& g = l.geometry;
    const int x0 = -l.scroll_x;
    p.fillRect(0, 0, width, height, c.window);
    p.setPen(c.text);
    const int header_y = g.header_top();
    for (const ListHeader& head : kListHeaders)
        p.drawText(QRect(x0 + g.cell_left(head.cell), header_y, 20 * g.w, g.h),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(head.text));
    const QRect clip = p.clipBoundingRect().toAlignedRect();
    for (int row = 0; row < int(l.lines.size()); ++row) {
        const int y = g.row_top(row);
        // Without clipping the bounding rectangle is empty, so hasClipping() must be asked first
        // or rows would be wrongly skipped.
        if (p.hasClipping() && (y > clip.bottom() || y + g.h < clip.top())) continue;
        paint_line(p, l, c, row, width);
    }
    // The grid: one pixel left of each column, the sheet's right edge, and between the rows.
    p.setPen(c.grid);
    const int bottom = g.row_top(int(l.lines.size())) - 1;
    for (int cell = 0; cell < kListCells; ++cell) {
        const int x = x0 + g.cell_left(cell) - 1;
        p.drawLine(x, header_y, x, bottom);
    }
    p.drawLine(x0 + g.width() - 1, header_y, x0 + g.width() - 1, bottom);
    // Runs one past the last row to draw the line that closes it; an empty list still gets the
    // line under the headers.
    for (int row = 0; row <= int(l.lines.size()); ++row) {
        const int y = g.row_top(row) - 1;
        p.drawLine(x0 + g.w - 1, y, x0 + g.width() - 1, y);
    }
}

} // namespace virella::evlist
