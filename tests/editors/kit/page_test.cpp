// The page a time view shows and the two ways the editors map its ticks to pixels.
#include "kit/page.h"

#include <gtest/gtest.h>

namespace virella::kit {
namespace {

Song song_at(uint16_t resolution) {
    Song s;
    s.songinfo.resolution = resolution;
    s.metermap.reset(4, 4);
    return s;
}

TEST(EditorPage, StartsAtTheMeasureOfThePositionAndEndsOneTickBeforeTheNextPage) {
    Song s = song_at(480);
    const Page p = page_at(s, 4 * 1920 + 700, 3); // inside bar 5
    EXPECT_EQ(p.first_measure, 5u);
    EXPECT_EQ(p.start, 4u * 1920);
    EXPECT_EQ(p.end, 7u * 1920 - 1);
    EXPECT_TRUE(p.holds(p.end));
    EXPECT_FALSE(p.holds(p.end + 1));
    // A meter change inside the page: bars 6 and on are 3/4.
    s.metermap.entries[1] = MeterEntry{6, 3, 4};
    s.metermap.count = 2;
    const Page q = page_from_measure(s, 5, 3);
    EXPECT_EQ(q.end, 5u * 1920 + 2 * 1440 - 1);
    EXPECT_EQ(page_from_measure(s, 0, 1).first_measure, 1u); // never before bar 1
}

TEST(EditorPage, ZoomTakesTheValuesOneThreeAndNine) {
    struct Case {
        int from, in, out;
    };
    for (const Case c : {Case{3, 1, 9}, Case{1, 1, 3}, Case{9, 3, 9}})
        EXPECT_EQ(zoom_in(c.from), c.in) << c.from;
    for (const Case c : {Case{3, 1, 9}, Case{1, 1, 3}, Case{9, 3, 9}})
        EXPECT_EQ(zoom_out(c.from), c.out) << c.from;
}

TEST(EditorPage, TheScaledAxisRoundTripsWithinOnePixelsTicks) {
    const Song s = song_at(96);
    for (int measures : {1, 3, 9}) {
        const Page p = page_from_measure(s, 2, measures);
        const ScaledAxis a = ScaledAxis::make(p, 1000);
        EXPECT_EQ(a.x_of(p.start), 0);
        EXPECT_NEAR(a.x_of(p.end), 1000, 1);
        // A tick maps to a pixel and back to at most one pixel's worth of ticks earlier.
        const uint32_t per_pixel = (p.end - p.start) / 1000 + 1;
        int last_x = -1;
        for (uint32_t t = p.start; t <= p.end; t += 7) {
            const int x = a.x_of(t);
            EXPECT_GE(x, last_x);
            last_x = x;
            EXPECT_LE(a.tick_of(x), t);
            EXPECT_GE(a.tick_of(x) + per_pixel, t) << t;
        }
        EXPECT_EQ(a.width_of(p.end - p.start), a.x_of(p.end));
    }
}

TEST(EditorPage, TheFractionAxisDividesFirstAndStaysInsideTheGraph) {
    const Song s = song_at(480);
    const Page p = page_from_measure(s, 1, 9); // 17279 ticks: 2^22 / span truncates
    const FractionAxis a = FractionAxis::make(p, 700);
    EXPECT_EQ(a.per_tick, (1u << 22) / (p.end - p.start));
    EXPECT_EQ(a.x_of(p.start), 0);
    EXPECT_LE(a.x_of(p.end), 700);
    EXPECT_EQ(a.fraction_at(700), 1u << 22);
    for (int x = 0; x < 700; x += 13) EXPECT_LE(a.x_of(a.tick_at(x)), x);
}

} // namespace
} // namespace virella::kit
