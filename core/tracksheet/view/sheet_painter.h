// Paints a laid-out track sheet: the header, the grid and the visible rows' cells, from the
// layout record alone.
#pragma once
#include "tracksheet/sheet_geometry.h"

#include <QColor>
#include <QStaticText>
#include <string>
#include <unordered_map>

class QPainter;

namespace virella {

struct SheetColours {
    QColor text{Qt::black};
    QColor window{Qt::white};
    QColor grid{192, 192, 192};
};

// Cell texts with their glyphs laid out once: the sheet shows few distinct texts (" ---",
// " Play", the numbers), so a paint mostly draws texts it has drawn before.
class SheetTextCache {
  public:
    const QStaticText& get(const std::string& text);

  private:
    std::unordered_map<std::string, QStaticText> texts_;
};

void paint_sheet(QPainter& p, const SheetLayout& layout, const SheetColours& colours, int width,
                 int height, SheetTextCache& cache);

} // namespace virella
