/*
 * Draws a note value as a small transparent pixmap and gives its English name. note_value_glyph()
 * paints the head first, then a stem from the half note on and flags from the eighth on, all in
 * one 22 by 30 coordinate space whatever the pixel ratio. Both public functions clamp the value to
 * 0..5, so picture and name agree even for a value out of range.
 */
#include "note_value_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace virella {

namespace {

constexpr int kWidth = 22, kHeight = 30;
// The head's centre, leaning as engraved heads do; the stem rises from its right side.
constexpr QPointF kHead(8.0, 24.0);
constexpr qreal kHeadRx = 5.2, kHeadRy = 3.6, kLean = -20.0;

// A whole note's head is wider and upright.
void draw_head(QPainter& p, bool filled, bool whole, const QColor& colour) {
    // The move and the turn apply to the head alone; without the restore below, stem and flags
    // would be shifted and tilted too.
    p.save();
    p.translate(whole ? QPointF(kWidth / 2.0, kHead.y()) : kHead);
    p.rotate(whole ? 0.0 : kLean);
    const qreal grow = whole ? 1.4 : 0.0;
    QPainterPath outer;
    outer.addEllipse(QPointF(0, 0), kHeadRx + grow, kHeadRy + grow / 3);
    if (!filled) {
        // A hollow head: the ring thicker at the sides, as in printed music.
        QPainterPath inner;
        // For a half note the hole has radii 3.0 and 2.2 inside 5.2 and 3.6, leaving a ring 2.2
        // thick at the sides and 1.4 at top and bottom.
        inner.addEllipse(QPointF(0, 0), kHeadRx + grow - (whole ? 3.4 : 2.2), kHeadRy - 1.4);
        outer = outer.subtracted(inner);
    }
    p.fillPath(outer, colour);
    p.restore();
}

// Flags start at y = 2, 7 and 12 down the stem. A count of zero or less draws nothing, which the
// half note relies on: it passes -1.
void draw_flags(QPainter& p, int flags, qreal stem_x, const QColor& colour) {
    for (int i = 0; i < flags; ++i) {
        const qreal y = 2.0 + 5.0 * i;
        QPainterPath flag(QPointF(stem_x, y));
        flag.cubicTo(QPointF(stem_x + 2, y + 4), QPointF(stem_x + 8, y + 5),
                     QPointF(stem_x + 6, y + 11));
        flag.cubicTo(QPointF(stem_x + 6.5, y + 6.5), QPointF(stem_x + 2, y + 5.5),
                     QPointF(stem_x, y + 4.5));
        flag.closeSubpath();
        p.fillPath(flag, colour);
    }
}

} // namespace

QPixmap note_value_glyph(int value, const QColor& colour, qreal ratio) {
    value = std::clamp(value, 0, 5);
    // At a ratio of 2 this is 44 by 60 device pixels, still addressed as 22 by 30.
    QPixmap pixmap(QSize(kWidth, kHeight) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw_head(p, value >= 2, value == 0, colour);
    if (value >= 1) {
        // This gives 8.0 + 5.2 - 0.9 = 12.3, just inside the head's right edge, so that stem and
        // head overlap without a gap.
        const qreal stem_x = kHead.x() + kHeadRx - 0.9;
        p.fillRect(QRectF(stem_x - 1.1, 2.0, 1.2, kHead.y() - 2.0 - 0.5), colour);
        draw_flags(p, value - 2, stem_x - 0.5, colour);
    }
    return pixmap;
}

const char* note_value_name(int value) {
    static const char* const names[6] = {"Whole Note",  "Half Note",      "Quarter Note",
                                         "Eighth Note", "Sixteenth Note", "Thirty-Second Note"};
    return names[std::clamp(value, 0, 5)];
}

} // namespace virella
