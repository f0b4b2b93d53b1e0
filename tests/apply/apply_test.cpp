// The --apply options on songs in memory: the filter syntax, the track list, regions, the
// operations' fields and their refusals, and the clipboard steps run in order.
#include "apply.h"

#include <gtest/gtest.h>

#include <sstream>

namespace virella {
namespace {

using editing::Compare;
using editing::EventFilter;
using editing::FilterKind;

// Each row pairs a filter text with the fields it must set, including one that must keep its
// default. Words may come in either order: the second row gives the key before the kind.
TEST(ApplyFilter, WordsSetTheEventFilter) {
    Song song;
    struct Case {
        const char* text;
        // Lambdas without captures convert to this plain function pointer, so every row can carry
        // its own expectations.
        void (*check)(const EventFilter&);
    } cases[] = {
        {"kind=notes velocity>100 channel=1..2",
         [](const EventFilter& f) {
             EXPECT_EQ(f.kind, FilterKind::notes);
             EXPECT_EQ(f.data2, Compare::greater_than);
             // Velocity lives in data2, and the bound is stored as typed: >100 gives greater_than
             // with 100, not 101.
             EXPECT_EQ(f.data2_low, 100);
             EXPECT_EQ(f.channel, Compare::inside);
             EXPECT_EQ(f.channel_low, 1);
             EXPECT_EQ(f.channel_high, 2);
             // No word of this row names data1, so it must stay at all and let every value
             // through.
             EXPECT_EQ(f.data1, Compare::all);
         }},
        {"key!=C3..c4 kind=keyaftertouch",
         [](const EventFilter& f) {
             EXPECT_EQ(f.kind, FilterKind::key_after_touch);
             // A range after != becomes outside, with both ends kept. C3 is 60 and c4 is 72, so an
             // octave is 12 and the case of the letter does not matter.
             EXPECT_EQ(f.data1, Compare::outside);
             EXPECT_EQ(f.data1_low, 60);
             EXPECT_EQ(f.data1_high, 72);
         }},
        {"controller=7 duration<480",
         [](const EventFilter& f) {
             // A controller number shares data1 with the key of a note, so either word ends up in
             // the same compare field.
             EXPECT_EQ(f.data1, Compare::equal);
             EXPECT_EQ(f.data1_low, 7);
             EXPECT_EQ(f.duration, Compare::less_than);
             EXPECT_EQ(f.duration_low, 480);
         }},
        {"kind=pitchbend data1=-8192..-1",
         [](const EventFilter& f) {
             EXPECT_EQ(f.data1, Compare::inside);
             EXPECT_EQ(f.data1_low, -8192);
             EXPECT_EQ(f.data1_high, -1);
         }},
        {"beats=2..4 window=30",
         [](const EventFilter& f) {
             EXPECT_TRUE(f.beat_window);
             EXPECT_EQ(f.beat_from, 2);
             EXPECT_EQ(f.beat_to, 4);
             EXPECT_EQ(f.window, 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EventFilter f;
        // ASSERT leaves the test at the first text that does not parse, so check never looks at a
        // half-filled filter.
        ASSERT_EQ(parse_filter(c.text, song, f), "");
        c.check(f);
    }
}

TEST(ApplyFilter, BadWordsAreNamed) {
    Song song;
    // "Invalid Entry." answers a word of the wrong form, such as a range after >, while "Out of
    // Range." answers a well-formed number beyond its limits, such as channel 0.
    const std::pair<const char*, const char*> cases[] = {
        {"kind=chords", "kind=chords: Invalid Entry."},
        {"velocity>200", "velocity>200: Out of Range."},
        {"channel=0", "channel=0: Out of Range."},
        {"velocity>1..2", "velocity>1..2: Invalid Entry."},
        {"colour=red", "unknown field \"colour\""},
        {"beats=1..9", "beats=1..9: Out of Range."},
        {"velocity", "velocity: Invalid Entry."},
    };
    for (const auto& [text, message] : cases) {
        EventFilter f;
        const std::string e = parse_filter(text, song, f);
        EXPECT_NE(e.find(message), std::string::npos) << text << " gave " << e;
    }
}

TEST(ApplyOptions, TracksAndRegions) {
    Song song;
    std::vector<int> tracks;
    ASSERT_EQ(parse_track_list("1,3-5,64", tracks), "");
    // Tracks are typed from 1 and stored from 0, with both ends of a range included: 3-5 gives 2,
    // 3, 4 and 64 gives 63.
    EXPECT_EQ(tracks, (std::vector<int>{0, 2, 3, 4, 63}));
    for (const char* bad : {"0", "65", "5-3", "x", "1,,2"}) {
        std::vector<int> t;
        EXPECT_NE(parse_track_list(bad, t), "") << bad;
    }
    editing::RegionList r;
    ASSERT_EQ(parse_region("2:1:0-4:1:0", song, r), "");
    // The second call adds to the same list, so its region is found at index 1 below.
    ASSERT_EQ(parse_region("3:2:5-end", song, r), "");
    // Bars and beats count from 1 and ticks from 0. With 4 beats of 480 ticks a bar is 1920, so
    // 2:1:0 is 1920 and 4:1:0 is 3 * 1920 = 5760.
    EXPECT_EQ(r.start[0], 1920u);
    EXPECT_EQ(r.end[0], 5760u);
    EXPECT_EQ(r.start[1], 3840u + 480 + 5);
    EXPECT_EQ(r.end[1], editing::kSongEnd);
    // One fault a text: bar 0, beat 0, beat 5 of a 4-beat bar, tick 480 of a 480-tick beat, bar
    // 1000, a start without ticks, and no end at all.
    for (const char* bad : {"0:1:0-2:1:0", "1:0:0-2:1:0", "1:5:0-2:1:0", "1:1:480-2:1:0",
                            "1000:1:0-end", "1:1-2:1:0", "1:1:0"}) {
        editing::RegionList x;
        EXPECT_NE(parse_region(bad, song, x).find("--region"), std::string::npos) << bad;
    }
}

TEST(ApplyOptions, OperationsNameWhatIsWrong) {
    Song song;
    const std::pair<const char*, const char*> cases[] = {
        {"quantise", "unknown operation \"quantise\""},
        {"quantize strenght=50", "quantize: unknown field \"strenght\""},
        {"quantize strength=0", "quantize strength=0: Out of Range."},
        {"quantize other=1000", "Out of Range."},
        {"quantize method=fast", "quantize method=fast: Invalid Entry."},
        {"swing percent=251", "Out of Range."},
        {"slide beats=5", "slide beats=5: Out of Range."},
        {"slide ticks=480", "Out of Range."},
        {"slide forward reverse", "do not go together"},
        {"transpose amount=128", "Out of Range."},
        {"transpose amount=2 pitch=C3", "give one of"},
        {"transpose from=C3..C4", "to=LOW..HIGH is missing"},
        {"transpose pitch=X9", "transpose pitch=X9: Invalid Entry."},
        {"remap from=cc120 to=pitchbend", "Out of Range."},
        {"remap from=volume to=pitchbend", "Invalid Entry."},
        {"rechannel channel=17", "Out of Range."},
        {"paste at=5:0:0", "paste at=5:0:0: Out of Range."},
        {"paste repeats=1000", "Out of Range."},
        {"delete everything", "delete: unknown field \"everything\""},
        {"", "--apply takes an operation"},
    };
    for (const auto& [text, message] : cases) {
        ApplyStep step;
        const std::string e = parse_operation(text, song, step);
        // Searching for part of the message lets a row give just the tail where the rest does not
        // matter. An accepted text returns an empty string and so fails here too.
        EXPECT_NE(e.find(message), std::string::npos) << text << " gave " << e;
    }
}

// Copy, paste and delete in one run: the clipboard passes from step to step.
TEST(ApplyRun, ClipboardStepsRunInOrderOnTheChosenTracks) {
    Song song;
    // A note from 0 to 100, a controller exactly at bar 2, and the end mark at 3840, the start of
    // bar 3.
    std::vector<Event> e{Event{0x90, 0, 60, 100, 0}, Event{0x80, 100, 60, 0, 0},
                         Event{0xB0, 1920, 7, 1, 0}, Event{DATA_END, 3840, 0, 0, 0}};
    ASSERT_EQ(replace_track_events(song, 2, e), Msg::none);
    ASSERT_EQ(replace_track_events(song, 5, e), Msg::none);
    CommandLine cl;
    cl.tracks = {"3"};
    // The end is 3 * 480 + 479 = 1919, one tick before the controller, so only the two note events
    // are copied.
    cl.regions = {"1:1:0-1:4:479"};
    cl.apply = {"copy", "paste at=3:1:0 repeats=2 merge"};
    ApplyPlan plan;
    ASSERT_EQ(parse_plan(cl, song, plan), "");
    editing::Clipboard clip;
    size_t failed = 0;
    std::ostringstream warnings;
    ASSERT_EQ(run_plan(song, plan, clip, failed, warnings), Msg::none);
    const std::vector<Event>& t = song.patinfo[2].events;
    // Four original events plus two repeats of two make eight. The first repeat starts at index 3,
    // at 3840, and the second at index 5, one bar later.
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[3].time, 3840u);
    EXPECT_EQ(t[5].time, 5760u);
    EXPECT_EQ(song.patinfo[5].events.size(), 4u); // not chosen
    EXPECT_EQ(clip.slot[2].events.size(), 2u);

    // With the steps reversed the paste comes before any copy, so the run must stop there.
    cl.apply = {"paste", "copy"};
    cl.tracks.clear();
    ApplyPlan again;
    ASSERT_EQ(parse_plan(cl, song, again), "");
    // A new clipboard is needed because clip still holds the note from the first run, which would
    // give the paste something to work with.
    editing::Clipboard empty;
    EXPECT_EQ(run_plan(song, again, empty, failed, warnings), Msg::nothing_to_paste);
    EXPECT_EQ(failed, 0u);
}

} // namespace
} // namespace virella
