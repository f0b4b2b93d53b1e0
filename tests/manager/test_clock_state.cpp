// The clock's own arithmetic: the periods counted on the machine's time base, a new rate taken
// without a jump in ticks, and the tick conversions near the limits of 64-bit products.
#include "clock_state.h"

#include <gtest/gtest.h>

namespace midiplx {
namespace {

constexpr uint64_t ms = ns_per_ms;

// The 6 ms timer's periods after a sleep: a planned sleep passes in full, a stall beyond it counts
// for 200 ms at most.
struct ElapsedCase {
    const char* what;
    uint64_t served_before; // periods already served
    uint64_t planned_until; // machine time the timer was told to sleep until (0: none)
    uint64_t now;
    uint64_t taken;  // periods handed to the tick
    uint64_t served; // the period the clocks stand at afterwards
};

TEST(SongClockPeriods, ElapsedPeriodsCountPlannedSleepsAndSkipStalls) {
    const ElapsedCase cases[] = {
        {"two periods on time", 0, 0, 12 * ms, 2, 2},
        {"within a period", 3, 0, 23 * ms, 0, 3},
        {"a stall of a second without a plan", 0, 0, 1000 * ms, 33, 166},
        {"a planned sleep of a second", 0, 1000 * ms, 1000 * ms, 166, 166},
        {"a planned sleep overrun by a second", 0, 1000 * ms, 2000 * ms, 200, 333},
        {"asleep until woken", 10, UINT64_MAX, 6000 * ms, 990, 1000},
    };
    for (const ElapsedCase& c : cases) {
        SongClock clock;
        clock.set_period(6);
        clock.start_periods(0);
        clock.advance(c.served_before, true);
        if (c.planned_until) clock.plan(c.planned_until);
        const uint64_t taken = clock.take_elapsed(c.now, 200 * ms);
        clock.advance(taken, true);
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(clock.served(), c.served) << c.what;
        EXPECT_EQ(clock.free_ns(), (c.served_before + taken) * 6 * ms) << c.what;
        EXPECT_FALSE(clock.behind(c.now)) << c.what;
    }
}

TEST(SongClockPeriods, FastForwardMovesTheClockFasterThanThePeriods) {
    SongClock clock;
    clock.set_period(5);
    clock.set_multiplier(3);
    clock.advance(7, true);
    EXPECT_EQ(clock.served(), 7u);
    EXPECT_EQ(clock.free_ms(), 105u);
    clock.follow_clock();
    EXPECT_EQ(clock.song_ns(), 105 * ms);
    EXPECT_EQ(clock.song_ms(), 105u);
}

// A new rate at any moment leaves the ticks reached there as they were, and the next tick comes
// when the part of a tick already reached has run out at the new rate.
TEST(SongClockRate, ANewRateDoesNotMoveTheTicks) {
    struct Case {
        uint16_t bpm, tpb, new_bpm, new_tpb;
        uint64_t at;
    };
    const Case cases[] = {{120, 480, 60, 480, 1234567},
                          {120, 480, 65535, 480, 999999},
                          {1, 1, 65535, 65535, 59999999999},
                          {240, 96, 240, 1920, 7 * ms}};
    for (const Case& c : cases) {
        SongClock clock;
        clock.set_rate(c.bpm, c.tpb, 0, false);
        clock.settle(clock.segment(), c.at, clock.ticks_at(c.at));
        const uint32_t before = clock.ticks();
        clock.set_rate(c.new_bpm, c.new_tpb, c.at, true);
        EXPECT_EQ(clock.ticks(), before) << c.new_bpm;
        EXPECT_EQ(clock.bpm(), c.new_bpm);
        EXPECT_EQ(clock.ticks_per_beat(), c.new_tpb);
        const uint64_t next = clock.segment().ns_of(before + 1);
        EXPECT_GT(next, c.at);
        EXPECT_EQ(clock.ticks_at(next), before + 1);
        EXPECT_EQ(clock.ticks_at(next - 1), before);
    }
}

TEST(SongClockRate, ExternalTicksStopAtTheLimit) {
    SongClock clock;
    clock.settle(clock.segment(), 0, 0xFFFFFFF0u);
    clock.add_ticks(10);
    EXPECT_EQ(clock.ticks(), 0xFFFFFFFAu);
    clock.add_ticks(20);
    EXPECT_EQ(clock.ticks(), 0xFFFFFFFFu);
}

// Both conversions give the exact 128-bit result on either side of the largest 64-bit product.
TEST(TempoSegmentLimits, ConversionsAreExactAroundTheWideProducts) {
    const TempoSegment segments[] = {
        {0, 0, 65535, 65535}, {1000, 5 * ms, 120, 480}, {0, 0, 1, 1}, {4000000000u, 77, 300, 960}};
    for (const TempoSegment& s : segments) {
        const uint64_t edge = UINT64_MAX / s.rate(); // the largest span whose product fits
        for (uint64_t span :
             {uint64_t(1), uint64_t(59999999999), edge - 1, edge, edge + 1, UINT64_MAX - s.ns}) {
            const uint64_t t = s.ns + span;
            const Wide exact = Wide(s.tick) + Wide(span) * s.rate() / ns_per_minute;
            EXPECT_EQ(s.ticks_at(t), exact > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(exact))
                << s.rate() << " " << span;
        }
        for (uint64_t k : {uint64_t(1), uint64_t(480), uint64_t(307445734), uint64_t(307445735),
                           uint64_t(0xFFFFFFFFu) - s.tick}) {
            if (k > 0xFFFFFFFFu - s.tick) continue; // past the largest tick
            const Wide span = Wide(k) * ns_per_minute;
            const Wide exact = Wide(s.ns) + (span + s.rate() - 1) / s.rate();
            EXPECT_EQ(s.ns_of(uint32_t(s.tick + k)),
                      exact > UINT64_MAX ? UINT64_MAX : uint64_t(exact))
                << s.rate() << " " << k;
        }
    }
}

TEST(ClockCues, APlaceCuesTheNextBeatClockByteAndBeatsLeft) {
    struct Case {
        uint32_t ticks;
        uint16_t tpb, beats;
        uint32_t beat, clock_tick;
        uint16_t left;
    };
    const Case cases[] = {{0, 480, 4, 0, 0, 0},
                          {500, 480, 4, 480, 500, 3},
                          {1455, 480, 4, 1440, 1440, 1},
                          {1920, 480, 4, 1920, 1920, 0},
                          {4294967295u, 480, 5, 4294967040u, 4294967280u, 2}};
    for (const Case& c : cases) {
        ClockCues cue;
        cue.place(c.ticks, c.tpb, c.beats, 20);
        EXPECT_EQ(cue.next_beat, c.beat) << c.ticks;
        EXPECT_EQ(cue.click_off_time, std::min<uint64_t>(uint64_t(c.beat) + 20, 0xFFFFFFFFu))
            << c.ticks;
        EXPECT_EQ(cue.next_clock_tick, c.clock_tick) << c.ticks;
        EXPECT_EQ(cue.beat_counter, c.left) << c.ticks;
    }
}

} // namespace
} // namespace midiplx
