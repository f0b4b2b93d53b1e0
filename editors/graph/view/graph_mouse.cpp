// The graph editors' mouse: marking regions, the value drag of an open value dialog, the
// pencil, and the tempo map's points and handles.
#include "graph/tempo_tools.h"
#include "graph_view.h"
#include "timefmt/timefmt.h"
#include "value_dialog.h"

#include <QMouseEvent>

#include <algorithm>

namespace virella::graph {

GraphCanvas::GraphCanvas(GraphView& view, QWidget* parent) : OverlayCanvas(parent), view_(view) {
    // Without tracking, Qt reports moves only while a button is held, and the readout in the strip
    // would stand still between drags.
    setMouseTracking(true);
}
void GraphCanvas::paint_picture(QPainter& painter, const QRect& dirty) {
    view_.paint(painter, dirty);
}
void GraphCanvas::autoscroll(int direction) {
    view_.scroll_page(direction);
}
void GraphCanvas::mousePressEvent(QMouseEvent* event) {
    view_.press(event);
}
void GraphCanvas::mouseMoveEvent(QMouseEvent* event) {
    view_.move(event);
}
void GraphCanvas::mouseReleaseEvent(QMouseEvent* event) {
    view_.release(event);
}
void GraphCanvas::resizeEvent(QResizeEvent* event) {
    OverlayCanvas::resizeEvent(event);
    view_.relayout();
}
void GraphCanvas::leaveEvent(QEvent* event) {
    view_.pointer_left();
    OverlayCanvas::leaveEvent(event);
}

// A point inside the graph becomes a value and a time; elsewhere both read as dashes. The strip is
// repainted only when one of the two texts differs from the last, since this runs on each mouse
// move.
void GraphView::show_status(const QPoint& at) {
    QString value =
        target_.kind == Kind::pitch_bend ? QStringLiteral("- - -") : QStringLiteral("- -");
    QString time = QStringLiteral("- - - - - ");
    if (in_graph(at)) {
        const QPoint g = to_graph(at);
        const int v = geo_.value_at(g.y());
        value = target_.kind == Kind::pitch_bend ? QString::asprintf("%-5d", v)
                                                 : QString::asprintf("%-3d", v);
        time = QString::fromStdString(
            position_text(song().metermap, song().songinfo.resolution, geo_.tick_at(g.x())));
    }
    if (value == status_value_ && time == status_time_) return;
    status_value_ = value;
    status_time_ = time;
    canvas_->invalidate(geo_.strip);
}

void GraphView::pointer_left() {
    // A point off the canvas makes show_status fall back to the dashes. During a drag the last
    // reading stays.
    if (drag_ == Drag::none) show_status(QPoint(-1, -1));
}

void GraphView::press(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        open_palette(at);
        return;
    }
    // A second left press during a drag is dropped, so the start point and the drag's state are
    // not overwritten.
    if (event->button() != Qt::LeftButton || drag_ != Drag::none) return;
    if (host_.playing() || !in_graph(at) || geo_.width() < 2 || geo_.height() < 2) return;
    setFocus();
    const QPoint g = to_graph(at);
    drag_from_ = last_ = g;
    ValueDialog* d = value_dialog();
    // An open shift, scale or limit dialog takes the drag before the MARK and EDIT buttons are
    // asked. The fit dialog carries ValueTool::none and lets the press through to them.
    if (d && d->tool() != ValueTool::none) {
        drag_ = Drag::value;
        canvas_->set_value_lines(g.y(), g.y());
    } else if (!edit_mode()) {
        press_mark(g);
    } else if (target_.kind == Kind::tempo) {
        press_tempo(g, event->modifiers());
    } else {
        press_pencil(g);
    }
}

void GraphView::press_mark(const QPoint& g) {
    drag_ = Drag::mark;
    canvas_->set_mark_lines(g.x(), g.x());
}

void GraphView::press_pencil(const QPoint& g) {
    drag_ = Drag::pencil;
    // The pencil draws on a copy of the page with one value for each pixel column, and the song
    // stays as it is until release. The stroke from the point to itself makes a plain click count
    // as drawing.
    columns_ = build_columns(points_, page_, geo_.width());
    columns_.stroke(g.x(), g.y(), g.x(), g.y(), [this](int y) { return geo_.value_at(y); });
    canvas_->invalidate(geo_.graph);
}

