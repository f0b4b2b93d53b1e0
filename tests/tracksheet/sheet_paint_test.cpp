// What the sheet and the other permanent views repaint while a song plays: they show no song
// position, so the position notices of a playing song repaint none of them; the transport bar
// shows the position and is repainted.
#include "sheet_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QTest>

namespace virella::test {
namespace {

// Counts the paint events of the widgets it watches.
class PaintCount : public QObject {
  public:
    void watch(QWidget* widget) {
        widget->installEventFilter(this);
        counts[widget] = 0;
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++counts[watched];
        return false;
    }
    std::map<QObject*, int> counts;
};

TEST_F(SheetTest, PositionNoticesOfAPlayingSongRepaintNoViewWithoutAPosition) {
    open_window(QString::fromStdString(write_song("tune.sng", 32)));
    for (int i = 0; i < 3; ++i) frame_->permanent_view(i)->parentWidget()->showNormal();
    frame_->mdi()->tileSubWindows();
    run_ms(10);
    const auto song_position = [&] { return frame_->document().song().song_position; };
    ASSERT_TRUE(frame_->command(150));
    ASSERT_TRUE(run_until([&] { return song_position() > 0; }));
    run_ms(50); // the start's own redraw of the views
    PaintCount paints;
    std::vector<QWidget*> views;
    for (int i = 0; i < 3; ++i) {
        QWidget* view = frame_->permanent_view(i);
        ASSERT_TRUE(view->isVisible()) << i;
        views.push_back(view);
        paints.watch(view);
    }
    paints.watch(frame_->transport());
    // Five position notices come in a second of play.
    const uint32_t from = song_position();
    ASSERT_TRUE(run_until([&] { return song_position() >= from + 960; }, 3000));
    // The bar's repaints are paced by the screen's clock, not the manager's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.counts[frame_->transport()] > 0; }, 2000));
    for (QWidget* view : views)
        EXPECT_EQ(paints.counts[view], 0) << view->objectName().toStdString();
    ASSERT_TRUE(frame_->command(152));
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
}

} // namespace
} // namespace virella::test
