// Note-off matching, track tidying and channel separation on small tracks.
#include "editing/track_ops.h"
#include "op_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace virella::editing {
namespace {

using test::ev;
using test::text;

// A note-on with velocity 0 counts as an off here, so asking for the partner of one gives npos.
// Each further note-on of the same channel and key claims one off for itself: in the nested case
// the on at 5 uses up the off at 6, which leaves the on at 0 with index 3, the off at 9.
TEST(MatchingNoteOff, FindsTheFirstUnconsumedOffOfTheSameChannelAndKey) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        size_t on;
        size_t expected;
    };
    const Case cases[] = {
        {"0x8n off", {ev(0x90, 0, 60, 90), ev(0x80, 10, 60, 40), ev(DATA_END, 10)}, 0, 1},
        {"silent 0x9n off", {ev(0x91, 0, 60, 90), ev(0x91, 10, 60, 0), ev(DATA_END, 10)}, 0, 1},
        {"other key and channel skipped",
         {ev(0x90, 0, 60, 90), ev(0x80, 5, 61), ev(0x81, 6, 60), ev(0x80, 9, 60), ev(DATA_END, 9)},
         0,
         3},
        {"nested note consumes one off",
         {ev(0x90, 0, 60, 90), ev(0x90, 5, 60, 80), ev(0x80, 6, 60), ev(0x80, 9, 60),
          ev(DATA_END, 9)},
         0,
         3},
        {"no off before the end", {ev(0x90, 0, 60, 90), ev(DATA_END, 9)}, 0, npos},
        {"not a note-on", {ev(0x90, 0, 60, 0), ev(0x80, 5, 60), ev(DATA_END, 9)}, 0, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editing::matching_note_off(c.events, c.on), c.expected);
    }
    // The length is the off's time less the on's, 580 - 100 = 480, and the end at 600 plays no
    // part. Index 1 is the silent off, which starts no note and so has no duration.
    const std::vector<Event> note{ev(0x90, 100, 60, 90), ev(0x90, 580, 60, 0), ev(DATA_END, 600)};
    EXPECT_EQ(note_duration(note, 0), std::optional<uint32_t>(480));
    EXPECT_EQ(note_duration(note, 1), std::nullopt);
}

