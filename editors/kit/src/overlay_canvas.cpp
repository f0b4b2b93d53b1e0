/*
 * Keeps a picture in a pixmap and draws lines and drag shapes over it at each paint, so that
 * moving an overlay does not redraw the picture. invalidate() marks picture areas stale, and the
 * next paintEvent() has paint_picture() redraw them before the pixmap is copied to the widget. The
 * overlay setters only request updates of the pixels they leave and enter. Overlay coordinates are
 * relative to the top left of area_, and a negative line offset means hidden.
 */
#include "kit/overlay_canvas.h"

#include <QPaintEvent>
#include <QPainter>

namespace virella::kit {

namespace {
const QColor kNowLine(0, 255, 255);

// Takes a widget coordinate and covers one pixel on either side of the line: x 40 gives columns 39
// to 41. A hidden line gives a null rectangle, which overlay_rect() leaves out.
QRect vertical_strip(int x, const QRect& area) {
    return x < 0 ? QRect() : QRect(x - 1, area.top(), 3, area.height());
}
QRect horizontal_strip(int y, const QRect& area) {
    return y < 0 ? QRect() : QRect(area.left(), y - 1, area.width(), 3);
}
} // namespace

OverlayCanvas::OverlayCanvas(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to erase the background first, since the pixmap covers the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    scroll_timer_.setInterval(100);
    connect(&scroll_timer_, &QTimer::timeout, this, [this] { autoscroll(scroll_direction_); });
}

void OverlayCanvas::invalidate() {
    stale_ = QRegion(rect());
    update();
}

void OverlayCanvas::invalidate(const QRect& area) {
    stale_ += area;
    update(area);
}

void OverlayCanvas::set_overlay_area(const QRect& area) {
    if (area == area_) return;
    // Taken before area_ changes, because the same offsets mean other widget pixels once the
    // origin moves.
    const QRect before = overlay_rect();
    area_ = area;
    update_overlay(before);
}

void OverlayCanvas::set_position_line(int x) {
    if (x == position_x_) return;
    // The hidden value must stay negative: with a left edge of 60, adding it to -1 would give 59
    // and pass for a visible line.
    const QRect before = vertical_strip(position_x_ < 0 ? -1 : area_.left() + position_x_, area_);
    position_x_ = x;
    update(before);
    if (x >= 0) update(vertical_strip(area_.left() + x, area_));
}

void OverlayCanvas::set_mark_lines(int x1, int x2) {
    const QRect before = overlay_rect();
    mark_x1_ = x1;
    mark_x2_ = x2;
    update_overlay(before);
}

void OverlayCanvas::set_value_lines(int y1, int y2) {
    const QRect before = overlay_rect();
    value_y1_ = y1;
    value_y2_ = y2;
    update_overlay(before);
}

void OverlayCanvas::set_drag_rect(const QRect& rect) {
    const QRect before = overlay_rect();
    drag_rect_ = rect;
    update_overlay(before);
}

void OverlayCanvas::set_drag_polyline(const QPolygon& line) {
    const QRect before = overlay_rect();
    drag_line_ = line;
    update_overlay(before);
}

void OverlayCanvas::clear_overlays() {
    const QRect before = overlay_rect();
    mark_x1_ = mark_x2_ = value_y1_ = value_y2_ = -1;
    drag_rect_ = {};
    drag_line_.clear();
    update_overlay(before);
}

void OverlayCanvas::track_autoscroll(const QPoint& pointer) {
    // right() is the last column inside, so an area from 60 with width 400 scrolls right from x
    // 460 on. The timer is started only when idle; restarting it at each pointer move would keep
    // putting off the next tick.
    const int direction = pointer.x() < area_.left() ? -1 : pointer.x() > area_.right() ? 1 : 0;
    scroll_direction_ = direction;
    if (direction == 0)
        scroll_timer_.stop();
    else if (!scroll_timer_.isActive())
        scroll_timer_.start();
}

void OverlayCanvas::stop_autoscroll() {
    scroll_direction_ = 0;
    scroll_timer_.stop();
}

void OverlayCanvas::autoscroll(int) {}

// The drag and marking overlays' bounds (the now-line is updated on its own).
QRect OverlayCanvas::overlay_rect() const {
    QRect r;
    const auto add = [&r](const QRect& part) {
        if (!part.isNull()) r |= part;
    };
    add(vertical_strip(mark_x1_ < 0 ? -1 : area_.left() + mark_x1_, area_));
    add(vertical_strip(mark_x2_ < 0 ? -1 : area_.left() + mark_x2_, area_));
    add(horizontal_strip(value_y1_ < 0 ? -1 : area_.top() + value_y1_, area_));
    add(horizontal_strip(value_y2_ < 0 ? -1 : area_.top() + value_y2_, area_));
    if (!drag_rect_.isNull()) add(drag_rect_.translated(area_.topLeft()).adjusted(-1, -1, 2, 2));
    if (!drag_line_.isEmpty())
        add(drag_line_.boundingRect().translated(area_.topLeft()).adjusted(-2, -2, 3, 3));
    return r;
}

void OverlayCanvas::update_overlay(const QRect& before) {
    // The old bounds are repainted to wipe the overlay, the new ones to show it.
    if (!before.isNull()) update(before);
    const QRect after = overlay_rect();
    if (!after.isNull()) update(after);
}

void OverlayCanvas::resizeEvent(QResizeEvent*) {
    picture_ = QPixmap();
    stale_ = QRegion(rect());
}

void OverlayCanvas::paintEvent(QPaintEvent* event) {
    const qreal dpr = devicePixelRatioF();
    // Catches a resize as well as a change of pixel ratio: 400 x 300 at ratio 1.5 needs a pixmap
    // of 600 x 450. A new pixmap has no contents, so all of it becomes stale.
    if (picture_.size() != size() * dpr) {
        picture_ = QPixmap(size() * dpr);
        picture_.setDevicePixelRatio(dpr);
        stale_ = QRegion(rect());
    }
    if (!stale_.isEmpty()) {
        QPainter p(&picture_);
        // Scattered stale areas are repainted as one bounding rectangle, and the clip keeps
        // paint_picture() from touching anything outside it.
        const QRect dirty = stale_.boundingRect() & rect();
        p.setClipRect(dirty);
        p.fillRect(dirty, palette().color(QPalette::Base));
        paint_picture(p, dirty);
        stale_ = QRegion();
        ++picture_paints_;
    }
    QPainter p(this);
    p.setClipRegion(event->region());
    p.drawPixmap(0, 0, picture_);
    paint_overlays(p);
}

void OverlayCanvas::paint_overlays(QPainter& p) const {
    p.save();
    // Set before the translation, as area_ is in widget coordinates.
    p.setClipRect(area_);
    p.translate(area_.topLeft());
    QPen dash(Qt::black, 1, Qt::DashDotDotLine);
    p.setPen(dash);
    for (int x : {mark_x1_, mark_x2_})
        if (x >= 0) p.drawLine(x, 0, x, area_.height() - 1);
    for (int y : {value_y1_, value_y2_})
        if (y >= 0) p.drawLine(0, y, area_.width() - 1, y);
    if (!drag_rect_.isNull()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are
        // reduced to stay inside it.
        p.drawRect(drag_rect_.adjusted(0, 0, -1, -1));
    }
    if (!drag_line_.isEmpty()) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawPolyline(drag_line_);
    }
    if (position_x_ >= 0) {
        p.setPen(QPen(kNowLine, 1));
        p.drawLine(position_x_, 0, position_x_, area_.height() - 1);
    }
    p.restore();
}

} // namespace virella::kit
