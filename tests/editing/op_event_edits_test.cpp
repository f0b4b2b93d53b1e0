// The single-event edits shared with the event list and the graphic editors.
#include "op_fixture.h"

#include <gtest/gtest.h>

namespace virella::editing::test {
namespace {

// Checks edits that name a track and an event or a tick range directly, with no regions, filter or
// selection passed in. A new event goes in front of those already at its tick, and for a note this
// holds at both ends: 64 starts at 480 ahead of 62, and its note-off at 480 + 120 = 600 comes
// ahead of the one there.
TEST(InsertEvent, ANoteBringsItsSilentNoteOffBeforeEventsOfTheSameTime) {
    OpFixture f;
    f.set(0,
          {ev(0xB0, 0, 7, 100), ev(0x90, 480, 62, 90), ev(0x90, 600, 62, 0), ev(DATA_END, 1920)});
    EXPECT_EQ(insert_event(f.song, 0, ev(0x91, 480, 64, 80), 120), Msg::none);
    EXPECT_EQ(f.track(0), "B0@0:7/100 91@480:64/80 90@480:62/90 91@600:64/0 90@600:62/0 "
                          "FC@1920:0/0");
    // A program change has no note-off, so the length 999 has no effect: four events, two for the
    // note and one here make seven.
    EXPECT_EQ(insert_event(f.song, 0, ev(0xC0, 0, 5), 999), Msg::none);
    EXPECT_EQ(f.song.patinfo[0].events[0].status, 0xC0);
    EXPECT_EQ(f.song.patinfo[0].num_events(), 7u);
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

// A 4/4 bar at 480 ticks per quarter is 1920 ticks. The note-off falls at 2100, so the end marker
// goes to the next bar line, 3840.
TEST(InsertEvent, AnEmptyTrackEndsOnTheBarLineAfterTheNewNote) {
    OpFixture f;
    EXPECT_EQ(insert_event(f.song, 9, ev(0x90, 2000, 60, 90), 100), Msg::none);
    EXPECT_EQ(f.track(9), "90@2000:60/90 90@2100:60/0 FC@3840:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 9));
}

TEST(InsertEvent, ATrackAt127999EventsTakesOneMoreEventButNotANote) {
    OpFixture f;
    std::vector<Event> full(kMaxEvents - 1, ev(0xB0, 0, 7, 1));
    full.back() = ev(DATA_END, 0);
    f.set(0, full);
    ASSERT_EQ(f.song.patinfo[0].num_events(), 127999u);
    // A note needs two places and only one is left, so neither half goes in; a note-on alone would
    // sound without end.
    EXPECT_EQ(insert_event(f.song, 0, ev(0x90, 10, 60, 90), 10), Msg::too_many_events);
    EXPECT_EQ(f.song.patinfo[0].num_events(), 127999u);
    EXPECT_EQ(insert_event(f.song, 0, ev(0xB0, 10, 7, 2), 0), Msg::none);
    EXPECT_EQ(f.song.patinfo[0].num_events(), kMaxEvents);
    EXPECT_EQ(insert_event(f.song, 0, ev(0xB0, 10, 7, 3), 0), Msg::too_many_events);
    EXPECT_EQ(f.song.patinfo[0].num_events(), kMaxEvents);
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

TEST(InsertEvent, RefusesAnEndMarkerOrAMarkedStatus) {
    OpFixture f;
    EXPECT_EQ(insert_event(f.song, 0, ev(DATA_END, 10), 0), Msg::invalid_entry);
    // 0x10 is a note-on status with its top bit cleared, the form a processed mark gives it.
    EXPECT_EQ(insert_event(f.song, 0, ev(0x10, 10, 60, 90), 0), Msg::invalid_entry);
    EXPECT_EQ(insert_event(f.song, 64, ev(0xB0, 10), 0), Msg::invalid_entry);
    EXPECT_TRUE(f.song.patinfo[0].empty());
}

TEST(DeleteEvent, ANoteOnTakesItsNoteOffAndSystemExclusiveItsData) {
    OpFixture f;
    bool ok = false;
    const uint8_t data[] = {0x7E, 0x00};
    const uint16_t chain = f.song.sysex.create(data, ok);
    Event sx = ev(SYSEX, 5);
    set_sysex_handle(sx, chain);
    f.set(0, {ev(0x90, 0, 60, 90), sx, ev(0x90, 10, 62, 90), ev(0x80, 20, 60), ev(0x80, 30, 62),
              ev(DATA_END, 1920)});
    delete_event(f.song, 0, 0);
    EXPECT_EQ(f.track(0), text({sx}) + " 90@10:62/90 80@30:62/0 FC@1920:0/0");
    // The first deletion also took the note-off at 20, so the system-exclusive event is now at
    // index 0. Its chain must be released with it, or its blocks would stay in use with no event
    // pointing to them.
    delete_event(f.song, 0, 0);
    EXPECT_FALSE(f.song.sysex.valid(chain));
    EXPECT_EQ(f.track(0), "90@10:62/90 80@30:62/0 FC@1920:0/0");
    delete_event(f.song, 0, 2); // the end marker stays
    EXPECT_EQ(f.song.patinfo[0].num_events(), 3u);
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

// Channels count from 0 here, unlike in rechannel(). The range is 100 to 300, so the pitch bends
// on exactly those ticks go, while controller 7 at 400 stays.
TEST(DeleteInRange, RemovesTheKindOrControllerOfTheChannelWithinInclusiveEnds) {
    struct Case {
        const char* what;
        bool controller;
        uint8_t kind_or_number;
        uint8_t channel;
        std::string out;
    };
    const Case cases[] = {
        {"pitch bend of channel 1", false, 0xE0, 0,
         "B0@100:7/1 B0@200:10/2 E1@250:0/64 B0@400:7/3 FC@1920:0/0"},
        {"the kind as a nibble", false, 0xE, 1,
         "E0@100:0/64 B0@100:7/1 B0@200:10/2 E0@300:0/64 B0@400:7/3 FC@1920:0/0"},
        {"controller 7 of channel 1", true, 7, 0,
         "E0@100:0/64 B0@200:10/2 E1@250:0/64 E0@300:0/64 B0@400:7/3 FC@1920:0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpFixture f;
        f.set(0, {ev(0xE0, 100, 0, 64), ev(0xB0, 100, 7, 1), ev(0xB0, 200, 10, 2),
                  ev(0xE1, 250, 0, 64), ev(0xE0, 300, 0, 64), ev(0xB0, 400, 7, 3),
                  ev(DATA_END, 1920)});
        const Msg m =
            c.controller
                ? delete_controller_in_range(f.song, 0, c.kind_or_number, c.channel, 100, 300)
                : delete_kind_in_range(f.song, 0, c.kind_or_number, c.channel, 100, 300);
        EXPECT_EQ(m, Msg::none);
        EXPECT_EQ(f.track(0), c.out);
        EXPECT_TRUE(track_is_tidy(f.song, 0));
    }
}

TEST(DeleteInRange, NotesGoWholeSoNoneIsLeftSounding) {
    OpFixture f;
    f.set(0, {ev(0x90, 0, 60, 90), ev(0x90, 100, 62, 90), ev(0x90, 150, 60, 0),
              ev(0x90, 500, 62, 0), ev(DATA_END, 1920)});
    // The note-on at 100 takes its note-off at 500 along from outside the range. The note-off at
    // 150 stays, because its note-on at 0 is not deleted.
    EXPECT_EQ(delete_kind_in_range(f.song, 0, 0x90, 0, 100, 200), Msg::none);
    EXPECT_EQ(f.track(0), "90@0:60/90 90@150:60/0 FC@1920:0/0");
    EXPECT_TRUE(track_is_tidy(f.song, 0));
}

} // namespace
} // namespace virella::editing::test
