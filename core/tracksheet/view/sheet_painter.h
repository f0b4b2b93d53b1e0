// Paints a laid-out track sheet: the header, the grid and the visible rows' cells, from the
// layout record alone.
#pragma once
#include "tracksheet/sheet_geometry.h"

#include <QColor>

class QPainter;

namespace virella {

struct SheetColours {
    QColor text{Qt::black};
    QColor window{Qt::white};
    QColor grid{192, 192, 192};
};

void paint_sheet(QPainter& p, const SheetLayout& layout, const SheetColours& colours, int width,
                 int height);

} // namespace virella