int GraphView::handle_at(const QPoint& g) const {
    // The first and last points, and those with an index below 0, cannot be grabbed; paint_tempo
    // leaves out the same ones, and the two must agree. The box reaches 4 pixels each way, so a
    // handle at x 100 is hit from 96 to 104. Where handles overlap, the earlier point wins.
    for (size_t i = 1; i + 1 < points_.size(); ++i) {
        if (points_[i].index < 0) continue;
        const QPoint c(geo_.x_of(page_.start + points_[i].offset), geo_.y_of(points_[i].value));
        if (std::abs(g.x() - c.x()) <= 4 && std::abs(g.y() - c.y()) <= 4) return int(i);
    }
    return -1;
}

// Shift on a handle deletes its point, a plain press on it starts a drag, and a press elsewhere
// inserts a point at once. Delete and insert leave drag_ at none, so the release that follows does
// nothing.
void GraphView::press_tempo(const QPoint& g, Qt::KeyboardModifiers mods) {
    const int handle = handle_at(g);
    if (handle >= 0 && (mods & Qt::ShiftModifier)) {
        // The tempo tools take the point's index, its entry in the song, and not its place in
        // points_.
        const size_t entry = size_t(points_[size_t(handle)].index);
        edit("Delete", [&](Song& s) { return remove_tempo_point(s, entry); });
        return;
    }
    if (handle >= 0) {
        drag_ = Drag::tempo_point;
        drag_point_ = handle;
        return;
    }
    const int tempo = geo_.value_at(g.y());
    const TempoLimits l = tempo_limits(song());
    if (tempo < l.low || tempo > l.high) {
        host_.beep();
        return;
    }
    const uint32_t tick = geo_.tick_at(g.x());
    edit("Insert", [&](Song& s) { return insert_tempo_point(s, tick, tempo); });
}

void GraphView::move(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    show_status(at);
    if (drag_ == Drag::none) return;
    const QPoint g = to_graph(at);
    // The pointer may leave the graph during a drag. In a graph 300 pixels wide, x 340 becomes 299
    // and x -5 becomes 0.
    const int x = std::clamp(g.x(), 0, geo_.width() - 1);
    const int y = std::clamp(g.y(), 0, geo_.height() - 1);
    switch (drag_) {
    case Drag::mark:
        canvas_->set_mark_lines(drag_from_.x(), x);
        canvas_->track_autoscroll(at);
        break;
    case Drag::value: {
        canvas_->set_value_lines(drag_from_.y(), y);
        // The dialog can be gone before the button is up; then only the lines move. When
        // drag_values gives nothing, the fields keep their last numbers.
        ValueDialog* d = value_dialog();
        if (!d) break;
        const auto v = drag_values(d->tool(), geo_.value_at(drag_from_.y()), geo_.value_at(y));
        if (!v) break;
        if (d->tool() == ValueTool::limit)
            d->set_pair(v->lower, v->upper);
        else
            d->set_single(d->tool() == ValueTool::shift ? v->amount : v->percent);
        break;
    }
    case Drag::pencil: {
        // The stroke starts where the last one ended, so that a quick move does not skip the
        // columns between two mouse events.
        columns_.stroke(last_.x(), last_.y(), g.x(), y,
                        [this](int vy) { return geo_.value_at(vy); });
        const int left = std::min(last_.x(), g.x()), right = std::max(last_.x(), g.x());
        // One more pixel on each side makes room for the two-pixel pen: a move from column 10 to
        // 14 repaints columns 9 to 15.
        canvas_->invalidate(
            QRect(geo_.graph.left() + left - 1, geo_.graph.top(), right - left + 3, geo_.height()));
        last_ = QPoint(g.x(), y);
        break;
    }
    case Drag::tempo_point: {
        // Both neighbours exist, because handle_at returns neither the first nor the last point.
        const Point& prev = points_[size_t(drag_point_ - 1)];
        const Point& next = points_[size_t(drag_point_ + 1)];
        const int x0 = geo_.x_of(page_.start + prev.offset),
                  x1 = geo_.x_of(page_.start + next.offset);
        // The point may not pass its neighbours in time. The std::max keeps the upper bound from
        // falling below the lower one, which std::clamp does not allow.
        const int cx = std::clamp(x, x0, std::max(x0, x1));
        QPolygon line;
        line << QPoint(x0, geo_.y_of(prev.value)) << QPoint(cx, y)
             << QPoint(x1, geo_.y_of(next.value));
        canvas_->set_drag_polyline(line);
        last_ = QPoint(cx, y);
        break;
    }
    case Drag::none:
        break;
    }
}

