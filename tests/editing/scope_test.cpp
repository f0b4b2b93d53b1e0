// The regions, the event filter's pass test and the scope walk on small tracks at 4/4, 480.
#include "editing/scope.h"

#include <gtest/gtest.h>

namespace virella::editing {
namespace {

// Status comes before time, and the event's fifth field is left at 0.
Event ev(uint8_t status, uint32_t time, uint8_t d1 = 0, uint8_t d2 = 0) {
    return Event{status, time, d1, d2, 0};
}

TEST(Regions, EndsAreInclusiveAndTheDerivedValuesFollowTheList) {
    RegionList r;
    // With no regions everything is inside, and the span runs from 0 to kSongEnd.
    EXPECT_TRUE(r.inside(123456));
    EXPECT_EQ(r.earliest_start(), 0u);
    EXPECT_EQ(r.first_region_end(), kSongEnd);
    EXPECT_EQ(r.latest_end(), kSongEnd);
    ASSERT_TRUE(r.add(3840, 7680));
    ASSERT_TRUE(r.add(960, 100)); // an end before its start becomes the start
    EXPECT_EQ(r.end[1], 960u);
    EXPECT_TRUE(r.inside(7680));
    EXPECT_TRUE(r.inside(960));
    EXPECT_FALSE(r.inside(961));
    EXPECT_EQ(r.earliest_start(), 960u);
    // This is the end of the region that starts earliest, not of the one at index 0: the second
    // region added starts at 960, before 3840.
    EXPECT_EQ(r.first_region_end(), 960u);
    EXPECT_EQ(r.latest_end(), 7680u);
    EXPECT_EQ(r.region_of(5000), 0);
    EXPECT_EQ(r.region_of(961), -1);
    // Removal closes the gap, so the region that was at index 1 is now at index 0.
    r.remove(0);
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.start[0], 960u);
    // One region is left, so kMaxRegions - 1 more fill the list and the next add must be refused.
    for (int i = 1; i < kMaxRegions; ++i) ASSERT_TRUE(r.add(uint32_t(i), uint32_t(i)));
    EXPECT_FALSE(r.add(0, 0));
}

TEST(Regions, MarkedBarsAndTheirTexts) {
    MeterMap map;
    map.reset(4, 4);
    RegionList r;
    r.add(1920, 2 * 1920 - 1); // bar 2 exactly
    // Bars count from 1, and bar 2 runs from 1920 to 3839, so its neighbours share no tick with
    // the region.
    EXPECT_FALSE(r.marked_bar(map, 480, 1));
    EXPECT_TRUE(r.marked_bar(map, 480, 2));
    EXPECT_FALSE(r.marked_bar(map, 480, 3));
    // Bars and beats count from 1 and ticks from 0: 2405 is one bar, one beat and 5 ticks. The bar
    // is padded with spaces, the other two fields with zeros.
    EXPECT_EQ(region_time_text(map, 480, 1920 + 480 + 5), "  2:02:005");
    EXPECT_EQ(region_time_text(map, 480, kSongEnd), "888:88:888");
    // This tick starts bar 1000, which does not fit in three digits, so it gets the same text as
    // the song's end.
    EXPECT_EQ(region_time_text(map, 480, 999 * 1920), "888:88:888");
}

struct FilterCase {
    const char* what;
    EventFilter filter;
    Event event;
    bool passes;
};

// Comparisons with a single value, such as equal or greater_than, read only the low bound, so the
// high one can be 0. The bounds are signed because pitch amounts go below zero.
EventFilter with(FilterKind kind, Compare d1, int16_t lo1, int16_t hi1, Compare d2 = Compare::all,
                 int16_t lo2 = 0, int16_t hi2 = 127) {
    EventFilter f;
    f.kind = kind;
    f.data1 = d1;
    f.data1_low = lo1;
    f.data1_high = hi1;
    f.data2 = d2;
    f.data2_low = lo2;
    f.data2_high = hi2;
    return f;
}

TEST(EventFilter, KindAndDataComparisons) {
    // Channels count from 1 here while the status nibble counts from 0, so 0x91 is channel 2 and
    // passes.
    EventFilter channels;
    channels.channel = Compare::inside;
    channels.channel_low = 1;
    channels.channel_high = 2;
    // A pitch amount joins two 7-bit bytes and is measured from the centre: data 2 of 0x40 gives
    // 8192 - 8192 = 0, and 0x3F gives 8064 - 8192 = -128, below -100. The data 2 test still looks
    // at the raw byte. The last case is marked by clearing the status's top bit, which turns 0x90
    // into 0x10.
    const FilterCase cases[] = {
        {"velocity > 100 passes 101", with(FilterKind::notes, Compare::all, 0, 0,
                                           Compare::greater_than, 100), ev(0x90, 0, 60, 101), true},
        {"velocity > 100 refuses 100", with(FilterKind::notes, Compare::all, 0, 0,
                                            Compare::greater_than, 100), ev(0x90, 0, 60, 100), false},
        {"notes refuse a 0x8n off", with(FilterKind::notes, Compare::all, 0, 0), ev(0x80, 0, 60),
         false},
        {"pitch amount inside -100..100", with(FilterKind::pitch_bend, Compare::inside, -100, 100),
         ev(0xE0, 0, 0x00, 0x40), true},
        {"pitch amount below", with(FilterKind::pitch_bend, Compare::inside, -100, 100),
         ev(0xE0, 0, 0x00, 0x3F), false},
        {"pitch data 2 tested too",
         with(FilterKind::pitch_bend, Compare::all, 0, 0, Compare::equal, 0x41),
         ev(0xE0, 0, 0x00, 0x40), false},
        {"controller 7 equal", with(FilterKind::control_change, Compare::equal, 7, 0),
         ev(0xB3, 0, 7, 100), true},
        {"controller 10 not", with(FilterKind::control_change, Compare::equal, 7, 0),
         ev(0xB3, 0, 10, 100), false},
        {"program outside 10..20", with(FilterKind::program_change, Compare::outside, 10, 20),
         ev(0xC0, 0, 21), true},
        {"channel 2 inside 1..2", channels, ev(0x91, 0, 60, 90), true},
        {"channel 3 not", channels, ev(0x92, 0, 60, 90), false},
        {"sysex passes any channel test", channels, ev(SYSEX, 0), true},
        {"marked fails", EventFilter{}, ev(0x10, 0, 60, 90), false},
    };
    Song song;
    for (const FilterCase& c : cases) {
        const std::vector<Event> events{c.event, ev(0x80, 1000, 60), ev(DATA_END, 1920)};
        EXPECT_EQ(filter_passes(c.filter, song, events, 0), c.passes) << c.what;
    }
}

TEST(EventFilter, DurationLessThanPassesShortNotesNeverUnendedOnes) {
    EventFilter f = with(FilterKind::notes, Compare::all, 0, 0);
    f.duration = Compare::less_than;
    f.duration_low = 120;
    Song song;
    // The notes last 119 ticks, 120 ticks, and without end. The first is closed by a 0x80 and the
    // second by a 0x90 of velocity 0, so both forms of note-off must be found.
    const std::vector<Event> events{ev(0x90, 0, 60, 90), ev(0x90, 0, 62, 90),
                                    ev(0x90, 0, 64, 90), ev(0x80, 119, 60),
                                    ev(0x90, 120, 62, 0), ev(DATA_END, 1920)};
    EXPECT_TRUE(filter_passes(f, song, events, 0));
    EXPECT_FALSE(filter_passes(f, song, events, 1)); // 120 ticks long
    EXPECT_FALSE(filter_passes(f, song, events, 2)); // no note-off
    // A note with no note-off counts as longer than the limit, so it passes here and failed
    // less_than above.
    f.duration = Compare::greater_than;
    EXPECT_TRUE(filter_passes(f, song, events, 2));
}

TEST(EventFilter, BeatWindowAcrossTheBarLine) {
    Song song;
    EventFilter f;
    f.beat_window = true;
    f.beat_from = 2;
    f.beat_to = 2;
    f.window = 30;
    for (uint32_t bar : {0u, 1920u * 3}) {
        // Beat 2 starts at 480, so a window of 30 runs from 450 to 510 with both ends included.
        // The later bar shows that the position is taken within the bar.
        for (uint32_t at : {449u, 450u, 480u, 510u, 511u}) {
            const std::vector<Event> events{ev(0x90, bar + at, 60, 90), ev(DATA_END, bar + 1920)};
            EXPECT_EQ(filter_passes(f, song, events, 0), at >= 450 && at <= 510) << bar + at;
        }
    }
    f.beat_from = 1;
    f.beat_to = 4;
    // Half a beat on each side leaves no gap in the bar. The last half beat, from 1680, is covered
    // only by the window of the next bar's first beat.
    f.window = 240;
    for (uint32_t at = 0; at < 1920; at += 7) {
        const std::vector<Event> events{ev(0x90, at, 60, 90), ev(DATA_END, 1920)};
        EXPECT_TRUE(filter_passes(f, song, events, 0)) << at;
    }
    f.beat_from = 1;
    f.beat_to = 1;
    f.window = 10; // from 10 before the bar line to 10 after it
    // Not in time order, since each check asks about one index: 1910 and 1930 are the outermost
    // times that pass, 1909 and 1931 the first that fail.
    const std::vector<Event> late{ev(0x90, 1910, 60, 90), ev(0x90, 1920 + 10, 60, 90),
                                  ev(0x90, 1920 + 11, 60, 90), ev(0x90, 1909, 60, 90),
                                  ev(DATA_END, 3840)};
    EXPECT_TRUE(filter_passes(f, song, late, 0));
    EXPECT_TRUE(filter_passes(f, song, late, 1));
    EXPECT_FALSE(filter_passes(f, song, late, 3));
    EXPECT_FALSE(filter_passes(f, song, late, 2));
}

TEST(Scope, WalkSkipsUnselectedOutsideFilteredAndTheEnd) {
    Song song;
    song.patinfo[1].events = {ev(0x90, 0, 60, 90), ev(0xB0, 500, 7, 1), ev(0x90, 1000, 62, 90),
                              ev(DATA_END, 1920)};
    for (TrkInfo& t : song.trkinfo) t.selected = 0;
    song.trkinfo[1].selected = 1;
    song.trkinfo[3].selected = 1;
    EXPECT_EQ(selected_tracks(song), (std::vector<int>{1, 3}));
    RegionList regions;
    regions.add(400, 1000);
    EventFilter filter = with(FilterKind::notes, Compare::all, 0, 0);
    const EditScope scope{regions, filter};
    // The event at 0 is before the region and the controller at 500 is no note, so the walk
    // reaches index 2, whose time 1000 is the region's inclusive end.
    EXPECT_EQ(next_in_scope(song, 1, 0, scope), 2u);
    EXPECT_EQ(next_in_scope(song, 1, 3, scope), 3u); // none left: the end's index
    mark(song.patinfo[1].events[2]);
    // A marked event is passed over, so a walk started again from 0 does not return it twice.
    EXPECT_EQ(next_in_scope(song, 1, 0, scope), 3u);
    // With the third field false the filter is left out, and the controller at 500 is found.
    const EditScope regions_only{regions, filter, false};
    EXPECT_EQ(next_in_scope(song, 1, 0, regions_only), 1u);
    restore_marks(song, 1);
    EXPECT_EQ(song.patinfo[1].events[2].status, 0x90);
}

TEST(Scope, LinearMapping) {
    // The value is mapped from the first pair of bounds to the second. Swapped target bounds
    // mirror the range, so 60 becomes 72 and the middle, 66, stays.
    EXPECT_EQ(map_linear(60, 60, 72, 72, 60), 72u);
    EXPECT_EQ(map_linear(66, 60, 72, 72, 60), 66u);
    EXPECT_EQ(map_linear(72, 60, 72, 72, 60), 60u);
    // Equal source bounds would mean dividing by zero; the first target bound is returned.
    EXPECT_EQ(map_linear(5, 5, 5, 9, 0), 9u);
    // Halfway through 0 to 127 is 63.5, which is cut down to 63.
    EXPECT_EQ(map_linear(70, 60, 80, 0, 127), 63u);
}

} // namespace
} // namespace virella::editing
