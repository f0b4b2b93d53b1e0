// The tempo editor's edits of the conductor: points, the tools with their pinned ends, fit.
#include "graph/points.h"
#include "graph/tempo_tools.h"
#include "model/conductor.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace virella::graph {
namespace {

// 480 ticks a quarter, 4/4, tempo 120 at 0 and the given further tempo points.
Song tempo_song(std::vector<std::pair<uint32_t, uint16_t>> points = {}) {
    Song song;
    song.conductor.reset(120, 4, 4);
    // The points go in after the reset, and the ramps are built last because their steps are
    // derived from the finished set of points.
    for (auto [t, v] : points) song.conductor.insert(t, kTempo, v);
    regenerate_tempo_ramps(song.conductor, song.songinfo.resolution);
    return song;
}

std::vector<std::pair<uint32_t, int>> tempo_points(const Song& song) {
    std::vector<std::pair<uint32_t, int>> out;
    // Ramp steps are entries of another kind and are left out here, so expected lists name only
    // the tempo points themselves.
    for (const ConductorEvent& c : song.conductor.entries())
        if (c.kind == kTempo) out.emplace_back(c.time, c.value);
    return out;
}

// Looks at every kind except the end marker, ramp steps included, and so finds a stray entry that
// tempo_points would not show.
bool has_entry_at(const Song& song, uint32_t time) {
    for (const ConductorEvent& c : song.conductor.entries())
        if (c.kind != kEnd && c.time == time) return true;
    return false;
}

// The point exactly at the page start appears twice, once as the value in force at the start and
// once as an entry with its own index. The 120 one tick earlier must not leak in as the start
// value. The closing point is 7679 - 1920 = 5759 ticks in, on the way to the point at 9000.
TEST(TempoPoints, StartPointsOfThePageAndTheClosingPoint) {
    const Song song = tempo_song({{1919, 120}, {1920, 60}, {9000, 90}});
    const kit::Page page = kit::page_from_measure(song, 2, 3); // 1920..7679
    const std::vector<Point> p = build_tempo_points(song, page);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].value, 60);
    EXPECT_EQ(p[1].offset, 0u);
    EXPECT_GE(p[1].index, 0);
    EXPECT_EQ(p[2].offset, 5759u);
    EXPECT_GT(p[2].value, 60); // on the ramp towards 90
    EXPECT_LT(p[2].value, 90);
}

TEST(TempoEdit, InsertInsideTheLimitsOnly) {
    Song song = tempo_song();
    EXPECT_FALSE(insert_tempo_point(song, 960, 301));
    EXPECT_FALSE(insert_tempo_point(song, 960, 0));
    EXPECT_TRUE(insert_tempo_point(song, 960, 300));
    EXPECT_EQ(tempo_points(song), (std::vector<std::pair<uint32_t, int>>{{0, 120}, {960, 300}}));
    // A map with one tempo point has 4 entries, so a second point alone would make 5.
    EXPECT_GT(song.conductor.count(), 5u); // the ramp's steps
}

TEST(TempoEdit, MoveClampsAndRemoveTakesThePoint) {
    Song song = tempo_song({{960, 100}});
    // The points are the start value, the entry at 0, the entry at 960 and the closing point, so
    // p[2] is the one to move. Its index refers to the conductor's entries.
    const std::vector<Point> p = build_tempo_points(song, kit::page_from_measure(song, 1, 3));
    ASSERT_EQ(p.size(), 4u);
    ASSERT_TRUE(move_tempo_point(song, size_t(p[2].index), 1440, 999));
    EXPECT_EQ(tempo_points(song), (std::vector<std::pair<uint32_t, int>>{{0, 120}, {1440, 300}}));
    // The list is built anew because the move also rebuilt the ramp steps, which can leave the old
    // indices pointing at other entries.
    const std::vector<Point> q = build_tempo_points(song, kit::page_from_measure(song, 1, 3));
    ASSERT_TRUE(remove_tempo_point(song, size_t(q[2].index)));
    EXPECT_EQ(tempo_points(song), (std::vector<std::pair<uint32_t, int>>{{0, 120}}));
    EXPECT_EQ(song.conductor.count(), 4u); // no steps are left
}

// Points one tick outside the region, at 959 and 1920, keep the old 120, and points at both region
// ends carry 150. Without the outer pair the tempo would ramp towards the shifted values before
// and after the region.
TEST(TempoTools, ShiftPinsTheTempoAroundTheRegion) {
    Song song = tempo_song({{3839, 120}, {3840, 80}});
    ASSERT_TRUE(tempo_shift(song, 960, 1919, 30));
    const std::vector<std::pair<uint32_t, int>> expected{
        {0, 120}, {959, 120}, {960, 150}, {1919, 150}, {1920, 120}, {3839, 120}, {3840, 80}};
    EXPECT_EQ(tempo_points(song), expected);
}

