// The time formats: bar:beat:tick positions and lengths against the meter map, SMPTE texts,
// milliseconds from frames, song ticks to frames through the conductor and back, the texts
// read back and the limits of the fields that edit them. Long times run for hours, where
// 32-bit products would wrap.
#include "timefmt/timefmt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace virella;

namespace {

MeterMap meters(std::initializer_list<MeterEntry> entries) {
    MeterMap map;
    // The count is cleared first so that the listed entries replace whatever a new map starts
    // with. Each entry is first bar, beats, unit, and the list must fit the map's array.
    map.count = 0;
    for (const MeterEntry& e : entries) map.entries[map.count++] = e;
    return map;
}

const MeterMap k44 = meters({{1, 4, 4}});
// Four 4/4 bars of 1920 ticks come first, so at 480 ticks per quarter bar 5 starts at tick 7680,
// and bars last 1440 ticks from there.
const MeterMap k44_then_34 = meters({{1, 4, 4}, {5, 3, 4}});

struct TempoPoint {
    uint32_t time;
    uint8_t kind;
    uint16_t value;
};

Conductor tempo_map(uint16_t first, std::initializer_list<TempoPoint> later = {}) {
    Conductor c;
    // The reset supplies the opening tempo and a 4/4 meter; the later points are added on top.
    // EXPECT reports a refused insert, as ASSERT cannot be used in a function returning a value.
    c.reset(first, 4, 4);
    for (const TempoPoint& p : later) EXPECT_TRUE(c.insert(p.time, p.kind, p.value));
    return c;
}

constexpr uint32_t kHour = 3600;                   // seconds
constexpr uint32_t kTicksPerSecondAt120 = 2 * 480; // two beats a second

TEST(PositionText, BarsBeatsAndTicksAgainstTheMeterMap) {
    struct Case {
        const MeterMap* map;
        uint32_t ticks;
        const char* text;
    };
    // Bars and beats count from one, ticks from zero. In the mixed map 9120 is 7680 + 1440, one
    // 3/4 bar after bar 5, hence bar 6.
    const Case cases[] = {
        {&k44, 0, "  1:01:000"},
        {&k44, 1920, "  2:01:000"},
        {&k44, 1920 + 480 + 7, "  2:02:007"},
        {&k44, 998 * 1920 + 3 * 480 + 479, "999:04:479"},
        {&k44, 999 * 1920, "888:88:888"}, // bar 1000 does not fit the three places
        {&k44_then_34, 7680, "  5:01:000"},
        {&k44_then_34, 8160, "  5:02:000"},
        {&k44_then_34, 9120, "  6:01:000"},
    };
    for (const Case& c : cases) EXPECT_EQ(position_text(*c.map, 480, c.ticks), c.text) << c.ticks;
}

TEST(LengthText, MeasuredWithTheMeterAtTheStartBar) {
    struct Case {
        const MeterMap* map;
        uint32_t start, length;
        const char* text;
    };
    // Bars and beats of a length count from zero, unlike those of a position. The start only
    // chooses the meter: 1920 ticks are one whole bar from tick 0, but 1440 + 480, a bar and a
    // beat, from tick 7680. Likewise 1919 is 3 x 480 + 479.
    const Case cases[] = {
        {&k44, 0, 2400, "  1:01:000"},
        {&k44, 0, 0, "  0:00:000"},
        {&k44, 5000, 1919, "  0:03:479"},
        {&k44, 0, 2000 * 1920, "999:00:000"}, // bars capped
        {&k44_then_34, 0, 1440 + 480, "  1:00:000"},
        {&k44_then_34, 7680, 1440 + 480, "  1:01:000"}, // a 3/4 bar from bar 5
        {&k44, kNoStart, 480, "*****:**:***"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(length_text(*c.map, 480, c.start, c.length), c.text)
            << c.start << "+" << c.length;
}

TEST(LengthText, ReadBackGivesTheTicksAtThatBar) {
    struct Case {
        const MeterMap* map;
        uint32_t bar;
        const char* text;
        std::optional<uint32_t> ticks;
    };
    // The reader takes the start as a bar number, not as ticks. At bar 5, 2:2:10 gives 2880 + 960
    // + 10 = 3850.
    const Case cases[] = {
        {&k44, 1, "  1:01:000", 2400},
        {&k44_then_34, 5, "2:2:10", 2 * 1440 + 2 * 480 + 10},
        {&k44_then_34, 5, "0:3:0", std::nullopt}, // a 3/4 bar has beats 0..2 in a length
        {&k44, 1, "0:0:480", std::nullopt},
        {&k44, 1, "1000:0:0", std::nullopt},
        {&k44, 1, "*****:**:***", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_length(*c.map, 480, c.bar, c.text), c.ticks) << c.text;
    // Splitting and rejoining must lose nothing. Tick 7680 and bar 5 name the same start, so both
    // calls use 3/4: 123456 splits into 85 bars, 2 beats and 96 ticks.
    for (uint32_t d : {0u, 1u, 479u, 1441u, 123456u}) {
        const BbtLength l = length_parts(k44_then_34, 480, 7680, d);
        EXPECT_EQ(length_ticks(k44_then_34, 480, 5, l), d);
    }
}

TEST(PositionText, ReadBackRefusesWhatTheMeterDoesNotHold) {
    struct Case {
        const char* text;
        std::optional<uint32_t> ticks;
    };
    // Beat 4 is accepted in bar 4 and refused in bar 5, so the limit comes from the meter at the
    // bar read. Blanks around the numbers are allowed, but a missing, extra or negative field is
    // not.
    const Case cases[] = {
        {"  2:01:000", 1920},
        {"5:2:0", 8160},
        {" 5 : 03 : 479 ", 8160 + 480 + 479},
        {"5:4:0", std::nullopt}, // bar 5 is in 3/4
        {"4:4:0", 3 * 1920 + 3 * 480},
        {"0:1:0", std::nullopt},
        {"1:0:0", std::nullopt},
        {"1:1:480", std::nullopt},
        {"1000:1:0", std::nullopt},
        {"1:1", std::nullopt},
        {"1:1:0:0", std::nullopt},
        {"a:1:0", std::nullopt},
        {"1:-1:0", std::nullopt},
        {"", std::nullopt},
        {"888:88:888", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_position(k44_then_34, 480, c.text), c.ticks) << c.text;
    // The values sit on both sides of the meter change: 7679 is the last tick of bar 4 and 7680
    // the first of bar 5. All stay below bar 1000, beyond which the text no longer tells the
    // position.
    for (uint32_t t : {0u, 1u, 7679u, 7680u, 9121u, 1'000'000u}) {
        EXPECT_EQ(parse_position(k44_then_34, 480, position_text(k44_then_34, 480, t)), t);
    }
}

TEST(SmpteText, FramesToHoursMinutesSecondsFrames) {
    struct Case {
        uint64_t frames;
        int fps;
        const char* text;
    };
    // At 25 fps, 25 x 61 + 3 frames are 61 seconds and 3 frames, shown as 00:01:01:03.
    const Case cases[] = {
        {0, 30, "00:00:00:00"},
        {29, 30, "00:00:00:29"},
        {30, 30, "00:00:01:00"},
        {30, 29, "00:00:01:00"}, // drop-frame counts as 30
        {24, 25, "00:00:00:24"},
        {25 * 61 + 3, 25, "00:01:01:03"},
        {24 * (2 * kHour + 59 * 60 + 59) + 23, 24, "02:59:59:23"},
        {30ull * 25 * kHour + 7, 30, "01:00:00:07"}, // hours wrap at 24
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smpte_text(c.frames, c.fps), c.text) << c.frames;
        // Checked with ASSERT because the next line dereferences the result.
        const auto back = parse_smpte(c.text, c.fps);
        ASSERT_TRUE(back) << c.text;
        // The text holds no days, so only the count within one day comes back: 25 hours and 7
        // frames at 30 return as 108007. The modulus uses the counting rate, which is 30 for
        // drop-frame's 29.
        EXPECT_EQ(frames_from_smpte(*back, c.fps),
                  c.frames % (uint64_t(counting_rate(c.fps)) * 24 * kHour));
    }
}

TEST(SmpteText, ReadBackKeepsEveryFieldInItsRange) {
    struct Case {
        const char* text;
        int fps;
        bool ok;
    };
    // The frame field must stay below the rate, so 24 passes at 25 fps and fails at 24. All four
    // fields are required.
    const Case cases[] = {
        {"23:59:59:29", 30, true},  {"23:59:59:24", 25, true},  {"00:00:00:25", 25, false},
        {"00:00:00:24", 24, false}, {"00:00:00:23", 24, true},  {"24:00:00:00", 30, false},
        {"00:60:00:00", 30, false}, {"00:00:60:00", 30, false}, {"0:0:0", 30, false},
        {"00:00:00:x", 30, false},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_smpte(c.text, c.fps).has_value(), c.ok) << c.text;
}

TEST(TimeLimits, FramesRunToOneBelowTheFrameRate) {
    struct Case {
        int fps;
        int16_t last_frame;
    };
    // A rate of 29 allows frame 29, because drop-frame counts 30 frames to the second.
    for (const Case& c : {Case{30, 29}, Case{29, 29}, Case{25, 24}, Case{24, 23}}) {
        const TimeLimits limits = time_limits(c.fps);
        EXPECT_EQ(limits.frames.maximum, c.last_frame) << c.fps;
        EXPECT_EQ(limits.frames.minimum, 0);
        EXPECT_EQ(limits.hours.maximum, 23);
        EXPECT_EQ(limits.minutes.maximum, 59);
        EXPECT_EQ(limits.seconds.maximum, 59);
    }
}

TEST(BbtLimits, BeatAndTickFieldsFollowTheMeter) {
    struct Case {
        uint16_t beats, unit;
        int16_t beat_max, tick_max;
    };
    // The beat limit is the meter's beat count; the tick limit is one less than a beat's length, 4
    // x 480 / unit. In 6/8 a beat has 240 ticks, so the last is 239.
    const Case cases[] = {{4, 4, 4, 479}, {3, 4, 3, 479},  {6, 8, 6, 239},
                          {2, 2, 2, 959}, {7, 16, 7, 119}, {1, 1, 1, 1919}};
    for (const Case& c : cases) {
        const BbtLimits limits = bbt_limits(c.beats, c.unit, 480);
        EXPECT_EQ(limits.beat.maximum, c.beat_max) << c.beats << "/" << c.unit;
        EXPECT_EQ(limits.tick.maximum, c.tick_max) << c.beats << "/" << c.unit;
        EXPECT_EQ(limits.bar.minimum, 1);
        EXPECT_EQ(limits.bar.maximum, 999);
    }
}

TEST(MsFromFrames, MultipliesBeforeDividingSoLongTimesKeepTheirSeconds) {
    struct Case {
        uint64_t frames;
        int fps;
        uint32_t ms;
    };
    // Fractions are cut, not rounded: one frame at 30 is 33.3 ms and gives 33, and the last frame
    // of the day is 86399966.67 ms and gives 86399966.
    const Case cases[] = {
        {1, 30, 33},
        {30, 30, 1000},
        {45, 30, 1500},
        {30ull * kHour, 30, kHour * 1000},            // F x (1000 / 30) would lose 36 s here
        {24ull * kHour + 12, 24, kHour * 1000 + 500}, // and 14.4 s at 24
        {25ull * 23 * kHour, 25, 23 * kHour * 1000},
        {frames_from_smpte({23, 59, 59, 29}, 30), 30, 86'399'966},
    };
    for (const Case& c : cases) EXPECT_EQ(ms_from_frames(c.frames, c.fps), c.ms) << c.frames;
}

TEST(TicksToFrames, WalksTheTempoSegments) {
    struct Case {
        const char* name;
        Conductor map;
        uint32_t ticks;
        int fps;
        uint32_t frames;
    };
    // Each stretch between tempo changes is timed at its own tempo and added up. In the halved
    // case, 1920 ticks at 120 take 2 s or 60 frames, and 1920 more at 60 take 4 s or 120 frames,
    // together 180.
    const Case cases[] = {
        {"two beats at 120", tempo_map(120), 960, 30, 30},
        {"drop-frame counts as 30", tempo_map(120), 960, 29, 30},
        {"25 fps", tempo_map(120), 960 * 3, 25, 75},
        {"halved tempo", tempo_map(120, {{1920, kTempo, 60}}), 3840, 30, 180},
        {"before the change", tempo_map(120, {{1920, kTempo, 60}}), 1920, 30, 60},
        // The change falls on the next MIDI clock (20 ticks at 480): 1940 ticks at 120 and
        // 960 at 60 give 57900 / 480 frames.
        {"change on a clock", tempo_map(120, {{1925, kTempo, 60}}), 2900, 30, 120},
        {"same tempo again is no boundary", tempo_map(120, {{960, kTempo, 120}}), 1920, 30, 60},
        {"generated steps count", tempo_map(120, {{960, kTempoStep, 60}, {1920, kTempo, 120}}),
         2880, 30, 30 + 60 + 30},
        {"two hours at 120", tempo_map(120), 2 * kHour * kTicksPerSecondAt120, 30, 2 * kHour * 30},
        {"ten hours at 300 and 24 fps", tempo_map(300), 10 * kHour * 5 * 480, 24, 10 * kHour * 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticks_to_frames(c.map, 480, c.ticks, c.fps), c.frames) << c.name;
}

TEST(TicksToFrames, FramesToTicksGivesTheFirstTickReachingTheFrame) {
    struct Map {
        Conductor conductor;
        bool fine; // every tick shorter than a frame: the walk back is exact
    };
    // In the last map 480 ticks at 300 BPM take 6 frames at 30 fps. The next tick, at 1 BPM,
    // reaches 9.75, so frames 7 to 9 all lead to tick 481 and read back as 9.
    const Map maps[] = {
        {tempo_map(120), true},
        {tempo_map(97, {{1925, kTempo, 60}, {5000, kTempoStep, 61}, {90000, kTempo, 233}}), true},
        {tempo_map(300, {{480, kTempo, 1}, {960, kTempo, 300}}), false}, // ticks of 3.75 frames
    };
    const uint64_t frame_counts[] = {0, 1, 6, 7, 29, 30, 31, 1799, 12345, 30ull * 3 * kHour + 17};
    for (size_t m = 0; m < std::size(maps); ++m) {
        for (int fps : {24, 25, 30}) {
            for (uint64_t f : frame_counts) {
                const Conductor& map = maps[m].conductor;
                const uint32_t t = frames_to_ticks(map, 480, f, fps);
                const uint32_t reached = ticks_to_frames(map, 480, t, fps);
                // Together with the check on t - 1 below, this proves that t is the earliest tick
                // to reach the frame, even where ticks skip frames.
                EXPECT_GE(reached, f) << m << " " << fps << " " << f;
                if (maps[m].fine) {
                    EXPECT_EQ(reached, f) << m << " " << fps << " " << f;
                }
                // Tick 0 has no tick before it, and the unsigned t - 1 would wrap round to the
                // largest value.
                if (t > 0) {
                    EXPECT_LT(ticks_to_frames(map, 480, t - 1, fps), f);
                }
            }
        }
    }
}

TEST(TicksFromSmpte, ThroughTheConductor) {
    const Conductor map = tempo_map(120, {{1920, kTempo, 60}});
    struct Case {
        Smpte time;
        uint32_t ticks;
    };
    // Two seconds at 120 use up the first 1920 ticks; from there a second is 480. For 3 h and 15
    // frames that leaves 3 h less 2 s at 480 each, plus 240 for the half second.
    const Case cases[] = {
        {{0, 0, 1, 0}, 960},
        {{0, 0, 2, 0}, 1920},
        {{0, 0, 3, 0}, 1920 + 480},
        {{3, 0, 0, 15}, 1920 + (3 * kHour - 2) * 480 + 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ticks_from_smpte(map, 480, c.time, 30), c.ticks) << smpte_text(c.time);
}

TEST(CountInText, BeatNumberLeftAligned) {
    // Beats count from one and change only on a full 480 ticks, so tick 479 is still beat 1 and
    // 480 x 11 is beat 12. Blanks fill the text to ten characters whatever the number's width.
    EXPECT_EQ(count_in_text(0, 480), "1         ");
    EXPECT_EQ(count_in_text(479, 480), "1         ");
    EXPECT_EQ(count_in_text(480 * 11, 480), "12        ");
}

} // namespace
