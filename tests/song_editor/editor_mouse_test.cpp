// Clicks and drags in the song editor at the pixels of its cells: regions, track selection and
// the song position; the autoscroll past the grid's edges; the pop-up menu of new views.
#include "editor_fixture.h"

#include <QMenu>

namespace virella::test {
namespace {

// The loop runs upwards, so the zero-based tracks come out ascending and a comparison with a
// literal list checks the whole selection at once.
std::vector<int> selected(const Song& s) {
    std::vector<int> out;
    for (int t = 0; t < kTracks; ++t)
        if (s.trkinfo[size_t(t)].selected) out.push_back(t);
    return out;
}

// The starting state is deliberately not what a plain click leaves: three tracks and two separate
// regions. A test can then tell replacing a selection from adding to it.
class MouseTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        open_window();
        set_up([](Song& s) {
            s.patinfo[0].events = notes_in({1, 6}, 80);
            s.trkinfo[0].selected = s.trkinfo[3].selected = s.trkinfo[5].selected = 1;
        });
        regions().clear();
        // Region ends are inclusive, so bar 1 runs up to the tick before bar 2.
        regions().add(bar(1), bar(2) - 1);
        regions().add(bar(9), bar(10) - 1);
    }
    void press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mousePress(&editor(), Qt::LeftButton, mods, at);
        run_ms(2);
    }
    void move(QPoint at) {
        QTest::mouseMove(&editor(), at);
        run_ms(2);
    }
    void release(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseRelease(&editor(), Qt::LeftButton, mods, at);
        run_ms(5);
    }
    // The ASSERT leaves just this helper when the count is wrong, which keeps region 0 from being
    // read in an empty list; the calling test carries on.
    void expect_one_region(uint32_t first_bar, uint32_t last_bar) {
        ASSERT_EQ(regions().count, 1);
        EXPECT_EQ(regions().start[0], bar(first_bar));
        EXPECT_EQ(regions().end[0], bar(last_bar + 1) - 1);
    }
};

TEST_F(MouseTest, ClickOnBar6OfTrack2MarksThatBarSelectsThatTrackAndMovesThePosition) {
    click(1, 6);
    expect_one_region(6, 6);
    EXPECT_EQ(selected(song()), std::vector<int>{1});
    EXPECT_EQ(song().current_track, 1);
    EXPECT_EQ(song().song_position, bar(6));
    EXPECT_TRUE(frame_->engine().run().reposition_pending) << "the manager is told";
    // Tracks and bars differ in base: click(1, 6) means the second track and bar 6, while at()
    // takes a zero-based row and column. With bar 1 at the left edge, bar 6 is column 5. It is
    // light because it is marked and no note starts there.
    EXPECT_EQ(editor().layout().at(1, 5), song_editor::Fill::light);
    EXPECT_EQ(editor().layout().position_column, 5);
}

