/*
 * Builds songs in memory and runs the track operations on them directly, with no window or dialog
 * between. Most tests fill tracks through replace_track_events, call one operation and read the
 * song back. A track number indexes both patinfo, which holds the events, and trkinfo, which holds
 * the name, status and links; it counts from 0, while channels and links count from 1. The fills
 * sit in ASSERT, so a failed one ends its test before later lines index into lists that were not
 * filled.
 */
#include "tracksheet/links_list.h"
#include "tracksheet/separate_adapter.h"
#include "tracksheet/track_ops.h"

#include <gtest/gtest.h>

#include <cstring>

namespace virella {
namespace {

// Closes the list with DATA_END at tick `end`, so callers pass the other events alone and choose
// an end at or after the last of them.
std::vector<Event> track_of(std::initializer_list<Event> events, uint32_t end) {
    std::vector<Event> v(events);
    v.push_back(Event{DATA_END, end, 0, 0, 0});
    return v;
}

TEST(Separate, ChannelsThreeAndTenFillTheNextTracksNamedAfterThemWithEndsOnBarLines) {
    Song s;
    // 4/4 at 480: a bar is 1920 ticks. Channel 3 ends at 2000 (bar 2), channel 10 at 500.
    ASSERT_EQ(replace_track_events(s, 0,
                                   track_of({{0x92, 0, 60, 90, 0},
                                             {0x99, 100, 36, 100, 0},
                                             {0x89, 500, 36, 0, 0},
                                             {0x82, 2000, 60, 0, 0}},
                                            2400)),
              Msg::none);
    // The result counts the tracks filled, one per channel found: 0x92 and 0x82 are channel 3 and
    // go to track 19, 0x99 and 0x89 are channel 10 and go to track 20.
    EXPECT_EQ(separate_channels(s, s.patinfo[0].events, 19), 2);
    const auto& a = s.patinfo[19].events;
    const auto& b = s.patinfo[20].events;
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a[0].status, 0x92);
    EXPECT_EQ(a[1].status, 0x82);
    EXPECT_EQ(a[2].status, DATA_END);
    // The end is the last event's time rounded up to a bar: 2000 gives 2 * 1920 = 3840. The
    // source's own end at 2400 is not carried over.
    EXPECT_EQ(a[2].time, 3840u);
    EXPECT_EQ(b[0].status, 0x99);
    EXPECT_EQ(b[2].status, DATA_END);
    EXPECT_EQ(b[2].time, 1920u);
    EXPECT_STREQ(s.trkinfo[19].name, "Channel 3");
    EXPECT_STREQ(s.trkinfo[20].name, "Channel 10");
    EXPECT_TRUE(s.patinfo[21].empty()) << "the end marker is no channel of its own";
    EXPECT_EQ(s.patinfo[0].events.size(), 5u) << "the source outside the range is untouched";
}

TEST(Separate, StopsAtTheLastTrackAndMayOverwriteItsOwnSource) {
    Song s;
    std::vector<Event> ev;
    for (uint8_t ch = 0; ch < 4; ++ch) ev.push_back(Event{uint8_t(0x90 | ch), ch * 10u, 60, 1, 0});
    ev.push_back(Event{DATA_END, 100, 0, 0, 0});
    ASSERT_EQ(replace_track_events(s, 62, ev), Msg::none);
    // Track 62 is both the source and the first destination, so the call gets a copy that filling
    // the track cannot change.
    const std::vector<Event> scratch = s.patinfo[62].events;
    // Tracks 62 and 63 are the last two, so two of the four channels find a place and the others
    // are left out.
    EXPECT_EQ(separate_channels(s, scratch, 62), 2);
    EXPECT_EQ(s.patinfo[62].events.front().status, 0x90);
    EXPECT_EQ(s.patinfo[62].events.size(), 2u);
    EXPECT_EQ(s.patinfo[63].events.front().status, 0x91);
}

TEST(Strip, NotesOfChannelFiveGoAndNothingElse) {
    Song s;
    ASSERT_EQ(replace_track_events(s, 1,
                                   track_of({{0x94, 0, 60, 90, 0},
                                             {0x95, 0, 61, 90, 0},
                                             {0xB4, 10, 7, 100, 0},
                                             {0x84, 20, 60, 0, 0},
                                             {0x85, 20, 61, 0, 0},
                                             {0xA4, 30, 60, 5, 0}},
                                            480)),
              Msg::none);
    // Channel 5 is the low nibble 4, so 0x94 and 0x84 go and are counted. The key aftertouch 0xA4
    // is no note and stays, which leaves 7 - 2 = 5 events with the end marker.
    EXPECT_EQ(strip_track(s, 1, StripKind::note, 5), 2u);
    const auto& e = s.patinfo[1].events;
    ASSERT_EQ(e.size(), 5u);
    for (const Event& x : e)
        EXPECT_FALSE((x.status & 0x0F) == 4 && (x.status & 0xE0) == 0x80)
            << std::hex << int(x.status);
    EXPECT_EQ(e[0].status, 0x95);
    EXPECT_EQ(e[1].status, 0xB4) << "a controller of channel 5 is no note";
    EXPECT_EQ(e[2].status, 0x85);
    EXPECT_EQ(e[4].status, DATA_END);
    EXPECT_EQ(strip_track(s, 1, StripKind::pitch_bend, 0), 0u) << "nothing matches: unchanged";
}

TEST(Strip, KindsMatchTheirStatusBytes) {
    // Channels count from 1 and 0 stands for any: 0x8F is a note-off of channel 16, so 16 matches
    // and 15 does not. Sysex has no channel, so 0xF0 matches whichever one is asked for.
    const struct {
        StripKind kind;
        uint8_t status;
        int channel;
        bool match;
    } cases[] = {
        {StripKind::note, 0x90, 0, true},           {StripKind::note, 0x8F, 16, true},
        {StripKind::note, 0x8F, 15, false},         {StripKind::channel_aftertouch, 0xD3, 4, true},
        {StripKind::key_aftertouch, 0xA0, 0, true}, {StripKind::pitch_bend, 0xE1, 2, true},
        {StripKind::control, 0xB0, 0, true},        {StripKind::program, 0xC5, 6, true},
        {StripKind::program, 0xB5, 6, false},       {StripKind::sysex, 0xF0, 3, true},
        {StripKind::sysex, DATA_END, 0, false},     {StripKind::note, 0xF0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strip_matches(Event{c.status, 0, 0, 0, 0}, c.kind, c.channel), c.match)
            << std::hex << int(c.status) << " channel " << std::dec << c.channel;
}

TEST(Merge, EventsInTimeOrderSourceFirstAndTheLimitHolds) {
    Song s;
    ASSERT_EQ(replace_track_events(s, 0, track_of({{0x90, 10, 1, 1, 0}, {0x90, 20, 2, 1, 0}}, 480)),
              Msg::none);
    ASSERT_EQ(replace_track_events(s, 1, track_of({{0x91, 10, 3, 1, 0}, {0x91, 15, 4, 1, 0}}, 960)),
              Msg::none);
    // Track 0 goes into track 1. Both have an event at tick 10 and the source's comes first, so
    // data1 reads 1, 3, 4, 2, followed by a single end marker at 960, the later of the two ends.
    ASSERT_EQ(merge_track(s, 0, 1), Msg::none);
    const auto& e = s.patinfo[1].events;
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].data1, 1);
    EXPECT_EQ(e[1].data1, 3);
    EXPECT_EQ(e[2].data1, 4);
    EXPECT_EQ(e[3].data1, 2);
    EXPECT_EQ(e[4].time, 960u);
    EXPECT_EQ(s.patinfo[0].events.size(), 3u);

