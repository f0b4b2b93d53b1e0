// The graph editors driven with the mouse and keys at pixel positions taken from their own
// geometry: the pencil, marking, the value drag, the tempo points, the keys and the dialogs.
#include "graph/tempo_tools.h"
#include "graph_fixture.h"
#include "model/conductor.h"
#include "value_dialog.h"
#include "view_fixture.h"

#include <QPointer>

namespace virella::test {
namespace {

using graph::GraphView;
using graph::Kind;

// The first graph y (canvas coordinates) at which the view reads `value`.
int y_for(const GraphView& v, int value) {
    const graph::GraphGeometry& g = v.geometry();
    // Scans from the top, as several pixels can read as one value. Where a graph has fewer pixels
    // than values, a value may have none, and the test then fails here with its number.
    for (int y = 0; y < g.height(); ++y)
        if (g.value_at(y) == value) return g.graph.top() + y;
    ADD_FAILURE() << "no y for " << value;
    return g.graph.top();
}

QPoint at(const GraphView& v, uint32_t tick, int value) {
    // The height is found by reading values back through the geometry, so a click there means
    // exactly this value and not a rounded neighbour.
    return QPoint(v.point_of(tick, value).x(), y_for(v, value));
}

std::vector<std::pair<uint32_t, int>> controls(const Song& song) {
    std::vector<std::pair<uint32_t, int>> out;
    // The mask drops the channel, so controller 1 is collected on all channels.
    for (const Event& e : song.patinfo[0].events)
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 1) out.emplace_back(e.time, e.data2);
    return out;
}

// The stroke leaves three events: its own 90 and the two that were there. No value returns between
// the stroke's end and 3000, because none was in force there before.
TEST_F(GraphViewTest, PencilWritesWhereItWasDrawnAndUndoes) {
    load({cc(3000, 64), cc(4800, 100)});
    GraphView& v = open(Kind::controller);
    GraphView& velocities = open(Kind::velocity);
    ASSERT_TRUE(v.edit_mode());
    ASSERT_EQ(v.page().start, 0u);
    const QPoint a = at(v, 1000, 90), b = at(v, 2000, 90);
    drag(v, {a, QPoint((a.x() + b.x()) / 2, a.y()), b});
    const auto after = controls(song());
    ASSERT_EQ(after.size(), 3u);
    // Nothing before the stroke: no value 0 written from the page start.
    const uint32_t first = v.geometry().tick_at(a.x() - v.geometry().graph.left());
    // Ticks covered by one pixel, the finest the mouse can aim, used as the tolerance.
    const double per_pixel = double(v.page().end) / v.geometry().width();
    EXPECT_NEAR(double(after[0].first), first, per_pixel);
    EXPECT_EQ(after[0].second, 90);
    EXPECT_EQ(after[1], std::make_pair(3000u, 64));
    EXPECT_EQ(after[2], std::make_pair(4800u, 100));
    EXPECT_EQ(host_.doc.history().undo_label(), "Edit");
    // The other view of the track heard of it.
    bool told = false;
    for (const ViewWindow::Received& r : velocities.received()) told |= r.command == 2001;
    EXPECT_TRUE(told);
    // One undo takes back the whole stroke, not a single column of it.
    ASSERT_TRUE(host_.doc.undo());
    EXPECT_EQ(controls(song()), (std::vector<std::pair<uint32_t, int>>{{3000, 64}, {4800, 100}}));
}

// The pointer jumps from the first point to the last in one move, so the values between come from
// interpolation across the columns.
TEST_F(GraphViewTest, PencilStrokeRisesWithThePointer) {
    load({});
    GraphView& v = open(Kind::controller);
    drag(v, {at(v, 960, 10), at(v, 1920, 110)});
    const auto c = controls(song());
    ASSERT_GT(c.size(), 20u);
    EXPECT_EQ(c.front().second, 10);
    EXPECT_EQ(c.back().second, 110);
    // Strictly rising, because a column that repeats the value before it writes no event.
    for (size_t i = 1; i < c.size(); ++i) EXPECT_GT(c[i].second, c[i - 1].second);
    EXPECT_EQ(song().patinfo[0].events.back().time, 7680u);
}

TEST_F(GraphViewTest, MarkingARegionKeepsOthersOnlyWithCtrl) {
    load({cc(0, 5)});
    GraphView& v = open(Kind::controller);
    v.choose_tool(graph::tool_button(Kind::controller, graph::Tool::mark));
    ASSERT_FALSE(v.edit_mode());
    // Rounded up by one, so the tolerance is never less than a pixel's true width in ticks.
    const uint32_t per_pixel = v.page().end / uint32_t(v.geometry().width()) + 1;
    // Dragged from right to left; the region must still come out with its start before its end.
    drag(v, {at(v, 2880, 50), at(v, 2000, 50), at(v, 960, 50)});
    // A reference, so the checks further down see the list as later drags change it.
    const editing::RegionList& r = host_.state.regions;
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(double(r.start[0]), 960, per_pixel);
    EXPECT_NEAR(double(r.end[0]), 2880, per_pixel);
    EXPECT_TRUE(events().size() == 2 && events()[0].data2 == 5); // marking edits nothing
    drag(v, {at(v, 4000, 50), at(v, 4500, 50)}, Qt::ControlModifier);
    EXPECT_EQ(r.count, 2);
    // Released past the right edge: the end is the page's last tick.
    const QPoint outside(v.geometry().graph.right() + 30, y_for(v, 50));
    // Without Ctrl the new region replaces both earlier ones.
    drag(v, {at(v, 5000, 50), outside});
    ASSERT_EQ(r.count, 1);
    EXPECT_GE(r.end[0], v.page().end - per_pixel);
    EXPECT_LE(r.end[0], v.page().end);
    EXPECT_GT(count_notices(2001, Audience::time_views), 0);
}

TEST_F(GraphViewTest, ScaleDragSetsTheFactorFromTheTwoHeights) {
    load({note(480, 100), note(960, 40), note(960, 0)});
    GraphView& v = open(Kind::velocity);
    v.choose_tool(graph::tool_button(Kind::velocity, graph::Tool::scale));
    // Becomes null by itself when the dialog is destroyed, which is how the test later sees that
    // it has closed.
    QPointer<graph::ValueDialog> d = v.value_dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), "SCALE");
    // From 100 down to 50 is 50 %, not (50 / 100) x 100 = 0 %.
    drag(v, {at(v, 2000, 100), at(v, 2000, 70), at(v, 2000, 50)});
    EXPECT_EQ(events()[0].data2, 50);
    EXPECT_EQ(events()[1].data2, 20);
    EXPECT_EQ(events()[2].data2, 0);
    EXPECT_EQ(host_.doc.history().undo_label(), "Scale");
    // The dialog is deleted later rather than at once. No event loop runs in the test, so the
    // pending deletion is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    ASSERT_TRUE(host_.doc.undo());
    EXPECT_EQ(events()[0].data2, 100);
}

