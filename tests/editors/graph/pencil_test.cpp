// The point lists of a page and the pencil's columns and write-back.
#include "graph/pencil.h"
#include "graph_fixture.h"

#include <gtest/gtest.h>

namespace virella::graph {
namespace {

using test::cc;
using test::note;
using test::song_with;

const Target kControl{Kind::controller, 0, 0, 1};
const Target kVelocity{Kind::velocity, 0, 0, 0};

// Bars of 1920 ticks at 480 per quarter: the page of bars 2..4 is 1920..7679.
kit::Page page_of_bars_2_to_4(const Song& song) {
    return kit::page_from_measure(song, 2, 3);
}

std::vector<std::pair<uint32_t, int>> controls(const Song& song) {
    std::vector<std::pair<uint32_t, int>> out;
    for (const Event& e : song.patinfo[0].events)
        if (matches(kControl, e)) out.emplace_back(e.time, e.data2);
    return out;
}

TEST(GraphPoints, ValueCarriedInThenEventsThenClosingPoint) {
    const Song song = song_with(
        {cc(100, 40), cc(1000, 50), cc(2000, 60), cc(2000, 9, 7), cc(5000, 70), cc(9000, 80)},
        9600);
    const kit::Page page = page_of_bars_2_to_4(song);
    ASSERT_EQ(page.start, 1920u);
    ASSERT_EQ(page.end, 7679u);
    const std::vector<Point> p = build_points(song, kControl, page);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0], (Point{0, 50, -1}));
    EXPECT_EQ(p[1], (Point{80, 60, 2}));
    EXPECT_EQ(p[2], (Point{3080, 70, 4}));
    EXPECT_EQ(p[3], (Point{5759, 70, -1}));
}

TEST(GraphPoints, NothingEarlierStartsWithTheFirstEventAndEmptyPageIsEmpty) {
    const Song song = song_with({note(2400, 90), note(2400, 0), cc(3000, 5)});
    const kit::Page page = page_of_bars_2_to_4(song);
    const std::vector<Point> v = build_points(song, kVelocity, page);
    ASSERT_EQ(v.size(), 2u); // the note-off is no point
    EXPECT_EQ(v[0], (Point{480, 90, 0}));
    EXPECT_EQ(build_points(song, kControl, page).front().offset, 1080u);
    EXPECT_TRUE(build_points(song, Target{Kind::after_touch, 0, 0, 0}, page).empty());
}

TEST(GraphPencil, ColumnsFollowTheStaircaseAndAreZeroBeforeIt) {
    const Song song = song_with({cc(3840, 64), cc(5760, 100)});
    const kit::Page page = page_of_bars_2_to_4(song);
    const Columns c = build_columns(build_points(song, kControl, page), page, 300);
    ASSERT_EQ(c.values.size(), 400u);
    EXPECT_EQ(c.values[0], 0);
    // 19.19667 ticks a column: column 100 stands at 1919.67, 101 at 1938.9.
    EXPECT_EQ(c.values[100], 0);
    EXPECT_EQ(c.values[101], 64);
    EXPECT_EQ(c.values[200], 64);
    EXPECT_EQ(c.values[201], 100);
    EXPECT_EQ(c.values[299], 100);
    EXPECT_FALSE(c.drawn());
}

TEST(GraphPencil, WritesOnlyWhereItWasDrawn) {
    // A stroke over columns 150..160 of a page whose value is 0 until column 100 (64) and 200
    // (100): nothing is written at the page start, and 64 comes back after the stroke.
    Song song = song_with({cc(0, 30), cc(3840, 64), cc(4800, 70), cc(5760, 100)});
    const kit::Page page = page_of_bars_2_to_4(song);
    Columns c = build_columns(build_points(song, kControl, page), page, 300);
    c.stroke(150, 0, 160, 0, [](int) { return 20; });
    ASSERT_EQ(write_columns(song, kControl, c), Msg::none);
    // 19.19667 ticks a column: the stroke spans 4799..5009, which holds the 70 at 4800; the
    // 70 comes back at the next column's tick.
    const std::vector<std::pair<uint32_t, int>> expected{
        {0, 30}, {3840, 64}, {4799, 20}, {5010, 70}, {5760, 100}};
    EXPECT_EQ(controls(song), expected);
    EXPECT_EQ(song.patinfo[0].events.back().time, 7680u);
}

TEST(GraphPencil, StrokeInterpolatesAndSkipsRepeatedValues) {
    Song song = song_with({});
    const kit::Page page = page_of_bars_2_to_4(song);
    Columns c = build_columns({}, page, 300);
    c.stroke(10, 0, 14, 40, [](int y) { return y / 20; }); // values 0 0 1 1 2
    ASSERT_EQ(write_columns(song, kControl, c), Msg::none);
    const auto got = controls(song);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(c.tick_of(10), 0));
    EXPECT_EQ(got[1], std::make_pair(c.tick_of(12), 1));
    EXPECT_EQ(got[2], std::make_pair(c.tick_of(14), 2));
    EXPECT_EQ(song.patinfo[0].events.back().time, 7680u); // the end never moves back
}

TEST(GraphPencil, PitchBendBytesAndEndMarkerToNextBar) {
    Song song = song_with({}, 1920);
    const Target bend{Kind::pitch_bend, 0, 3, 0};
    const kit::Page page = page_of_bars_2_to_4(song);
    Columns c = build_columns({}, page, 300);
    c.set(299, -8192);
    c.set(298, 8191);
    ASSERT_EQ(write_columns(song, bend, c), Msg::none);
    const std::vector<Event>& e = song.patinfo[0].events;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].status, 0xE3);
    EXPECT_EQ(bend_value(e[0]), 8191);
    EXPECT_EQ(e[0].data1, 127);
    EXPECT_EQ(bend_value(e[1]), -8192);
    EXPECT_EQ(e[2].time, 7680u); // the last event lies in bar 4
}

TEST(GraphPencil, VelocitiesOfDrawnColumnsOnly) {
    // Two notes closer than one pixel share a column; a note outside the stroke keeps its
    // velocity, and a drawn 0 becomes 1.
    Song song = song_with({note(1930, 50, 66), note(1920 + 960, 50), note(1925 + 960, 50, 62),
                           note(6000, 50, 64), note(6005, 90, 65)});
    const kit::Page page = page_of_bars_2_to_4(song);
    Columns c = build_columns(build_points(song, kVelocity, page), page, 300);
    c.stroke(40, 0, 60, 0, [](int) { return 0; });
    ASSERT_EQ(write_columns(song, kVelocity, c), Msg::none);
    const std::vector<Event>& e = song.patinfo[0].events;
    EXPECT_EQ(e[0].data2, 50);
    EXPECT_EQ(e[1].data2, 1);
    EXPECT_EQ(e[2].data2, 1);
    EXPECT_EQ(e[3].data2, 50); // shares an undrawn column with a 90: keeps its own
    EXPECT_EQ(e[4].data2, 90);
}

} // namespace
} // namespace virella::graph