void GraphView::release(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || drag_ == Drag::none) return;
    const Drag was = drag_;
    // The drag ends before its result is applied, so a repaint set off by the edit already draws
    // from points_ and not from the pencil's columns.
    drag_ = Drag::none;
    canvas_->stop_autoscroll();
    canvas_->clear_overlays();
    const QPoint g = to_graph(event->position().toPoint());
    const QPoint clamped(std::clamp(g.x(), 0, geo_.width() - 1),
                         std::clamp(g.y(), 0, geo_.height() - 1));
    switch (was) {
    case Drag::mark:
        finish_mark(clamped, event->modifiers());
        break;
    case Drag::value:
        finish_value(clamped);
        break;
    case Drag::pencil: {
        const Columns drawn = columns_;
        columns_ = Columns{};
        // A refused edit leaves the song as it was, so the page is rebuilt to take the pencil's
        // line off the picture.
        if (!edit("Edit", [&](Song& s) { return write_columns(s, target_, drawn) == Msg::none; }))
            rebuild();
        break;
    }
    case Drag::tempo_point:
        // The last position from move() is used, not the release point, because only the former is
        // held between the neighbours.
        finish_tempo(last_);
        break;
    case Drag::none:
        break;
    }
    // The overlays were cleared above, so the position line is set anew, or to -1 when the song
    // position lies on another page.
    const uint32_t pos = song().song_position;
    canvas_->set_position_line(page_.holds(pos) ? geo_.x_of(pos) : -1);
}

void GraphView::finish_mark(const QPoint& g, Qt::KeyboardModifiers mods) {
    uint32_t a = geo_.tick_at(drag_from_.x()), b = geo_.tick_at(g.x());
    // Ticks are capped at the page's end and then sorted, so a drag to the left works too: from
    // tick 960 back to 480 marks 480 to 960.
    a = std::min(a, page_.end);
    b = std::min(b, page_.end);
    if (a > b) std::swap(a, b);
    editing::RegionList& regions = host_.edit_state().regions;
    const Qt::KeyboardModifier keep =
        target_.kind == Kind::tempo ? Qt::ShiftModifier : Qt::ControlModifier;
    // Shift on the tempo map, or Ctrl in the other editors, adds to the marked regions. Otherwise
    // the old ones go first.
    if (!(mods & keep)) regions.clear();
    if (!regions.add(a, b)) host_.beep();
    host_.regions_changed();
}

void GraphView::finish_value(const QPoint& g) {
    ValueDialog* d = value_dialog();
    if (!d) return;
    const ValueTool tool = d->tool();
    // The values are worked out again from the release point, not read back from the dialog's
    // fields.
    const auto v = drag_values(tool, geo_.value_at(drag_from_.y()), geo_.value_at(g.y()));
    // A scale from 0 has no factor: the drag does nothing and the dialog stays.
    if (!v) {
        host_.beep();
        return;
    }
    ToolValues values = *v;
    // MIDI data bytes run from 0 to 127, so no larger shift could move them further. Tempo shifts
    // are not capped here.
    if (tool == ValueTool::shift && target_.kind != Kind::tempo)
        values.amount = std::clamp(values.amount, -127, 127);
    apply_value_tool(tool, values);
    close_value_dialog(); // the palette closes with it
}

void GraphView::finish_tempo(const QPoint& g) {
    // The points may have been rebuilt since the press, so the remembered place is checked against
    // the list as it is now.
    if (drag_point_ < 0 || size_t(drag_point_) >= points_.size()) return;
    const size_t entry = size_t(points_[size_t(drag_point_)].index);
    drag_point_ = -1;
    const uint32_t tick = geo_.tick_at(g.x());
    const int tempo = geo_.value_at(g.y());
    edit("Edit", [&](Song& s) { return move_tempo_point(s, entry, tick, tempo); });
}

} // namespace virella::graph