// No factor leads from 0 to 60, so the drag ends in a beep with no edit, no undo step and the
// dialog left open.
TEST_F(GraphViewTest, ScaleDragFromZeroDoesNothing) {
    load({note(480, 100)});
    GraphView& v = open(Kind::velocity);
    ASSERT_TRUE(v.open_value_dialog("SCALE"));
    drag(v, {at(v, 2000, 0), at(v, 2000, 60)});
    EXPECT_EQ(events()[0].data2, 100);
    EXPECT_EQ(host_.beeps, 1);
    EXPECT_TRUE(v.value_dialog()); // still open for another try
    EXPECT_FALSE(host_.doc.history().can_undo());
}

TEST_F(GraphViewTest, TypedScaleOutsideTheBoundsIsRefused) {
    load({cc(480, 100)});
    GraphView& v = open(Kind::controller);
    ASSERT_TRUE(v.open_value_dialog("SCALE"));
    graph::ValueDialog* d = v.value_dialog();
    auto* percent = d->findChild<QSpinBox*>("percent");
    ASSERT_TRUE(percent);
    for (int typed : {1001, -1001}) {
        // The box itself accepts 1001, so the refusal comes from OK and not from the box's own
        // range.
        percent->setValue(typed);
        EXPECT_FALSE(d->press_ok());
        ASSERT_FALSE(host_.reports.empty());
        EXPECT_EQ(host_.reports.back(), Msg::out_of_range);
        EXPECT_EQ(events()[0].data2, 100);
    }
    // The buttons stop at the bound.
    percent->setValue(995);
    percent->stepBy(20);
    EXPECT_EQ(percent->value(), 1000);
    percent->setValue(50);
    EXPECT_TRUE(d->press_ok());
    EXPECT_EQ(events()[0].data2, 50);
}

// The limit holds across windows: a dialog open in one view blocks those of another.
TEST_F(GraphViewTest, OnlyOneValueDialogAtATime) {
    load({});
    GraphView& a = open(Kind::controller);
    GraphView& b = open(Kind::after_touch);
    ASSERT_TRUE(a.open_value_dialog("SHIFT"));
    EXPECT_FALSE(b.open_value_dialog("LIMIT"));
    EXPECT_EQ(host_.beeps, 1);
}

Song& engine(FakeHost& h) {
    return h.doc.engine_song();
}

