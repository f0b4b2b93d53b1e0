// Paints a laid-out event list: the header, the grid, the lines in their kinds' colours with
// marked lines on light grey, and the current-line mark, from the layout record alone.
#pragma once
#include "event_list/list_layout.h"

#include <QColor>
#include <QRect>

class QPainter;

namespace virella::evlist {

struct ListColours {
    QColor text{Qt::black};
    QColor window{Qt::white};
    QColor grid{128, 128, 128};
    QColor marked{192, 192, 192};
};

void paint_list(QPainter& p, const ListLayout& layout, const ListColours& colours, int width,
                int height);
// The pixels of one row (for a repaint of that line alone), in window coordinates.
QRect row_rect(const ListLayout& layout, int row, int width);

} // namespace virella::evlist