    // 127999 events and 2 more would make 128001 with one end marker.
    std::vector<Event> big(kMaxEvents - 1, Event{0x90, 0, 60, 1, 0});
    // The list has no end marker, yet num_events then reads kMaxEvents: one was added, and it
    // counts towards the limit.
    ASSERT_EQ(replace_track_events(s, 2, big), Msg::none);
    ASSERT_EQ(s.patinfo[2].num_events(), kMaxEvents);
    const auto before = s.patinfo[2].events.size();
    EXPECT_EQ(merge_track(s, 0, 2), Msg::too_many_events);
    EXPECT_EQ(s.patinfo[2].events.size(), before);
    ASSERT_EQ(replace_track_events(s, 3, track_of({{0x90, 1, 1, 1, 0}}, 2)), Msg::none);
    // Taking one note-on from the front leaves kMaxEvents - 2 of them; the one event of track 3
    // and the end marker bring the total to exactly kMaxEvents.
    s.patinfo[2].events.erase(s.patinfo[2].events.begin());
    EXPECT_EQ(merge_track(s, 3, 2), Msg::none) << "exactly the limit is allowed";
    EXPECT_EQ(s.patinfo[2].num_events(), kMaxEvents);
}

TEST(Copy, EventsWithTheirOwnSysexAndTheWholeRecord) {
    Song s;
    bool ok = false;
    const uint8_t data[] = {0x41, 0x10, 0x42};
    const uint16_t h = s.sysex.create(data, ok);
    ASSERT_TRUE(ok);
    Event sx{SYSEX, 5, 0, 0, 0};
    // The event holds a handle, not the bytes. A copied track therefore needs a new handle with
    // equal bytes, or erasing one track would take the other's data.
    set_sysex_handle(sx, h);
    ASSERT_EQ(replace_track_events(s, 0, track_of({sx}, 480)), Msg::none);
    std::strcpy(s.trkinfo[0].name, "Lead");
    s.trkinfo[0].selected = 1;
    s.trkinfo[0].patch = 9;
    ASSERT_EQ(copy_track(s, 0, 7), Msg::none);
    EXPECT_STREQ(s.trkinfo[7].name, "Lead");
    EXPECT_EQ(s.trkinfo[7].patch, 9);
    EXPECT_EQ(s.trkinfo[7].selected, 0);
    const uint16_t copy = sysex_handle(s.patinfo[7].events[0]);
    EXPECT_NE(copy, h);
    EXPECT_EQ(s.sysex.bytes(copy), s.sysex.bytes(h));
    erase_sheet_track(s, 0);
    EXPECT_TRUE(s.sysex.valid(copy)) << "erasing the source keeps the copy's data";
}

