/*
 * Draws the sheet in layers: window colour, header titles, cell texts, then the grid on top.
 * Columns are walked in screen order through kScreenOrder, while edges and cell texts are looked
 * up by column number. Cell texts come from a cache that the caller keeps between paints, so
 * repeated texts need no new layout.
 */
#include "sheet_painter.h"

#include <QPainter>

namespace virella {

namespace {

// Column edges in screen order, the Events edge last.
constexpr int kScreenOrder[] = {col_number, col_name, col_instrument, col_solo,  col_status,
                                col_mode,   col_port, col_chan,       col_pitch, col_bank,
                                col_patch,  col_vol,  col_pan,        col_events};

// Here i is a position in kScreenOrder, not a column number. The last column has no successor and
// ends at the sheet's width.
int next_edge(const SheetGeometry& g, size_t i) {
    return i + 1 < std::size(kScreenOrder) ? g.left[size_t(kScreenOrder[i + 1])] : g.width;
}

} // namespace

// The reference holds until a later call empties the cache, so use it before asking for another
// text. The limit is tested only on a miss, before the insert, so the cache never exceeds 4097
// entries.
const QStaticText& SheetTextCache::get(const std::string& text) {
    auto it = texts_.find(text);
    if (it != texts_.end()) return it->second;
    if (texts_.size() > 4096) texts_.clear(); // names and counts come and go: stay bounded
    QStaticText st(QString::fromLatin1(text.c_str()));
    // Without this, Qt may take a track name that looks like markup for rich text.
    st.setTextFormat(Qt::PlainText);
    st.setPerformanceHint(QStaticText::AggressiveCaching);
    return texts_.emplace(text, std::move(st)).first->second;
}

void paint_sheet(QPainter& p, const SheetLayout& l, const SheetColours& c, int width, int height,
                 SheetTextCache& cache) {
    const SheetGeometry& g = l.geometry;
    const int h = g.h, x0 = -l.scroll_x;
    p.fillRect(0, 0, width, height, c.window);
    p.setPen(c.text);
    const int header_y = g.header_top();
    for (size_t i = 0; i < std::size(kScreenOrder); ++i) {
        const int col = kScreenOrder[i];
        const char* title = column_header(col);
        if (*title)
            p.drawText(QRect(x0 + g.left[size_t(col)] + 2, header_y,
                             next_edge(g, i) - g.left[size_t(col)], h),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(title));
    }
    for (size_t r = 0; r < l.visible.size(); ++r) {
        const SheetRow& row = l.visible[r];
        const int y = g.row_top(int(r));
        for (size_t i = 0; i < std::size(kScreenOrder); ++i) {
            const int col = kScreenOrder[i];
            const int left = x0 + g.left[size_t(col)], right = x0 + next_edge(g, i);
            // Columns wholly outside the window are skipped, which saves the text lookup when
            // scrolled sideways.
            if (right < 0 || left > width) continue;
            const bool inverted = row.selected && col == l.current_column;
            // One pixel narrower than the column, leaving room for the grid line: edges 40 and 100
            // give a cell over 40 to 98 and a line at 99.
            const QRect cell(left, y, right - left - 1, h);
            if (inverted) p.fillRect(cell, c.text); // the rest lies on the window colour
            p.setPen(inverted ? c.window : c.text);
            const QStaticText& text = cache.get(row.cells[size_t(col)]);
            if (text.size().width() <= cell.width()) {
                p.drawStaticText(cell.topLeft(), text);
            } else {
                // Clipping is set just for texts too wide for their cell; save() and restore()
                // keep it from cutting off later cells and the grid.
                p.save();
                p.setClipRect(cell);
                p.drawStaticText(cell.topLeft(), text);
                p.restore();
            }
        }
    }
    // The grid: one pixel left of each column edge, and between the rows.
    p.setPen(c.grid);
    const int bottom = g.row_top(int(l.visible.size())) - 1;
    for (size_t i = 1; i < std::size(kScreenOrder); ++i) {
        const int x = x0 + g.left[size_t(kScreenOrder[i])] - 1;
        p.drawLine(x, header_y, x, bottom);
    }
    p.drawLine(x0 + g.width - 1, header_y, x0 + g.width - 1, bottom);
    // One line more than there are rows, as the first lies under the header: 3 rows give 4 lines,
    // the last at bottom.
    for (int r = 0; r <= int(l.visible.size()); ++r) {
        const int y = g.row_top(r) - 1;
        p.drawLine(x0, y, x0 + g.width - 1, y);
    }
}

} // namespace virella