// Writes straight into the song, so it leaves no undo step and tells no view. The tests call it
// before they open a view.
void tempo_map(FakeHost& h, std::vector<std::pair<uint32_t, uint16_t>> points) {
    Song& s = engine(h);
    s.conductor.reset(120, 4, 4);
    for (auto [t, v] : points) s.conductor.insert(t, kTempo, v);
    regenerate_tempo_ramps(s.conductor, s.songinfo.resolution);
}

std::vector<std::pair<uint32_t, int>> tempo_points(const Song& s) {
    std::vector<std::pair<uint32_t, int>> out;
    for (const ConductorEvent& c : s.conductor.entries())
        if (c.kind == kTempo) out.emplace_back(c.time, c.value);
    return out;
}

TEST_F(GraphViewTest, TempoPointDragMovesItsTickAndTempo) {
    load({});
    tempo_map(host_, {{1920, 120}, {3840, 60}});
    GraphView& v = open(Kind::tempo);
    // The start value, the entries at 0, 1920 and 3840, and the closing point.
    ASSERT_EQ(v.points().size(), 5u);
    const QPoint handle = v.point_of(1920, 120);
    const QPoint target = at(v, 2400, 200);
    drag(v, {handle, QPoint(handle.x() + 5, handle.y() - 5), target});
    // Converted with the view's own geometry, so the tick can be compared exactly and not within a
    // pixel.
    const uint32_t tick = v.geometry().tick_at(target.x() - v.geometry().graph.left());
    EXPECT_EQ(tempo_points(song()),
              (std::vector<std::pair<uint32_t, int>>{{0, 120}, {tick, 200}, {3840, 60}}));
    EXPECT_GT(count_notices(2001, Audience::tempo_map), 0);
    EXPECT_EQ(host_.doc.history().undo_label(), "Edit");
    ASSERT_TRUE(host_.doc.undo());
    EXPECT_EQ(tempo_points(song()),
              (std::vector<std::pair<uint32_t, int>>{{0, 120}, {1920, 120}, {3840, 60}}));
}

TEST_F(GraphViewTest, TempoClickInsertsAndShiftClickRemoves) {
    load({});
    tempo_map(host_, {});
    GraphView& v = open(Kind::tempo);
    const QPoint p = at(v, 2880, 90);
    QTest::mouseClick(v.canvas(), Qt::LeftButton, Qt::NoModifier, p);
    const auto points = tempo_points(song());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].second, 90);
    EXPECT_NEAR(double(points[1].first), 2880, 10);
    // Aimed at the tick that was really stored, which may differ a little from the 2880 clicked
    // for.
    QTest::mouseClick(v.canvas(), Qt::LeftButton, Qt::ShiftModifier,
                      v.point_of(points[1].first, 90));
    EXPECT_EQ(tempo_points(song()), (std::vector<std::pair<uint32_t, int>>{{0, 120}}));
}

TEST_F(GraphViewTest, FitRefusesAnImpossibleTargetWithMessage16) {
    load({});
    tempo_map(host_, {});
    host_.state.regions.add(0, 3840);
    GraphView& v = open(Kind::tempo);
    ASSERT_TRUE(v.open_value_dialog("FIT"));
    graph::ValueDialog* d = v.value_dialog();
    auto* seconds = d->findChild<QSpinBox*>("seconds");
    ASSERT_TRUE(seconds);
    // At 120 the region lasts 4 s. Its 8 quarters in 1 s would need a tempo of 480, above the
    // limit. After a refusal the same dialog takes the next try, and 2 s gives 4 x 120 / 2 + 1 =
    // 241.
    for (int s : {0, 1}) {
        seconds->setValue(s);
        EXPECT_FALSE(d->press_ok());
        EXPECT_EQ(host_.reports.back(), Msg::cant_fit_tempo);
        EXPECT_EQ(tempo_points(song()), (std::vector<std::pair<uint32_t, int>>{{0, 120}}));
    }
    seconds->setValue(2);
    EXPECT_TRUE(d->press_ok());
    EXPECT_EQ(tempo_points(song()).front().second, 241);
    EXPECT_EQ(host_.doc.history().undo_label(), "Fit");
}

TEST_F(GraphViewTest, TempoPaletteGreysItsRegionToolsUntilARegionExists) {
    load({});
    GraphView& v = open(Kind::tempo);
    v.open_palette(QPoint(100, 100));
    kit::ToolPalette* p = v.palette();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count(), 6);
    for (int i : {2, 3, 4, 5}) EXPECT_TRUE(p->button(i)->grey()) << i;
    EXPECT_FALSE(p->button(1)->grey());
    host_.state.regions.add(0, 960);
    // The region was put into the state directly, so the change has to be announced before the
    // open palette is checked.
    host_.regions_changed();
    for (int i : {2, 3, 4, 5}) EXPECT_FALSE(p->button(i)->grey()) << i;
    v.open_palette(QPoint(100, 100)); // a second right click closes it
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(v.palette());
}