TEST(MuteMap, SixtyFourEntriesOfTwoBytesAndShortFilesSetWhatTheyHold) {
    Song s;
    s.trkinfo[0].play_status = 1;
    s.trkinfo[1].play_status = 2;
    s.trkinfo[2].play_status = 0;
    const std::vector<uint8_t> bytes = mute_map_bytes(s);
    // Entry i takes bytes 2i and 2i + 1, low byte first, so the status 2 of trkinfo[1] stands at
    // byte 2.
    ASSERT_EQ(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[6], 1) << "track 4 has the default status";
    Song t;
    // Status 2 differs from the default 1 and from the map's values, so an untouched track can be
    // told apart. The six bytes below are three entries: 1, 0 and 1.
    for (TrkInfo& i : t.trkinfo) i.play_status = 2;
    EXPECT_EQ(apply_mute_map(t, {1, 0, 0, 0, 1, 0}), 3);
    EXPECT_EQ(t.trkinfo[0].play_status, 1);
    EXPECT_EQ(t.trkinfo[1].play_status, 0);
    EXPECT_EQ(t.trkinfo[2].play_status, 1);
    EXPECT_EQ(t.trkinfo[3].play_status, 2) << "past the file's entries nothing changes";
}

TEST(Links, ZeroEndsTheListAndSixtyFourLinesAtMost) {
    TrkInfo t;
    t.links[0] = 3, t.links[1] = 5, t.links[2] = 0;
    LinksList l = LinksList::from(t);
    EXPECT_EQ(l.lines(), (std::vector<int>{3, 5, 0}));
    EXPECT_FALSE(l.remove(2)) << "the 0 line stays";
    EXPECT_FALSE(l.insert(0, 65));
    EXPECT_FALSE(l.insert(0, 0));
    EXPECT_TRUE(l.insert(99, 7)) << "past the end goes before the 0";
    EXPECT_EQ(l.lines(), (std::vector<int>{3, 5, 7, 0}));
    while (l.lines().size() < 64) ASSERT_TRUE(l.insert(0, 1));
    // 64 lines are 63 links and the closing 0, so a further insert is refused.
    EXPECT_FALSE(l.insert(0, 1));
    TrkInfo own;
    own.links[0] = 9;
    LinksList single = LinksList::from(own);
    EXPECT_FALSE(single.first_is_zero());
    ASSERT_TRUE(single.remove(0));
    EXPECT_TRUE(single.first_is_zero());
    l.store(t);
    // Sixty inserts at the front pushed 7 from index 2 to 62, with the 0 behind it at 63.
    EXPECT_EQ(t.links[62], 7);
    EXPECT_EQ(t.links[63], 0);
}

} // namespace
} // namespace virella