TEST_F(MouseTest, CtrlClickAddsARegionAndATrackAndKeepsThePosition) {
    click(2, 4, Qt::ControlModifier);
    EXPECT_EQ(regions().count, 3);
    // Bar 4 lies between the two existing regions yet gets index 2, so the list keeps the order of
    // adding, not of time.
    EXPECT_EQ(regions().start[2], bar(4));
    EXPECT_EQ(selected(song()), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(song().song_position, 0u);
}

TEST_F(MouseTest, ShiftClickSelectsFromTheAnchor) {
    click(1, 3);
    // The plain click made track index 1 the anchor; the range includes both ends, and the current
    // track becomes the one clicked last.
    click(4, 3, Qt::ShiftModifier);
    EXPECT_EQ(selected(song()), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(song().current_track, 4);
}

TEST_F(MouseTest, ADragAcrossBarsAndTracksMarksTheBarsAndSelectsTheTracks) {
    struct Case {
        uint32_t from_bar, to_bar;
        int from_track, to_track;
    } cases[] = {{3, 5, 1, 3}, {5, 3, 3, 1}};
    // Both directions must end in the same region and selection, so in the second pass the current
    // track, 1 instead of 3, shows that the backward drag took effect. The position goes to the
    // earlier bar, not to the one pressed first.
    for (const Case& c : cases) {
        press(editor().cell_centre(c.from_track, c.from_bar));
        move(editor().cell_centre(c.to_track, (c.from_bar + c.to_bar) / 2));
        move(editor().cell_centre(c.to_track, c.to_bar));
        release(editor().cell_centre(c.to_track, c.to_bar));
        expect_one_region(3, 5);
        EXPECT_EQ(selected(song()), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(song().current_track, c.to_track);
        EXPECT_EQ(song().song_position, bar(3));
    }
}

TEST_F(MouseTest, ADragPastTheRightEdgeScrollsAndStretchesTheRegion) {
    const int bars = editor().layout().bars;
    press(editor().cell_centre(0, 2));
    const QPoint beyond(editor().geometry().bar_x(bars) + 3, editor().cell_centre(0, 2).y());
    move(beyond);
    // No further mouse event is sent here: the view has to scroll by itself while the button is
    // held outside. Waiting for first bar 3 makes sure that bar 2, where the drag began, is out of
    // view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().layout().first_bar >= 3; }, 5000));
    release(beyond);
    // Read after the release, because the view may scroll on until then. With 10 bars shown and
    // first bar 3, the region must end with bar 12.
    const uint32_t first = editor().layout().first_bar;
    expect_one_region(2, first + uint32_t(bars) - 1);
    EXPECT_EQ(song().song_position, 0u) << "the region's first bar scrolled out of view";
}

TEST_F(MouseTest, ADragBelowTheRowsScrollsDownAndSelectsTheTracksComingIntoView) {
    const int rows = editor().layout().rows;
    // With room for all the tracks there would be nothing to scroll, and the wait below would time
    // out.
    ASSERT_LT(rows, kTracks);
    press(editor().cell_centre(0, 2));
    const QPoint below(editor().cell_centre(0, 2).x(), editor().geometry().row_y(rows) + 2);
    move(below);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().layout().top >= 2; }, 5000));
    release(below);
    const int top = editor().layout().top;
    const std::vector<int> sel = selected(song());
    ASSERT_FALSE(sel.empty());
    EXPECT_EQ(sel.front(), 0);
    EXPECT_EQ(sel.back(), top + rows - 1);
    // The list is ascending without duplicates, so first entry 0, last entry top + rows - 1 and
    // this size together prove there is no gap.
    EXPECT_EQ(int(sel.size()), top + rows);
}

TEST_F(MouseTest, AClickOnANameSelectsOnlyAndAClickInTheHeaderDoesNothing) {
    // Three characters from the left is inside the name column; the cell of bar 1 serves just for
    // the height of the third track's row.
    const QPoint name(editor().geometry().char_width * 3, editor().cell_centre(2, 1).y());
    QTest::mouseClick(&editor(), Qt::LeftButton, Qt::NoModifier, name);
    run_ms(5);
    EXPECT_EQ(selected(song()), std::vector<int>{2});
    EXPECT_EQ(regions().count, 2);
    EXPECT_EQ(song().song_position, 0u);
    const QPoint header(editor().cell_centre(0, 3).x(), editor().geometry().band_y() + 2);
    QTest::mouseClick(&editor(), Qt::LeftButton, Qt::NoModifier, header);
    run_ms(5);
    EXPECT_EQ(selected(song()), std::vector<int>{2});
    EXPECT_EQ(regions().count, 2);
}

TEST_F(MouseTest, TheRightButtonOffersTheNewViews) {
    QMenu* menu = editor().popup_menu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(&editor(), Qt::RightButton, Qt::NoModifier, editor().cell_centre(0, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 3000));
    const std::vector<uint16_t> ids = {1110, 1117, 1111, 1112, 1113, 1114, 1115, 1116};
    // The count must match before the loop indexes the actions by the expected ids, whose order is
    // the order in the menu: 1117 comes second.
    ASSERT_EQ(menu->actions().size(), qsizetype(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(menu->actions()[qsizetype(i)]->objectName(), QString("popup_%1").arg(ids[i]));
    const size_t before = frame_->views().size();
    // Triggering the action directly avoids depending on where the menu was placed on the screen;
    // it is then hidden by hand.
    menu->findChild<QAction*>("popup_1111")->trigger();
    menu->hide();
    run_ms(5);
    EXPECT_EQ(frame_->views().size(), before + 1);
}

} // namespace
} // namespace virella::test
