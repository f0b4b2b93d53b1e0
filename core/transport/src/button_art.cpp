/*
 * Paints the face of a transport button by code alone, at whatever size is asked for. A
 * transparent pixmap first gets a bevelled cap, then a symbol built as a path in a square of side
 * s and filled in a colour picked from the button and the face. The cap has two looks, pressed and
 * raised; the grey face uses the raised one, so only its symbol sets it apart.
 */
#include "transport/button_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace virella {

namespace {

// A key cap: light from the top left when raised, from the bottom right when pressed.
void draw_cap(QPainter& p, QRectF r, bool down) {
    const QColor light(250, 250, 250), shadow(96, 96, 96), dark(32, 32, 32);
    p.setPen(QPen(dark, 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the straight edges stay
    // sharp under antialiasing instead of smearing over two rows.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const QRectF face = r.adjusted(2, 2, -2, -2);
    QLinearGradient g(face.topLeft(), face.bottomLeft());
    g.setColorAt(0, down ? QColor(150, 150, 150) : QColor(222, 222, 222));
    g.setColorAt(1, down ? QColor(182, 182, 182) : QColor(176, 176, 176));
    p.fillRect(face, g);
    const QColor top_left = down ? shadow : light;
    const QColor bottom_right = down ? light : shadow;
    p.setPen(QPen(top_left, 1));
    p.drawLine(QPointF(r.left() + 1.5, r.bottom() - 2), QPointF(r.left() + 1.5, r.top() + 1.5));
    p.drawLine(QPointF(r.left() + 1.5, r.top() + 1.5), QPointF(r.right() - 2, r.top() + 1.5));
    p.setPen(QPen(bottom_right, 1));
    p.drawLine(QPointF(r.right() - 1.5, r.top() + 2), QPointF(r.right() - 1.5, r.bottom() - 1.5));
    p.drawLine(QPointF(r.right() - 1.5, r.bottom() - 1.5), QPointF(r.left() + 2, r.bottom() - 1.5));
}

// left_top is the corner of the bounding box in both directions, so a left-pointing triangle
// starts its path at the right edge and has its tip at left_top.x().
QPainterPath triangle(QPointF left_top, double w, double h, bool right) {
    QPainterPath path;
    if (right) {
        path.moveTo(left_top);
        path.lineTo(left_top.x() + w, left_top.y() + h / 2);
        path.lineTo(left_top.x(), left_top.y() + h);
    } else {
        path.moveTo(left_top.x() + w, left_top.y());
        path.lineTo(left_top.x(), left_top.y() + h / 2);
        path.lineTo(left_top.x() + w, left_top.y() + h);
    }
    path.closeSubpath();
    return path;
}

// The symbol in a square of side s centred at c.
QPainterPath symbol(TransportButtonId button, QPointF c, double s) {
    QPainterPath path;
    const QPointF tl(c.x() - s / 2, c.y() - s / 2);
    switch (button) {
    case TransportButtonId::record:
        path.addEllipse(c, s * 0.42, s * 0.42);
        break;
    case TransportButtonId::play:
        path = triangle(tl + QPointF(s * 0.12, 0), s * 0.85, s, true);
        break;
    case TransportButtonId::stop:
        path.addRect(QRectF(tl, QSizeF(s, s)).adjusted(s * .1, s * .1, -s * .1, -s * .1));
        break;
    case TransportButtonId::rewind:
        path = triangle(tl, s / 2, s, false);
        // The second triangle starts at half the square, where the first one ends, so the pair
        // fills the full width s.
        path.addPath(triangle(tl + QPointF(s / 2, 0), s / 2, s, false));
        break;
    case TransportButtonId::fast_forward:
        path = triangle(tl, s / 2, s, true);
        path.addPath(triangle(tl + QPointF(s / 2, 0), s / 2, s, true));
        break;
    }
    return path;
}

QColor symbol_colour(TransportButtonId button, ButtonFace face) {
    // Tested first, so that a disabled record button is grey and not red.
    if (face == ButtonFace::grey) return QColor(128, 128, 128);
    if (button == TransportButtonId::record)
        return face == ButtonFace::down ? QColor(255, 32, 32) : QColor(176, 0, 0);
    if (button == TransportButtonId::play && face == ButtonFace::down) return QColor(0, 110, 0);
    return QColor(16, 16, 16);
}

} // namespace

// Matches the bar, whose show_button disables only record, play and fast forward.
bool has_grey_face(TransportButtonId button) {
    return button != TransportButtonId::rewind && button != TransportButtonId::stop;
}

QPixmap button_face(TransportButtonId button, ButtonFace face, QSize size) {
    QPixmap pixmap(size);
    // A new pixmap holds undefined pixels; the fill also keeps the corners outside the rounded
    // outline see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = face == ButtonFace::down;
    draw_cap(p, QRectF(QPointF(0, 0), QSizeF(size)), down);
    // 42% of the shorter side, but at least 4 pixels: a 30 by 20 button gives 8.4, an 8 by 8 one
    // gives 3.36 and so 4.
    const double s = std::max(4.0, std::min(size.width(), size.height()) * 0.42);
    QPointF centre(size.width() / 2.0, size.height() / 2.0);
    if (down) centre += QPointF(1, 1); // a pressed key sinks
    const QPainterPath path = symbol(button, centre, s);
    if (face == ButtonFace::grey) {
        // Etched: a white copy one pixel down and right under the grey symbol.
        p.fillPath(path.translated(1, 1), QColor(255, 255, 255));
    }
    p.fillPath(path, symbol_colour(button, face));
    return pixmap;
}

} // namespace virella
