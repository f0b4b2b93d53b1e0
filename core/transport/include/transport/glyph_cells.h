// The counters' characters drawn once into small transparent pixmaps of one cell size, so that
// repainting a changed digit is one copy instead of laying out text with its font; and the
// cells of two texts that differ, so that a counter repaints only the digits that changed.
#pragma once
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>
#include <array>

class QPainter;

namespace virella {

class GlyphCells {
  public:
    GlyphCells() = default;
    // Each character is placed in a cell of `cell` pixels by `align`, or with its baseline at
    // the font's ascent when align is 0 (text drawn from its top).
    GlyphCells(const QFont& font, QColor ink, QSize cell, Qt::Alignment align, qreal pixel_ratio);

    QSize cell() const { return cell_; }
    // Draws c with its cell's top left at `at`. A character outside ASCII is laid out at once.
    void draw(QPainter& p, QPoint at, QChar c) const;
    // How many characters have been drawn into pixmaps so far (each one once).
    int prepared() const { return prepared_; }

  private:
    const QPixmap& pixmap(char c) const;
    void draw_text(QPainter& p, const QRect& cell, QChar c) const;

    QFont font_;
    QColor ink_;
    QSize cell_;
    Qt::Alignment align_;
    qreal ratio_ = 1;
    mutable std::array<QPixmap, 128> ascii_;
    mutable int prepared_ = 0;
};

// The union of the cells, `cell` wide from `left`, whose characters differ between two texts;
// a cell past the end of one text differs when the other has a character there.
QRegion changed_cells(const QString& before, const QString& after, QPoint left, QSize cell);

} // namespace virella
