// What the button draws: the frame, the face grey by state, and the arrow's direction and colour.
#include "spinctl/incbutton.h"
#include "spinctl/step_clock.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace spinctl;

namespace {

// The side columns are skipped because the frame is black, the same colour as the arrow of a
// released button, and would be counted with it.
int arrow_pixels_in_row(const QImage& img, int y, QRgb arrow) {
    int n = 0;
    for (int x = 1; x < img.width() - 1; ++x) n += img.pixel(x, y) == arrow; // inside the frame
    return n;
}

// Converting to RGB32 makes the pixels opaque, so they compare equal to qRgb values.
QImage picture(IncButton& b) {
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct Case {
    uint32_t style;
    bool down;
    int w, h;
};

TEST(IncButtonPaint, ArrowFollowsTheStylesLowWordAndTheFaceTheState) {
    // Any nonzero low word points down, whatever the high word holds: 0x00010000 | 7 is down and
    // 0xFFFF0000 is up. The uneven and odd sizes check that the arrow scales with both sides.
    const Case cases[] = {
        {IB_UP, false, 20, 20},         {IB_DOWN, true, 20, 20},    {2, true, 16, 24},
        {0x40000000, false, 30, 14},    {0x40000001, true, 13, 27}, {0xFFFF0000, false, 40, 40},
        {0x00010000 | 7, true, 24, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.style << std::dec << " " << c.w << "x" << c.h);
        ManualStepClock clock;
        QWidget parent;
        IncButton b(5, c.style, &parent);
        b.setGeometry(0, 0, c.w, c.h);
        parent.show();
        EXPECT_EQ(b.points_down(), c.down);
        // The order matters: the press in the second round stays held until the release after the
        // loop.
        for (bool pressed : {false, true}) {
            SCOPED_TRACE(pressed ? "pressed" : "released");
            if (pressed) QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(c.w / 2, c.h / 2));
            const QImage img = picture(b);
            ASSERT_EQ(img.size(), QSize(c.w, c.h));
            const QRgb face = pressed ? qRgb(128, 128, 128) : qRgb(192, 192, 192);
            const QRgb arrow = pressed ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
            EXPECT_EQ(img.pixel(c.w - 1, c.h - 1), qRgb(0, 0, 0));
            EXPECT_EQ(img.pixel(1, 1), face);
            // The column just inside the frame is still face at mid-height, so the arrow does not
            // reach the edge.
            EXPECT_EQ(img.pixel(c.w - 2, c.h / 2), face);
            EXPECT_EQ(img.pixel(c.w / 2, c.h / 2), arrow);
            // The arrow is wide at its base and narrow at its apex.
            const int near_top = arrow_pixels_in_row(img, 3 * c.h / 10, arrow);
            const int near_bottom = arrow_pixels_in_row(img, 7 * c.h / 10, arrow);
            // The two rows lie on either side of the centre, rows 6 and 14 at a height of 20. A
            // down arrow has its base above, so the upper row holds more arrow pixels.
            if (c.down)
                EXPECT_GT(near_top, near_bottom);
            else
                EXPECT_LT(near_top, near_bottom);
            // Nothing of the arrow above its top row or below its bottom one.
            for (int y = 1; y < c.h - 1; ++y) {
                // At a height of 20 this skips rows 4 to 16 and checks 1 to 3 and 17 to 18. The
                // frame's own rows are outside the loop.
                if (y >= 2 * c.h / 10 && y <= 8 * c.h / 10) continue;
                EXPECT_EQ(arrow_pixels_in_row(img, y, arrow), 0) << "row " << y;
            }
        }
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(c.w / 2, c.h / 2));
        EXPECT_EQ(picture(b).pixel(1, 1), qRgb(192, 192, 192));
    }
}

} // namespace