TEST_F(GraphViewTest, InvertFromThePaletteIsUndoable) {
    load({bend(0, 0), bend(480, 8192), bend(960, 16000)});
    GraphView& v = open(Kind::pitch_bend);
    v.open_palette(QPoint(100, 100));
    ASSERT_TRUE(v.palette());
    QTest::mouseClick(v.palette()->button(4), Qt::LeftButton);
    EXPECT_EQ(graph::bend_value(events()[0]), 8191);
    EXPECT_EQ(graph::bend_value(events()[1]), 0);
    // Raw 16000 mirrors to 384, shown as -7808. The bend at 0 stops at the top, 8191, and the
    // centre stays where it is.
    EXPECT_EQ(graph::bend_value(events()[2]), 16384 - 16000 - 8192);
    EXPECT_EQ(host_.doc.history().undo_label(), "Invert");
}

// Two controllers share tick 960, and the window must pick the one of its own number. The first
// Return finds no queued answer and so changes nothing; the second sets 70 to 11.
TEST_F(GraphViewTest, DeleteAndEnterActOnTheCurrentEvent) {
    load({cc(0, 5), cc(960, 70), cc(960, 9, 7), note(1440, 80)});
    GraphView& v = open(Kind::controller);
    host_.position_moved(960, nullptr);
    QTest::keyClick(&v, Qt::Key_Return);
    ASSERT_EQ(host_.dialogs.opened_with.size(), 1u);
    EXPECT_EQ(host_.dialogs.opened_with[0].data2, 70);
    host_.dialogs.answers.push_back([](EventFields f) {
        f.data2 = 11;
        return f;
    });
    QTest::keyClick(&v, Qt::Key_Return);
    EXPECT_EQ(controls(song()), (std::vector<std::pair<uint32_t, int>>{{0, 5}, {960, 11}}));
    // The position is set again, so that Delete starts from tick 960 whatever the edit did to it.
    host_.position_moved(960, nullptr);
    QTest::keyClick(&v, Qt::Key_Delete);
    EXPECT_EQ(controls(song()), (std::vector<std::pair<uint32_t, int>>{{0, 5}}));
    EXPECT_EQ(events().size(), 4u); // controller 7 and the note stay
    EXPECT_EQ(host_.doc.history().undo_label(), "Delete");
    // Not of the window's kind: a beep.
    host_.position_moved(1440, nullptr);
    QTest::keyClick(&v, Qt::Key_Delete);
    EXPECT_EQ(host_.beeps, 1);
    // The beep left no undo step, so this undo takes back the deletion and the edited value 11
    // returns.
    ASSERT_TRUE(host_.doc.undo());
    EXPECT_EQ(controls(song()), (std::vector<std::pair<uint32_t, int>>{{0, 5}, {960, 11}}));
}

// The arrows pass over the controller at 700, which is not of the window's kind, and play each
// note they land on.
TEST_F(GraphViewTest, LeftAndRightStepThroughTheKindAndAuditionNotes) {
    load({note(480, 80, 60), cc(700, 1), note(960, 90, 64)});
    GraphView& v = open(Kind::velocity);
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_EQ(song().song_position, 480u);
    QTest::keyClick(&v, Qt::Key_Right);
    EXPECT_EQ(song().song_position, 960u);
    ASSERT_EQ(host_.previews.size(), 2u);
    EXPECT_EQ(host_.previews[1].data1, 64);
    QTest::keyClick(&v, Qt::Key_Left);
    EXPECT_EQ(song().song_position, 480u);
}

// Track index 0 is shown as 1, while the channel is shown as stored. The velocity title leaves the
// channel out.
TEST_F(GraphViewTest, TitlesNameTrackAndChannel) {
    load({});
    host_.doc.apply(SongChange{touch_names, {0}, 0, UINT32_MAX, "", false}, [](Song& s) {
        std::snprintf(s.trkinfo[0].name, sizeof s.trkinfo[0].name, "Bass");
        s.trkinfo[0].channel = 3;
        return true;
    });
    EXPECT_EQ(open(Kind::velocity).windowTitle(), "Velocity : Trk 1  : Bass");
    EXPECT_EQ(open(Kind::controller).windowTitle(), "Controllers : Trk 1  Ch 3  : Bass");
    EXPECT_EQ(open(Kind::pitch_bend).windowTitle(), "Pitch Bend : Trk 1  Ch 3  : Bass");
}

} // namespace
} // namespace virella::test
