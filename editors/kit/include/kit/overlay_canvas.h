// The drawing surface of every time editor: the view's picture is drawn once into a cached
// pixmap and only redrawn where it is invalidated; the lines that move with the song or the
// pointer (the now-line, the marking lines, the drag outlines) are drawn over it on each
// paint, so moving them repaints only the strips they leave and enter. Dragging with the
// pointer beyond the overlay area's left or right edge scrolls the view by itself.
#pragma once
#include <QPixmap>
#include <QPolygon>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace virella::kit {

class OverlayCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit OverlayCanvas(QWidget* parent = nullptr);

    // The picture is out of date, all of it or a part.
    void invalidate();
    void invalidate(const QRect& area);

    // Where the overlay lines run (the grid or graph), in widget coordinates.
    void set_overlay_area(const QRect& area);
    QRect overlay_area() const { return area_; }
    // The overlays below are placed relative to the area's top left corner.
    // The now-line at x inside the area (-1: none), 1 pixel, cyan.
    void set_position_line(int x);
    int position_line() const { return position_x_; }
    // The two dash-dot-dot lines of a marking drag across the area (-1: none).
    void set_mark_lines(int x1, int x2);
    // The two dash-dot-dot horizontal lines of a value drag (-1: none).
    void set_value_lines(int y1, int y2);
    // The focus rectangle of a dragged bar (null: none).
    void set_drag_rect(const QRect& rect);
    // The dotted polyline of a dragged point (empty: none).
    void set_drag_polyline(const QPolygon& line);
    void clear_overlays();

    // Call on each pointer move of a drag: past the area's left or right edge, autoscroll()
    // is called every interval until the pointer comes back or the drag ends.
    void track_autoscroll(const QPoint& pointer);
    void stop_autoscroll();
    bool autoscrolling() const { return scroll_timer_.isActive(); }
    int autoscroll_interval() const { return scroll_timer_.interval(); }

    // How many times the picture has been redrawn, and its last dirty area: for tests and the
    // benchmark.
    int picture_paints() const { return picture_paints_; }

  protected:
    // Draws the view's picture inside `dirty` (the painter is clipped to it).
    virtual void paint_picture(QPainter& painter, const QRect& dirty) = 0;
    // One step of scrolling while a drag holds the pointer outside: -1 left, +1 right.
    virtual void autoscroll(int direction);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QRect overlay_rect() const;
    void update_overlay(const QRect& before);
    void paint_overlays(QPainter& painter) const;

    QPixmap picture_;
    QRegion stale_;
    QRect area_;
    int position_x_ = -1;
    int mark_x1_ = -1, mark_x2_ = -1;
    int value_y1_ = -1, value_y2_ = -1;
    QRect drag_rect_;
    QPolygon drag_line_;
    QTimer scroll_timer_;
    int scroll_direction_ = 0;
    int picture_paints_ = 0;
};

} // namespace virella::kit
