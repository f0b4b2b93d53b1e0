/*
 * Draws text one character per fixed-size cell. ASCII glyphs are rendered once into pixmaps and
 * then copied, other characters are drawn afresh each time, and changed_cells compares the old and
 * new text to tell which cells need a repaint.
 */
#include "transport/glyph_cells.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace virella {

GlyphCells::GlyphCells(const QFont& font, QColor ink, QSize cell, Qt::Alignment align,
                       qreal pixel_ratio)
    : font_(font), ink_(ink), cell_(cell), align_(align), ratio_(std::max<qreal>(1, pixel_ratio)) {}

void GlyphCells::draw_text(QPainter& p, const QRect& cell, QChar c) const {
    p.setFont(font_);
    p.setPen(ink_);
    // Without alignment the point form of drawText takes a baseline, so the ascent is added to put
    // the top of the font at the cell's top.
    if (align_)
        p.drawText(cell, int(align_), QString(c));
    else
        p.drawText(cell.left(), cell.top() + QFontMetrics(font_).ascent(), QString(c));
}

const QPixmap& GlyphCells::pixmap(char c) const {
    QPixmap& pm = ascii_[size_t(uint8_t(c))];
    if (!pm.isNull()) return pm;
    // Sized in device pixels: a 10 by 16 cell at ratio 2 takes 20 by 32.
    pm = QPixmap(cell_ * ratio_);
    pm.setDevicePixelRatio(ratio_);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    draw_text(p, QRect(QPoint(0, 0), cell_), QChar::fromLatin1(c));
    ++prepared_;
    return pm;
}

void GlyphCells::draw(QPainter& p, QPoint at, QChar c) const {
    if (c == u' ' || cell_.isEmpty()) return; // a blank cell is the paper under it
    if (c.unicode() < 128) {
        p.drawPixmap(at, pixmap(char(c.unicode())));
        return;
    }
    // draw_text changes font and pen, which the caller's painter must get back.
    p.save();
    draw_text(p, QRect(at, cell_), c);
    p.restore();
}

QRegion changed_cells(const QString& before, const QString& after, QPoint left, QSize cell) {
    QRegion out;
    const qsizetype n = std::max(before.size(), after.size());
    qsizetype run = -1; // the first cell of a run of changed cells
    // The extra pass at i == n closes a run that reaches the end: "0012" to "0034" gives one
    // rectangle over cells 2 and 3.
    for (qsizetype i = 0; i <= n; ++i) {
        const bool differs =
            i < n && (i >= before.size() || i >= after.size() || before[i] != after[i]);
        if (differs && run < 0) run = i;
        if (!differs && run >= 0) {
            out += QRect(left.x() + int(run) * cell.width(), left.y(), int(i - run) * cell.width(),
                         cell.height());
            run = -1;
        }
    }
    return out;
}

} // namespace virella
