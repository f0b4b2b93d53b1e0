// What the faders show from the song: the track settings on a rescan, the controller's changes
// followed forward from each track's resume point, and resume points that survive edits.
#include "fader_follow.h"

#include <gtest/gtest.h>

namespace virella {
namespace {

Song song_with(int track, uint8_t channel, std::vector<Event> events) {
    Song s;
    s.trkinfo[size_t(track)].channel = channel;
    events.push_back(Event{DATA_END, events.empty() ? 0 : events.back().time, 0, 0, 0});
    s.patinfo[size_t(track)].events = events;
    return s;
}

Event cc(uint8_t channel0, uint32_t time, uint8_t controller, uint8_t value) {
    return Event{uint8_t(0xB0 | channel0), time, controller, value, 0};
}

TEST(FaderFollow, ARescanReadsTheStoredSettingsAsValueMinusOne) {
    struct Case {
        const char* what;
        uint8_t volume, pan;
        int controller;
        int expected; // on fader 3
    } cases[] = {
        {"volume 100 is stored as 101", 101, 64, 7, 100},
        {"volume 0 is stored as 1", 1, 64, 7, 0},
        {"stored 0 means no volume setting", 0, 64, 7, 0},
        {"the largest volume", 128, 64, 7, 127},
        {"pan is stored as it is", 101, 20, 10, 20},
        {"pan of +64 is limited to 127", 101, 128, 10, 127},
        {"another controller ignores the settings", 101, 20, 1, 0},
    };
    for (const Case& c : cases) {
        Song s = song_with(0, 3, {});
        s.trkinfo[0].volume = c.volume;
        s.trkinfo[0].pan = c.pan;
        FaderFollow f;
        f.rescan(s, 0, c.controller);
        EXPECT_EQ(f.value(2), c.expected) << c.what;
    }
}

TEST(FaderFollow, TheSettingComesBeforeTheTracksChanges) {
    Song s = song_with(0, 3, {cc(0, 100, 7, 40)});
    s.trkinfo[0].volume = 101;
    FaderFollow f;
    EXPECT_EQ(f.rescan(s, 0, 7), 1u << 2);
    EXPECT_EQ(f.value(2), 100);
    s.song_position = 101;
    EXPECT_EQ(f.follow(s, 0, 7), 1u << 2);
    EXPECT_EQ(f.value(2), 40); // the event is on channel 1; the track plays it on channel 3
}

TEST(FaderFollow, OnlyPlayingTracksOnThePortCount) {
    struct Case {
        const char* what;
        uint8_t status, port;
        int fader_port;
        int expected;
    } cases[] = {
        {"playing on the port", 1, 1, 1, 55},
        {"muted", 2, 1, 1, 0},
        {"on another port", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        Song s = song_with(5, 0, {cc(9, 10, 7, 55)});
        s.trkinfo[5].play_status = c.status;
        s.trkinfo[5].port = c.port;
        s.song_position = 20;
        FaderFollow f;
        f.rescan(s, c.fader_port, 7);
        EXPECT_EQ(f.value(9), c.expected) << c.what;
    }
}

TEST(FaderFollow, FollowsForwardOnlyAndARescanGoesBack) {
    Song s =
        song_with(0, 0, {cc(1, 0, 7, 10), cc(1, 100, 7, 20), cc(1, 100, 1, 99), cc(1, 200, 7, 30)});
    FaderFollow f;
    f.rescan(s, 0, 7);
    struct Step {
        uint32_t position;
        bool rescan;
        int expected;
        uint32_t resume;
    } steps[] = {
        {50, false, 10, 1},  {100, false, 20, 3}, // the events at the position are what a start
                                                  // there plays first
        {150, false, 20, 3}, {500, false, 30, 4}, // the resume point stays on the end
        {50, false, 30, 4},                       // backwards: nothing changes
        {120, false, 30, 4}, {50, true, 10, 1},   {0, true, 10, 1},
    };
    for (const Step& st : steps) {
        s.song_position = st.position;
        if (st.rescan)
            f.rescan(s, 0, 7);
        else
            f.follow(s, 0, 7);
        EXPECT_EQ(f.value(1), st.expected) << "at " << st.position;
        EXPECT_EQ(f.resume(0), st.resume) << "at " << st.position;
    }
}

// An edit between two follows: the resume point left by the last scan no longer stands where
// it did, and following on must start again from the position it stood for.
TEST(FaderFollow, AResumePointLeftByAnEditIsRecomputed) {
    struct Case {
        const char* what;
        std::vector<Event> after_edit;
        int expected;
    } cases[] = {
        {"events cut before it: the point is past the end", {cc(0, 300, 7, 20)}, 20},
        {"events moved before the position: the point is inside them",
         {cc(0, 10, 7, 1), cc(0, 20, 7, 2), cc(0, 30, 7, 3)},
         15},
        {"an event inserted just after the position",
         {cc(0, 100, 7, 10), cc(0, 150, 7, 15), cc(0, 210, 7, 77)},
         77},
    };
    for (const Case& c : cases) {
        Song s = song_with(0, 0, {cc(0, 100, 7, 10), cc(0, 150, 7, 15), cc(0, 300, 7, 20)});
        s.song_position = 200;
        FaderFollow f;
        f.rescan(s, 0, 7);
        ASSERT_EQ(f.value(0), 15);
        std::vector<Event> edited = c.after_edit;
        edited.push_back(Event{DATA_END, 400, 0, 0, 0});
        s.patinfo[0].events = edited;
        s.song_position = 400;
        f.follow(s, 0, 7);
        EXPECT_EQ(f.value(0), c.expected) << c.what;
        EXPECT_EQ(f.resume(0), s.patinfo[0].num_events() - 1) << c.what;
    }
}

} // namespace
} // namespace virella
