// The operations that change times: Quantize, Swing, Humanize, Slide, Length and Retrograde, on
// one-note fixtures at 4/4 and 480 ticks per quarter.
#include "op_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace virella::editing::test {
namespace {

// The note ends with a 0x90 of velocity 0, not a 0x8n, and the track end sits at 1920, one 4/4 bar
// at 480 ticks a quarter. Expected strings elsewhere rely on both.
std::vector<Event> note(uint32_t on, uint32_t off, uint8_t key = 60, uint8_t velocity = 90) {
    return {ev(0x90, on, key, velocity), ev(0x90, off, key, 0), ev(DATA_END, 1920)};
}

TEST(QuantizeGrid, EveryChoiceAt480) {
    // Indexed by the enum's integer value, so the entries must stay in the enum's order. From 60
    // up to 960 each straight grid is followed by two thirds of itself, such as 120 then 80; the
    // last entry is the 77 passed in as the Other value.
    const uint32_t expected[] = {60, 40, 120, 80, 240, 160, 480, 320, 960, 640, 1920, 77};
    // The loop includes other, so a choice added before it needs its own entry in expected, or the
    // index runs past the array.
    for (int g = 0; g <= int(QuantizeGrid::other); ++g)
        EXPECT_EQ(quantize_grid(QuantizeGrid(g), 77, 480), expected[g]) << "choice " << g;
}

TEST(Quantize, MovesNotesTowardsTheGridByTheStrength) {
    using M = QuantizeMethod;
    // One track, the parameters and the text the track must have afterwards, written as
    // status@time:data1/data2.
    struct Case {
        const char* what;
        QuantizeParams p;
        std::vector<Event> in;
        std::string out;
    };
    const QuantizeGrid n16 = QuantizeGrid::n16;
    // With a grid of 120, a start at 61 is 59 short of the line: full strength adds 59, and
    // strength 50 keeps 59 * 50 / 100 = 29, giving 91. The Other value 60 must be ignored when n16
    // is chosen, or 61 would go to 60. For duration, an end at 110 snaps to 120, which is the new
    // start, so it goes on to 240 and then one tick back to 239.
    const Case cases[] = {
        {"past the half goes up",
         {n16, 60, 100, M::note_coherent},
         note(61, 161),
         "90@120:60/90 90@220:60/0 FC@1920:0/0"},
        {"the half itself goes down",
         {n16, 60, 100, M::note_coherent},
         note(60, 160),
         "90@0:60/90 90@100:60/0 FC@1920:0/0"},
        {"strength 50 keeps half the distance",
         {n16, 60, 50, M::note_coherent},
         note(61, 161),
         "90@91:60/90 90@191:60/0 FC@1920:0/0"},
        {"note on only leaves the note-off",
         {n16, 60, 100, M::note_on_only},
         note(61, 161),
         "90@120:60/90 90@161:60/0 FC@1920:0/0"},
        {"duration snaps the end one tick before the grid",
         {n16, 60, 100, M::duration},
         note(100, 230),
         "90@120:60/90 90@239:60/0 FC@1920:0/0"},
        {"duration pushes an end on the start one grid on",
         {n16, 60, 100, M::duration},
         note(100, 110),
         "90@120:60/90 90@239:60/0 FC@1920:0/0"},
        {"an Other of 0 leaves the note",
         {QuantizeGrid::other, 0, 100, M::note_coherent},
         note(61, 161),
         "90@61:60/90 90@161:60/0 FC@1920:0/0"},
        {"Other 100",
         {QuantizeGrid::other, 100, 100, M::note_coherent},
         note(1870, 1890),
         "90@1900:60/90 90@1920:60/0 FC@1920:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        f.set(2, c.in);
        EXPECT_EQ(quantize(f.song, f.scope(), c.p), Msg::none);
        EXPECT_EQ(f.track(2), c.out);
        // Moving times can upset order or the track end, so the track's form is checked apart from
        // its text.
        EXPECT_TRUE(track_is_tidy(f.song, 2));
    }
}

TEST(Quantize, KeepsToTheRegionTheFilterAndTheSelection) {
    OpFixture f;
    // Only the middle note meets both limits: it starts inside 960 to 1919 and its velocity 120 is
    // above 100. The first starts too early, and the third is in the region but its velocity of
    // exactly 100 fails greater_than.
    f.set(0, {ev(0x90, 61, 60, 90), ev(0x90, 161, 60, 0), ev(0x90, 1001, 62, 120),
              ev(0x90, 1101, 62, 0), ev(0x90, 1261, 64, 100), ev(0x90, 1301, 64, 0),
              ev(DATA_END, 1920)});
    f.song.patinfo[1].events = note(61, 161);
    f.regions.add(960, 1919);
    f.filter.kind = FilterKind::notes;
    f.filter.data2 = Compare::greater_than;
    f.filter.data2_low = 100;
    // The empty braces give the method its zero value. The note-off follows its note here: 1001 is
    // 41 past 960, so both events move back by 41 and 1101 becomes 1060.
    EXPECT_EQ(quantize(f.song, f.scope(), {QuantizeGrid::n16, 60, 100, {}}), Msg::none);
    EXPECT_EQ(f.track(0), "90@61:60/90 90@161:60/0 90@960:62/120 90@1060:62/0 90@1261:64/100 "
                          "90@1301:64/0 FC@1920:0/0");
    EXPECT_EQ(f.track(1), "90@61:60/90 90@161:60/0 FC@1920:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

// The grid line each note goes to, against whole-number division, for grids of every size and
// times from 0 to the latest an event may have.
TEST(Quantize, SnapsAsWholeNumberDivisionDoesAtEveryScale) {
    for (uint16_t grid : {1, 7, 60, 97, 999}) {
        // The times sit on and either side of a grid line, then go past 2^31, where signed or
        // single-precision arithmetic would go wrong.
        for (uint32_t t : {0u, 1u, uint32_t(grid) - 1, uint32_t(grid), uint32_t(grid) + 1,
                           123456789u, 2147483659u, 0xFEFFFF00u}) {
            for (uint16_t strength : {100, 37}) {
                OpFixture f;
                // A lone note-on is enough because note_on_only moves no note-off, and no expected
                // duration is needed.
                f.set(0, {ev(0x90, t, 60, 90), ev(DATA_END, t)});
                normalise_track_end(f.song, 0);
                ASSERT_EQ(
                    quantize(f.song, f.scope(),
                             {QuantizeGrid::other, grid, strength, QuantizeMethod::note_on_only}),
                    Msg::none);
                // Unsigned arithmetic is fine for keep because both strengths are at most 100. It
                // is the percentage of the distance to the line that remains.
                const uint32_t q = t / grid, r = t % grid, keep = 100u - strength;
                // A remainder up to grid / 2, rounded down, goes to the line below: with grid 7, 3
                // goes down and 4 goes up. The kept distance is truncated before it is added or
                // subtracted. For time 123456789, grid 60 and strength 37, the remainder is 9, 9 *
                // 63 / 100 is 5, and the result is 123456785.
                const uint64_t want = r <= grid / 2
                                          ? uint64_t(q) * grid + (r * keep) / 100
                                          : uint64_t(q + 1) * grid - ((grid - r) * keep) / 100;
                EXPECT_EQ(f.song.patinfo[0].events[0].time, want)
                    << "grid " << grid << " time " << t << " strength " << strength;
            }
        }
    }
}

TEST(Quantize, RefusesAStrengthOutOfRangeAndChangesNothing) {
    OpFixture f;
    f.set(0, note(61, 161));
    // The two values just outside the accepted range of 1 to 100.
    for (uint16_t strength : {uint16_t(0), uint16_t(101)}) {
        EXPECT_EQ(quantize(f.song, f.scope(), {QuantizeGrid::n16, 60, strength, {}}),
                  Msg::out_of_range);
        EXPECT_EQ(f.track(0), text(note(61, 161)));
    }
}

TEST(Swing, MovesTheInnerSixteenthsOfEachBeatKeepingDurations) {
    struct Case {
        uint32_t on;
        uint32_t moved;
    };
    // At 100 percent each sixteenth takes 480 / 3 = 160 ticks, so the second, third and fourth
    // start at 160, 320 and 480, the last falling on the next beat. Later beats count from their
    // own start: 600 is 480 + 120 and goes to 480 + 160. Times close to a beat, 20 after or 10
    // before, stay put, while 100 falls back to the beat at 0.
    const Case cases[] = {{120, 160}, {240, 320}, {360, 480}, {100, 0},
                          {20, 20},   {470, 470}, {600, 640}, {1440 + 240, 1440 + 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        OpFixture f;
        f.set(0, note(c.on, c.on + 50));
        EXPECT_EQ(swing(f.song, f.scope(), {100, SwingBeat::quarter}), Msg::none);
        const std::vector<Event>& e = f.song.patinfo[0].events;
        EXPECT_EQ(e[0].time, c.moved);
        EXPECT_EQ(e[1].time, c.moved + 50);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
    // At 50 percent a beat of 480 stretches its sixteenths to 480 / 3.5.
    OpFixture f;
    // Two stretched sixteenths are 2 * 480 / 3.5 = 274.3, stored as 274, and the note-off moves by
    // the same 34 ticks from 300 to 334.
    f.set(0, note(240, 300));
    EXPECT_EQ(swing(f.song, f.scope(), {50, SwingBeat::quarter}), Msg::none);
    EXPECT_EQ(f.track(0), "90@274:60/90 90@334:60/0 FC@1920:0/0");
}

TEST(Humanize, AllRangesZeroChangeNothingButTidy) {
    OpFixture f;
    // The end is put far too late on purpose: even with nothing to spread, it must come back to
    // 1920, the close of the bar that holds the last event.
    f.set(0, {ev(0x90, 61, 60, 90), ev(0x90, 161, 60, 0), ev(DATA_END, 9600)});
    EXPECT_EQ(humanize(f.song, f.scope(), {}), Msg::none);
    EXPECT_EQ(f.track(0), "90@61:60/90 90@161:60/0 FC@1920:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

TEST(Humanize, SpreadsWithinTheRanges) {
    OpFixture f;
    std::vector<Event> in;
    for (uint32_t i = 0; i < 64; ++i) {
        // The key doubles as the note's index, so the original start can be worked out later as
        // key * 480. Distinct keys also keep each note-off paired with its own note.
        in.push_back(ev(0x90, i * 480, uint8_t(i), 64));
        in.push_back(ev(0x90, i * 480 + 200, uint8_t(i), 0));
    }
    in.push_back(ev(DATA_END, 64 * 480));
    f.set(0, in);
    // The ranges are 30 for velocity, 120 for the start and 40 for the duration. A note can end at
    // most 119 + 200 + 39 = 358 ticks after its slot begins, short of the next slot at 480, so
    // notes cannot overlap.
    EXPECT_EQ(humanize(f.song, f.scope(), {30, 120, 40, 7}), Msg::none);
    EXPECT_TRUE(track_is_tidy(f.song, 0));
    const std::vector<Event>& e = f.song.patinfo[0].events;
    std::set<int> velocities, shifts, stretches;
    // Stopping one short leaves out the track end.
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!is_note_on(e[i])) continue;
        const size_t off = editing::matching_note_off(e, i);
        // Must stop the test here, since npos would be used as an index below.
        ASSERT_NE(off, npos);
        const int shift = int(e[i].time) - int(e[i].data1) * 480;
        // Measured from the moved start, so the shift cancels out and only the change to the
        // original 200 ticks is left.
        const int stretch = int(e[off].time - e[i].time) - 200;
        // The velocity range is centred on the old value, 64 - 15 to 64 + 14, whereas the time
        // ranges only add, from 0 up to one below the limit.
        EXPECT_TRUE(e[i].data2 >= 64 - 15 && e[i].data2 < 64 + 15) << int(e[i].data2);
        EXPECT_TRUE(shift >= 0 && shift < 120) << shift;
        EXPECT_TRUE(stretch >= 0 && stretch < 40) << stretch;
        velocities.insert(e[i].data2);
        shifts.insert(shift);
        stretches.insert(stretch);
    }
    // A generator stuck on one value would give one of each.
    EXPECT_GT(velocities.size(), 8u);
    EXPECT_GT(shifts.size(), 8u);
    EXPECT_GT(stretches.size(), 8u);
}

TEST(Humanize, AVelocityStaysWithin1To127) {
    OpFixture f;
    std::vector<Event> in;
    for (uint32_t i = 0; i < 32; ++i) {
        // Velocities alternate between the two limits, where a spread of 15 either way would reach
        // -14 or 141 if it were not held in.
        in.push_back(ev(0x90, i * 10, uint8_t(i), i % 2 ? 127 : 1));
        in.push_back(ev(0x90, i * 10 + 5, uint8_t(i), 0));
    }
    in.push_back(ev(DATA_END, 1920));
    f.set(0, in);
    EXPECT_EQ(humanize(f.song, f.scope(), {30, 0, 0, 3}), Msg::none);
    for (const Event& e : f.song.patinfo[0].events)
        if (is_note_on(e)) {
            EXPECT_TRUE(e.data2 >= 1 && e.data2 <= 127);
        }
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

TEST(Slide, MovesEventsInScopeByBarsBeatsAndTicks) {
    struct Case {
        const char* what;
        SlideParams p;
        std::string out;
    };
    // The controller at 0 moves along with the note. A bar is 1920 ticks and a beat 480, so two
    // beats take 100 to 1060. Only the one-bar slide carries events past 1920, and there the end
    // grows to 3840. A backwards slide of nothing succeeds even with an event at 0.
    const Case cases[] = {
        {"one bar forward",
         {1, 0, 0, false},
         "B0@1920:7/100 90@2020:60/90 90@2120:60/0 FC@3840:0/0"},
        {"a beat field of 0 counts as no beats",
         {0, 0, 30, false},
         "B0@30:7/100 90@130:60/90 90@230:60/0 FC@1920:0/0"},
        {"two beats forward",
         {0, 2, 0, false},
         "B0@960:7/100 90@1060:60/90 90@1160:60/0 FC@1920:0/0"},
        {"nothing to move backwards",
         {0, 0, 0, true},
         "B0@0:7/100 90@100:60/90 90@200:60/0 FC@1920:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        f.set(0, {ev(0xB0, 0, 7, 100), ev(0x90, 100, 60, 90), ev(0x90, 200, 60, 0),
                  ev(DATA_END, 1920)});
        EXPECT_EQ(slide(f.song, f.scope(), c.p), Msg::none);
        EXPECT_EQ(f.track(0), c.out);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

TEST(Slide, BackwardsPastZeroIsRefusedAndNothingChanges) {
    OpFixture f;
    f.set(0, note(1000, 1100));
    // This track holds the earliest event. Track 0 alone could move back by 101, so the refusal
    // has to come from looking at the tracks together before either is changed.
    f.set(5, note(100, 200));
    const Song before = f.song;
    EXPECT_EQ(slide(f.song, f.scope(), {0, 0, 101, true}), Msg::cant_shift_ahead);
    EXPECT_EQ(f.track(0), text(before.patinfo[0].events));
    EXPECT_EQ(f.track(5), text(before.patinfo[5].events));
    // Exactly the first event's time is allowed.
    EXPECT_EQ(slide(f.song, f.scope(), {0, 0, 100, true}), Msg::none);
    EXPECT_EQ(f.track(5), "90@0:60/90 90@100:60/0 FC@1920:0/0");
    EXPECT_EQ(f.track(0), "90@900:60/90 90@1000:60/0 FC@1920:0/0");
}

TEST(Slide, RefusesFieldsPastTheMeterAndChangesNothing) {
    // Each case breaks one field: 1000 bars, 5 beats in a four-beat bar, or 480 ticks where a beat
    // has only 480.
    const SlideParams bad[] = {{1000, 0, 0, false}, {0, 5, 0, false}, {0, 0, 480, false}};
    for (const SlideParams& p : bad) {
        OpFixture f;
        f.set(0, note(100, 200));
        EXPECT_EQ(slide(f.song, f.scope(), p), Msg::out_of_range);
        EXPECT_EQ(f.track(0), text(note(100, 200)));
    }
}

TEST(Slide, TheAmountTakesTheMeterWhereTheEarliestRegionStarts) {
    OpFixture f;
    f.song.metermap.entries[1] = MeterEntry{3, 3, 4}; // 3/4 from bar 3 (tick 3840)
    f.song.metermap.count = 2;
    // With no region the earliest start is 0, where the meter is 4/4, so one bar and one beat make
    // 1920 + 480.
    EXPECT_EQ(slide_amount(f.song, f.regions, {1, 1, 0, false}), 1920 + 480);
    f.regions.add(4000, 5000);
    // The region starts after the change to 3/4, where a bar is 3 * 480 = 1440. Backwards gives a
    // negative amount.
    EXPECT_EQ(slide_amount(f.song, f.regions, {1, 1, 0, true}), -(1440 + 480));
}

TEST(Length, ScalesTimesFromTheSongStartAndDurationsApart) {
    OpFixture f;
    f.set(0, {ev(0xB0, 50, 7, 1), ev(0x90, 100, 60, 90), ev(0x90, 200, 60, 0), ev(DATA_END, 1920)});
    // The first percentage scales times and the second durations: 100 doubles to 200, and the
    // length of 100 halves to 50, so the note-off lands at 250 and not at 400.
    EXPECT_EQ(length(f.song, f.scope(), {200, 50}), Msg::none);
    EXPECT_EQ(f.track(0), "B0@100:7/1 90@200:60/90 90@250:60/0 FC@1920:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

TEST(Length, AHundredPercentKeepsLateTimesExact) {
    OpFixture f;
    const uint32_t late = (1u << 24) + 1; // not a single-precision number
    f.set(0, {ev(0x90, late, 60, 90), ev(0x90, late + 3, 60, 0), ev(DATA_END, late + 1920)});
    // Tidied before the snapshot, so that any tidying done by length itself cannot show up as a
    // difference.
    editing::tidy_track(f.song, 0);
    const std::string before = f.track(0);
    EXPECT_EQ(length(f.song, f.scope(), {100, 100}), Msg::none);
    EXPECT_EQ(f.track(0), before);
}

TEST(Retrograde, MirrorsEachNoteWithinItsRegion) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> regions;
        std::vector<Event> in;
        std::string out;
    };
    // A note's start is mirrored and its duration kept: the new start is from + to - start. In 0
    // to 1919 a start of 100 becomes 1819. Over the whole song the end counts as 1920, so a start
    // of 0 lands on 1920, its note-off at 2020, and the track end moves on to 3840. For the open
    // region, 960 + 3840 - 1000 = 3800.
    const Case cases[] = {
        {"within a region", {{0, 1919}}, note(100, 200), "90@1819:60/90 90@1919:60/0 FC@1920:0/0"},
        {"no region: the whole song from 0 to its end",
         {},
         {ev(0x90, 0, 60, 90), ev(0x90, 100, 60, 0), ev(0x90, 1000, 62, 90), ev(0x90, 1100, 62, 0),
          ev(DATA_END, 1920)},
         "90@920:62/90 90@1020:62/0 90@1920:60/90 90@2020:60/0 FC@3840:0/0"},
        {"a region open to the end ends at the song's end",
         {{960, kSongEnd}},
         {ev(0x90, 1000, 60, 90), ev(0x90, 1020, 60, 0), ev(DATA_END, 3840)},
         "90@3800:60/90 90@3820:60/0 FC@3840:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        for (const auto& [from, to] : c.regions) f.regions.add(from, to);
        f.set(0, c.in);
        EXPECT_EQ(retrograde(f.song, f.scope()), Msg::none);
        EXPECT_EQ(f.track(0), c.out);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

} // namespace
} // namespace virella::editing::test
