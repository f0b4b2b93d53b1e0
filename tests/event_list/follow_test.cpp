// The list follows the song position (2000) while the song plays, and the track sheet's changes
// (2001) and tracks (2007).
#include "list_fixture.h"

#include <QPaintEvent>
#include <QScrollBar>

namespace virella::test {
namespace {

std::vector<Event> programs(int count, uint32_t step) {
    std::vector<Event> out;
    for (int i = 0; i < count; ++i)
        out.push_back({0xC0, uint32_t(i) * step, uint8_t(i % 128), 0, 0});
    return out;
}

// The current line is the last shown line at or before the position, and the position lies
// before the line after it.
void expect_current_at(const EventListView& list, uint32_t pos, const char* when) {
    const auto& l = list.layout();
    ASSERT_FALSE(l.lines.empty()) << when;
    const evlist::ListLine& cur = l.lines[size_t(l.current)];
    EXPECT_LE(cur.time, pos) << when;
    if (size_t(l.current) + 1 < l.lines.size()) {
        EXPECT_GT(l.lines[size_t(l.current) + 1].time, pos) << when;
    }
}

TEST_F(ListTest, TheCurrentLineFollowsThePositionWhilePlaying) {
    open_with(programs(200, 120), 200 * 120);
    open_list(900, 260);
    const int rows = list().layout().rows;
    ASSERT_GT(rows, 4);
    const uint32_t last_shown = list().layout().lines.back().time;
    // Within the shown lines the list stays and only its current line moves.
    ASSERT_TRUE(play_until([&] { return song().song_position >= 300; }));
    if (song().song_position < last_shown) {
        EXPECT_EQ(list().layout().lines.front().index, 0u);
        expect_current_at(list(), song().song_position, "within the lines");
        EXPECT_GT(list().layout().current, 0);
    }
    // Past the last shown line the list shows itself again from the position.
    ASSERT_TRUE(run_until([&] { return song().song_position > last_shown + 2 * 120; }, 20000));
    const uint32_t pos = song().song_position;
    EXPECT_GT(list().layout().lines.front().index, 0u);
    EXPECT_LE(list().layout().lines.front().time, pos);
    expect_current_at(list(), pos, "after leaving the lines");
    frame_->command(152); // stop
    run_until([&] { return !frame_->engine().clock_running(); }, 3000);
}

TEST_F(ListTest, APositionMovedElsewhereMovesTheCurrentLine) {
    open_with(programs(40, 480), 40 * 480);
    open_list(900, 400);
    struct Case {
        uint16_t command;
        const char* what;
    } cases[] = {{805, "Next Measure"}, {805, "Next Measure"}, {804, "Previous Measure"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(frame_->command(c.command)) << c.what;
        run_ms(2);
        expect_current_at(list(), song().song_position, c.what);
        EXPECT_EQ(list().layout().lines[size_t(list().layout().current)].time, song().song_position)
            << c.what;
    }
    ASSERT_TRUE(frame_->command(803)); // End of Song: past the shown lines
    run_ms(2);
    EXPECT_TRUE(list().layout().lines.front().end || list().layout().lines.back().end);
    expect_current_at(list(), song().song_position, "End of Song");
}

// Keeps the regions the list was asked to paint.
class PaintLog : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

TEST_F(ListTest, FollowingThePositionRepaintsOnlyTheTwoLinesThatChanged) {
    open_with(programs(40, 480), 40 * 480);
    open_list(600, 300);
    list().parentWidget()->showMaximized(); // wholly on screen: nothing clips its paints
    run_until([&] { return list().visibleRegion().boundingRect().height() > 300; }, 500);
    run_ms(5);
    PaintLog log;
    list().installEventFilter(&log);
    ASSERT_TRUE(frame_->command(805)); // Next Measure: four lines on, inside the shown lines
    ASSERT_TRUE(run_until([&] { return !log.regions.empty(); }, 500));
    list().removeEventFilter(&log);
    ASSERT_EQ(list().layout().current, 4);
    const int h = list().layout().geometry.h;
    QRegion painted;
    for (const QRegion& r : log.regions) painted += r;
    // The scroll bar repaints its own place as its value follows.
    painted &= QRect(0, 0, list().vertical_bar()->x(), list().height());
    EXPECT_LE(painted.rectCount(), 2);
    for (const QRect& r : painted) EXPECT_LE(r.height(), h + 2) << "one line's height";
    EXPECT_TRUE(painted.contains(QPoint(20, list().layout().geometry.row_top(0) + h / 2)));
    EXPECT_TRUE(painted.contains(QPoint(20, list().layout().geometry.row_top(4) + h / 2)));
}

TEST_F(ListTest, AChangeToItsTrackRebuildsTheLinesAndOtherTracksLeaveThem) {
    open_with({{0xC0, 0, 1, 0, 0}});
    open_list();
    ASSERT_EQ(list().layout().lines.size(), 2u);
    SongChange c;
    c.touches = touch_events;
    c.tracks = {3};
    frame_->document().apply(c, [](Song& s) {
        s.patinfo[0].events.insert(s.patinfo[0].events.begin(), Event{0xC0, 0, 2, 0, 0});
        return true;
    });
    run_ms(2);
    EXPECT_EQ(list().layout().lines.size(), 2u) << "2001 for track 4 is not this list's";
    c.tracks = {0};
    frame_->document().apply(c, [](Song&) { return true; });
    run_ms(2);
    EXPECT_EQ(list().layout().lines.size(), 3u);
}

} // namespace
} // namespace virella::test
