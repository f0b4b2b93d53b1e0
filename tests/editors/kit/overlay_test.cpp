// The overlay lines move over the cached picture without redrawing it; invalidating redraws
// it; a drag held outside the area scrolls.
#include "kit/overlay_canvas.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace virella::kit {
namespace {

// Stands in for a real view and records what the base class asks of it. The scroll directions are
// summed, so a step one way and a step back cancel out.
class Canvas : public OverlayCanvas {
  public:
    int scrolled = 0;
    QRect last_dirty;

  protected:
    // Fills the whole widget whatever the dirty rectangle is, so two grabs can differ only through
    // the overlay lines.
    void paint_picture(QPainter& p, const QRect& dirty) override {
        last_dirty = dirty;
        p.fillRect(rect(), Qt::white);
    }
    void autoscroll(int direction) override { scrolled += direction; }
};

QImage grab(Canvas& c) {
    return c.grab().toImage();
}

TEST(OverlayCanvas, LinesMoveWithoutRedrawingThePicture) {
    Canvas c;
    c.resize(200, 100);
    c.set_overlay_area(QRect(20, 10, 160, 80));
    c.show();
    QImage before = grab(c);
    // Read after the first grab, so the initial painting is not taken for a redraw.
    const int paints = c.picture_paints();
    c.set_position_line(30);
    c.set_mark_lines(5, 60);
    QImage after = grab(c);
    EXPECT_EQ(c.picture_paints(), paints);
    EXPECT_EQ(after.pixelColor(50, 40), QColor(0, 255, 255));       // the now-line, inside the area
    EXPECT_NE(after.pixelColor(25, 40), before.pixelColor(25, 40)); // a marking line
    c.set_position_line(-1);
    c.clear_overlays();
    EXPECT_EQ(grab(c), before);
    c.invalidate(QRect(0, 0, 10, 10));
    grab(c);
    EXPECT_EQ(c.picture_paints(), paints + 1);
    EXPECT_EQ(c.last_dirty, QRect(0, 0, 10, 10));
}

TEST(OverlayCanvas, ADragHeldPastAnEdgeScrollsUntilItComesBack) {
    Canvas c;
    c.resize(200, 100);
    c.set_overlay_area(QRect(20, 10, 160, 80));
    // The area covers x 20 to 179: 195 is past its right edge, and 2, used below, is past its left
    // one.
    c.track_autoscroll(QPoint(195, 40));
    ASSERT_TRUE(c.autoscrolling());
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.scrolled >= 2; }, 2000));
    c.track_autoscroll(QPoint(100, 40));
    EXPECT_FALSE(c.autoscrolling());
    c.track_autoscroll(QPoint(2, 40));
    const int at = c.scrolled;
    // Steps to the left carry a negative direction, so the sum has to fall again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.scrolled < at; }, 2000));
    c.stop_autoscroll();
    EXPECT_FALSE(c.autoscrolling());
}

} // namespace
} // namespace virella::kit