// The expected strings give each event as status in hex, then time, then the two data bytes, with
// FC for DATA_END. The exchange matters to note matching: with the new on at 480 left before the
// off at 480, the on at 0 would pair with the off at 960 and the second note would last 0 ticks.
// It applies only while a note of that key is sounding, so a zero-length note keeps its on first.
TEST(TidyEvents, SortsStablyAndPutsTheOffOfASoundingNoteBeforeTheNextOn) {
    struct Case {
        const char* what;
        std::vector<Event> in;
        std::string out;
    };
    const Case cases[] = {
        {"stable sort, end last",
         {ev(0xB0, 20, 7, 1), ev(0xB0, 10, 7, 2), ev(0xB0, 10, 7, 3), ev(DATA_END, 30)},
         "B0@10:7/2 B0@10:7/3 B0@20:7/1 FC@30:0/0"},
        {"repeated note: the ending off moves before the new on",
         {ev(0x90, 0, 60, 90), ev(0x90, 480, 60, 80), ev(0x90, 480, 60, 0), ev(0x90, 960, 60, 0),
          ev(DATA_END, 960)},
         "90@0:60/90 90@480:60/0 90@480:60/80 90@960:60/0 FC@960:0/0"},
        {"0x8n off keeps its release velocity",
         {ev(0x90, 0, 60, 90), ev(0x90, 480, 60, 80), ev(0x80, 480, 60, 33), ev(DATA_END, 960)},
         "90@0:60/90 80@480:60/33 90@480:60/80 FC@960:0/0"},
        {"a zero-length note with nothing sounding stays as it is",
         {ev(0x90, 480, 60, 80), ev(0x90, 480, 60, 0), ev(DATA_END, 960)},
         "90@480:60/80 90@480:60/0 FC@960:0/0"},
        {"controllers are not notes: nothing is exchanged",
         {ev(0xB0, 0, 7, 0), ev(0xB0, 0, 7, 100), ev(DATA_END, 0)},
         "B0@0:7/0 B0@0:7/100 FC@0:0/0"},
        {"the silent first of two at a tick with nothing sounding stays first",
         {ev(0x90, 0, 60, 0), ev(0x90, 0, 60, 100), ev(0x90, 10, 60, 0), ev(DATA_END, 10)},
         "90@0:60/0 90@0:60/100 90@10:60/0 FC@10:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // tidy_events works in place and the cases are const, so each one is tidied as a copy.
        std::vector<Event> events = c.in;
        tidy_events(events);
        EXPECT_EQ(text(events), c.out);
    }
}

TEST(TidyTrack, MovesTheEndToTheBarLineAfterTheLastEvent) {
    Song song;
    // Bars of the new song are 1920 ticks long. The last event, at 2100, lies in the second bar,
    // so the end belongs at 2 * 1920 = 3840, whatever time the old marker had.
    song.patinfo[3].events = {ev(0x90, 2000, 60, 90), ev(0x90, 100, 62, 90), ev(0x90, 2100, 60, 0),
                              ev(0x90, 200, 62, 0), ev(DATA_END, 0)};
    editing::tidy_track(song, 3);
    EXPECT_EQ(text(song.patinfo[3].events),
              "90@100:62/90 90@200:62/0 90@2000:60/90 90@2100:60/0 FC@3840:0/0");
    // End markers inside the track are spurious: they go, the events around them stay in order.
    song.patinfo[4].events = {ev(0x90, 0, 60, 90), ev(DATA_END, 100), ev(0xB0, 50, 7, 1),
                              ev(DATA_END, 5000),  ev(0x80, 200, 60), ev(DATA_END, 0)};
    // Only real events decide the end: the last is the off at 200, so it lands on 1920 although a
    // marker stood at 5000.
    editing::tidy_track(song, 4);
    EXPECT_EQ(text(song.patinfo[4].events), "90@0:60/90 B0@50:7/1 80@200:60/0 FC@1920:0/0");
    // On a bar line the end stays there.
    song.patinfo[4].events = {ev(0x90, 0, 60, 90), ev(0x90, 1920, 60, 0), ev(DATA_END, 5000)};
    // The end is also pulled back from 5000. An event exactly on the bar line does not push it on
    // to 3840.
    editing::tidy_track(song, 4);
    EXPECT_EQ(song.patinfo[4].events.back().time, 1920u);
}

TEST(SeparateChannels, EachUsedChannelFillsTheNextTrackInTurn) {
    Song song;
    song.patinfo[6].events = {ev(0xB0, 0, 7, 1), ev(DATA_END, 9600)}; // replaced
    bool ok = false;
    const uint8_t data[] = {0x7E, 0x7F, 0x09, 0x01};
    const uint16_t chain = song.sysex.create(data, ok);
    ASSERT_TRUE(ok);
    Event sx = ev(SYSEX, 5);
    set_sysex_handle(sx, chain);
    const std::vector<Event> take{ev(0x99, 0, 36, 100), ev(0x90, 0, 60, 90),  sx,
                                  ev(0x99, 240, 36, 0), ev(0x90, 480, 60, 0), ev(0x92, 500, 64, 70),
                                  ev(0x92, 600, 64, 0), ev(DATA_END, 600)};
    // Tracks are filled by rising channel number, not by first appearance: channel 10 opens the
    // take but lands on track 7, after channels 1 and 3. The exclusive goes with channel 1, and
    // each filled track gets an end of its own at 1920.
    const std::vector<int> filled = separate_channels(song, take, 5);
    EXPECT_EQ(filled, (std::vector<int>{5, 6, 7}));
    // The chain's handle sits in the event's data bytes, low byte first, so the expected text is
    // built from the number that create returned.
    EXPECT_EQ(text(song.patinfo[5].events), "90@0:60/90 F0@5:" + std::to_string(chain & 0xFF) +
                                                "/" + std::to_string(chain >> 8) +
                                                " 90@480:60/0 FC@1920:0/0");
    EXPECT_EQ(text(song.patinfo[6].events), "92@500:64/70 92@600:64/0 FC@1920:0/0");
    EXPECT_EQ(text(song.patinfo[7].events), "99@0:36/100 99@240:36/0 FC@1920:0/0");
    EXPECT_STREQ(song.trkinfo[5].name, "Channel 1");
    EXPECT_STREQ(song.trkinfo[6].name, "Channel 3");
    EXPECT_STREQ(song.trkinfo[7].name, "Channel 10");
    EXPECT_TRUE(song.patinfo[8].empty());
    EXPECT_EQ(song.sysex.bytes(chain), std::vector<uint8_t>(data, data + 4));
}

// The event holds only a handle, while the bytes live in the song's store. Track 2 is overwritten
// during the separation, yet the chain must outlive its old events because the copy on track 1 now
// refers to it. The exclusive alone is enough to make channel 1 count as used.
TEST(SeparateChannels, ASourceInsideTheRangeKeepsItsSysexChain) {
    Song song;
    bool ok = false;
    const uint8_t data[] = {0x41, 0x10};
    const uint16_t chain = song.sysex.create(data, ok);
    Event sx = ev(SYSEX, 5);
    set_sysex_handle(sx, chain);
    // Track 2 is the source; channel 1 (with the exclusive) goes to track 1, channel 2 to 2.
    song.patinfo[2].events = {sx, ev(0x91, 10, 60, 90), ev(0x91, 20, 60, 0), ev(DATA_END, 20)};
    // The events are copied first because the call also writes to track 2, the place they come
    // from.
    const std::vector<Event> source = song.patinfo[2].events;
    EXPECT_EQ(separate_channels(song, source, 1), (std::vector<int>{1, 2}));
    EXPECT_EQ(song.patinfo[1].events.front().status, SYSEX);
    EXPECT_EQ(song.sysex.bytes(chain), std::vector<uint8_t>(data, data + 2));
    EXPECT_EQ(text(song.patinfo[2].events), "91@10:60/90 91@20:60/0 FC@1920:0/0");
}

// Index 63 is the last track, so channel 1 takes it and channel 2 finds no room. The returned list
// names only the track that was filled.
TEST(SeparateChannels, StopsAtTheLastTrack) {
    Song song;
    const std::vector<Event> take{ev(0x90, 0, 60, 90), ev(0x91, 0, 60, 90), ev(DATA_END, 0)};
    EXPECT_EQ(separate_channels(song, take, 63), (std::vector<int>{63}));
    EXPECT_EQ(song.patinfo[63].events.front().status, 0x90);
}

} // namespace
} // namespace virella::editing