// With unsigned ticks, 0 - 1 and UINT32_MAX + 1 both wrap round, so no outer pin may be set at
// either end. Only the existing points change: 120 and 100 become 130 and 110, then the lower
// limit of 115 lifts the 110.
TEST(TempoTools, RegionFromZeroToTheLastTickNeverWraps) {
    Song song = tempo_song({{1920, 100}});
    ASSERT_TRUE(tempo_shift(song, 0, UINT32_MAX, 10));
    EXPECT_EQ(tempo_points(song), (std::vector<std::pair<uint32_t, int>>{{0, 130}, {1920, 110}}));
    EXPECT_FALSE(has_entry_at(song, UINT32_MAX));
    ASSERT_TRUE(tempo_limit(song, 0, UINT32_MAX, 115, 200));
    EXPECT_EQ(tempo_points(song), (std::vector<std::pair<uint32_t, int>>{{0, 130}, {1920, 115}}));
    EXPECT_FALSE(has_entry_at(song, UINT32_MAX));
}

TEST(TempoTools, DeleteKeepsTheTempoBeforeTheRegion) {
    Song song =
        tempo_song({{959, 120}, {960, 90}, {1919, 90}, {1920, 140}, {3839, 140}, {3840, 70}});
    // The points at 959, 960, 1919 and 1920 go. The 120 in force at 900 is pinned at 899 and 900,
    // and the 140 in force behind the region is pinned at 2001.
    ASSERT_TRUE(tempo_delete(song, 900, 2000));
    const std::vector<std::pair<uint32_t, int>> expected{{0, 120},    {899, 120},  {900, 120},
                                                         {2001, 140}, {3839, 140}, {3840, 70}};
    EXPECT_EQ(tempo_points(song), expected);
    Song all = tempo_song({{960, 90}});
    // Deleting everything still leaves a point at 0 with the starting tempo, so the map is never
    // without one.
    ASSERT_TRUE(tempo_delete(all, 0, UINT32_MAX));
    EXPECT_EQ(tempo_points(all), (std::vector<std::pair<uint32_t, int>>{{0, 120}}));
}

TEST(TempoFit, ElapsedSecondsOnTheMap) {
    // Spans sum ticks x 60 / tempo, each truncated, before the division by the resolution.
    const Song song = tempo_song({{3838, 120}, {3840, 60}});
    // 3838 x 60 / 120 is 1919, and the two remaining ticks add 1. The sum 1920 divided by 480 is
    // 4.
    EXPECT_EQ(elapsed_seconds(song, 3840), 4u);  // two bars at 120
    EXPECT_EQ(elapsed_seconds(song, 7680), 12u); // two more at 60
    const Song odd = tempo_song({{3839, 120}, {3840, 60}});
    EXPECT_EQ(elapsed_seconds(odd, 3840), 3u); // 1919 + 0, not 1920: just under 4 s
}

TEST(TempoFit, ScalesTheRegionToTheTarget) {
    Song song = tempo_song();
    ASSERT_EQ(tempo_fit(song, 0, 3840, 2), Msg::none); // 4 s into 2 s: 4 x 120 / 2 + 1
    EXPECT_EQ(tempo_points(song).front(), std::make_pair(uint32_t(0), 241));
    // The region includes tick 3840, so the old tempo is pinned one tick behind it.
    EXPECT_EQ(tempo_points(song).back(), std::make_pair(uint32_t(3841), 120));
}

// At 480 ticks a quarter the region holds 8 quarters. Playing them in 1 s would take a tempo of
// 480, above the limit of 300, and spreading them over 3000 s would take 0.16, below 1.
TEST(TempoFit, RefusesImpossibleTargetsWithMessage16) {
    struct Case {
        uint32_t seconds;
        uint16_t resolution;
    } cases[] = {{0, 480}, {1, 480}, {3000, 480}, {7, 192}};
    for (const Case& c : cases) {
        Song song = tempo_song({{1920, 100}});
        song.songinfo.resolution = c.resolution;
        const auto before = tempo_points(song);
        // The entry count is compared as well as the points, since a refusal must leave the ramp
        // steps untouched too.
        const uint16_t count = song.conductor.count();
        EXPECT_EQ(tempo_fit(song, 0, 3840, c.seconds), Msg::cant_fit_tempo) << c.seconds;
        EXPECT_EQ(tempo_points(song), before);
        EXPECT_EQ(song.conductor.count(), count);
    }
}

} // namespace
} // namespace virella::graph
