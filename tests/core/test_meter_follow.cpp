// The conductor's beats-per-bar and beat-length entries follow the meter map: every change of
// the map (the first meter, an added, edited or deleted one) leaves each later meter's pair at
// its bar's first tick under the map as it now is.
#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace virella;

namespace {

std::vector<ConductorEvent> of_kind(const Conductor& c, uint8_t kind) {
    std::vector<ConductorEvent> out;
    for (const ConductorEvent& e : c.entries())
        if (e.kind == kind) out.push_back(e);
    return out;
}

// One pair per meter-map entry, each at its bar's start, with the entry's values.
void expect_conductor_follows_map(const Song& s, const char* what) {
    const auto beats = of_kind(s.conductor, kBeats);
    const auto lengths = of_kind(s.conductor, kBeatTicks);
    ASSERT_EQ(beats.size(), s.metermap.count) << what;
    ASSERT_EQ(lengths.size(), s.metermap.count) << what;
    for (size_t i = 0; i < s.metermap.count; ++i) {
        const MeterEntry& m = s.metermap.entries[i];
        const uint32_t tick = bar_start(s.metermap, 480, m.bar);
        EXPECT_EQ(beats[i].time, tick) << what << " bar " << m.bar;
        EXPECT_EQ(beats[i].value, m.beats) << what << " bar " << m.bar;
        EXPECT_EQ(lengths[i].time, tick) << what << " bar " << m.bar;
        EXPECT_EQ(lengths[i].value, 1920 / m.unit) << what << " bar " << m.bar;
    }
}

// 4/4 with 3/4 from bar 5 (tick 7680) and 6/8 from bar 9.
Song three_meters() {
    Song s;
    EXPECT_EQ(add_meter(s, 5, 3, 4), Msg::none);
    EXPECT_EQ(add_meter(s, 9, 6, 8), Msg::none);
    return s;
}

TEST(MeterFollow, EveryMapChangeMovesTheLaterPairsToTheirBarsNewStart) {
    struct Case {
        const char* what;
        std::function<Msg(Song&)> change;
        uint32_t bar5_tick; // where bar 5's pair must stand afterwards
    } cases[] = {
        {"first meter 3/4", [](Song& s) { return edit_meter(s, 0, 3, 4); }, 4 * 1440},
        {"first meter 2/2", [](Song& s) { return edit_meter(s, 0, 2, 2); }, 4 * 1920},
        {"first meter 7/8", [](Song& s) { return edit_meter(s, 0, 7, 8); }, 4 * 1680},
        {"add 6/8 at bar 3", [](Song& s) { return add_meter(s, 3, 6, 8); }, 2 * 1920 + 2 * 1440},
        {"add 2/4 at bar 2", [](Song& s) { return add_meter(s, 2, 2, 4); }, 1920 + 3 * 960},
        {"edit bar 5 to 5/4", [](Song& s) { return edit_meter(s, 1, 5, 4); }, 7680},
    };
    for (const Case& c : cases) {
        Song s = three_meters();
        ASSERT_EQ(c.change(s), Msg::none) << c.what;
        expect_conductor_follows_map(s, c.what);
        const auto beats = of_kind(s.conductor, kBeats);
        const auto at5 = std::find_if(beats.begin(), beats.end(), [&](const ConductorEvent& e) {
            return e.time == c.bar5_tick && e.value == meter_at_bar(s.metermap, 5).beats;
        });
        EXPECT_NE(at5, beats.end()) << c.what;
        EXPECT_TRUE(s.changed) << c.what;
    }
}

TEST(MeterFollow, DeletingAMeterMovesTheLaterOnesBack) {
    Song s;
    ASSERT_EQ(add_meter(s, 3, 6, 8), Msg::none);
    ASSERT_EQ(add_meter(s, 5, 3, 4), Msg::none); // at 2 x 1920 + 2 x 1440 = 6720
    ASSERT_EQ(of_kind(s.conductor, kBeats)[2].time, 6720u);
    ASSERT_EQ(delete_meter(s, 1), Msg::none);
    expect_conductor_follows_map(s, "delete bar 3");
    EXPECT_EQ(of_kind(s.conductor, kBeats)[1].time, 7680u);
}

TEST(MeterFollow, AFullConductorLeavesMapAndConductorAsTheyWere) {
    Song s = three_meters();
    for (uint32_t k = 1; s.conductor.count() < Conductor::kCapacity; ++k)
        s.conductor.insert(k, kTempo, 90);
    const std::vector<ConductorEvent> before(s.conductor.entries().begin(),
                                             s.conductor.entries().end());
    const MeterMap map = s.metermap;
    // A first meter of 3/4 moves both later pairs, which fits; a new bar 3 needs two more.
    EXPECT_EQ(add_meter(s, 3, 6, 8), Msg::conductor_full);
    ASSERT_EQ(s.conductor.count(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(s.conductor[i].time, before[i].time) << i;
        EXPECT_EQ(s.conductor[i].kind, before[i].kind) << i;
    }
    EXPECT_EQ(s.metermap.count, map.count);
    ASSERT_EQ(edit_meter(s, 0, 3, 4), Msg::none);
    expect_conductor_follows_map(s, "first meter with a full conductor");
}

} // namespace
