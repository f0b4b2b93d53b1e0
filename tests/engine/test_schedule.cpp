// The merge of the tracks into the sequencer client's ring, read back record by record: modes,
// links, solo, transpose, channel override, system exclusive and the end-of-song marker.
#include "support.h"

namespace virella::test {
namespace {

// Builds a song from a table row, lets the engine merge its tracks into the output ring, and
// compares the ring's records with the expected strings. A row lists its tracks in these structs,
// whose defaults describe a linear, playing track on port 0 without transposition. The test copies
// them into the song before it opens the engine and fills the ring from the row's position. It
// also checks that the run is marked as done, so the ring must hold the whole song up to its end
// marker.
struct TrackSetup {
    int track;
    std::vector<Event> events;
    uint8_t mode = mode_linear;
    uint8_t play_status = play_status_play;
    // Zero keeps the channel of the events. Other values count from one, so 2 turns 0x90 into
    // 0x91.
    uint8_t channel = 0;
    int8_t pitch = 0;
    // Entries are one-based track numbers, and a zero ends the list.
    std::vector<uint16_t> links = {};
    uint8_t port = 0;
};

struct ScheduleCase {
    // Also serves as the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    std::vector<TrackSetup> tracks;
    // One-based, with zero for no solo: 1 lets track index 0 be heard.
    uint8_t solo = 0;
    uint32_t position = 0;
    // Records read as status, tick, port and data bytes in hex, so "90@240 p0 3F 01" is key 63 at
    // tick 240. The end marker is a bare "FC".
    std::vector<std::string> expected;
};

class Schedule : public EngineTest, public ::testing::WithParamInterface<ScheduleCase> {};

// In LinkThreeFiveZero, entries 3 and 5 play track indexes 2 and 4, though both are muted. The
// first lasts 480 ticks, so the event at 10 in the second comes out at 490. The zero stops the
// list before the 7, and the linking track's own note is not played. In the transpose case 60 + 12
// gives 72 (48 hex), while 120 + 12 would pass 127 and leaves the key at 78 hex.
std::vector<ScheduleCase> schedule_cases() {
    // The locate case starts at 480. The loop of 200 ticks is then in its pass from 400, so its
    // event at 100 comes next at 500, and it repeats until the linear track ends at 960. The link
    // track plays a 100-tick track seven times and so ends at 700: its event at 10 has passed at
    // 410 and sounds at 510 and 610.
    return {
        {"TwoTracksAtTheSameTickLowerTrackFirst",
         {{1, track_of({ev(0x91, 0, 61, 1), ev(0x91, 240, 62, 1)}, 480)},
          {0, track_of({ev(0x90, 0, 60, 1), ev(0x90, 240, 63, 1)}, 480)},
          {5, track_of({ev(0x95, 240, 64, 1)}, 480)}},
         0,
         0,
         {"90@0 p0 3C 01", "91@0 p0 3D 01", "90@240 p0 3F 01", "91@240 p0 3E 01", "95@240 p0 40 01",
          "FC"}},
        {"LoopTrackAlonePlaysOnePassThenTheMarker",
         {{0, track_of({ev(0x90, 0, 60, 1), ev(0x80, 100, 60, 0)}, 480), mode_loop}},
         0,
         0,
         {"90@0 p0 3C 01", "80@100 p0 3C 00", "FC"}},
        {"LoopTrackRepeatsWhileALinearTrackPlays",
         {{0, track_of({ev(0x90, 0, 60, 1)}, 480), mode_loop},
          {1, track_of({ev(0x91, 100, 70, 1)}, 1920)}},
         0,
         0,
         {"90@0 p0 3C 01", "91@100 p0 46 01", "90@480 p0 3C 01", "90@960 p0 3C 01",
          "90@1440 p0 3C 01", "90@1920 p0 3C 01", "FC"}},
        {"LoopTrackOfLengthZeroEnds",
         {{0, track_of({ev(0x90, 0, 60, 1)}, 0), mode_loop},
          {1, track_of({ev(0x91, 0, 70, 1), ev(0x91, 960, 71, 1)}, 1920)}},
         0,
         0,
         {"90@0 p0 3C 01", "91@0 p0 46 01", "91@960 p0 47 01", "FC"}},
        {"LinkThreeFiveZero",
         {{0, track_of({ev(0x90, 0, 1, 1)}, 10), mode_link, play_status_play, 0, 0, {3, 5, 0, 7}},
          {2, track_of({ev(0x92, 0, 30, 1), ev(0x92, 100, 31, 1)}, 480), mode_linear,
           play_status_mute},
          {4, track_of({ev(0x94, 10, 50, 1)}, 200), mode_linear, play_status_mute},
          {6, track_of({ev(0x96, 5, 70, 1)}, 200), mode_linear, play_status_mute}},
         0,
         0,
         {"92@0 p0 1E 01", "92@100 p0 1F 01", "94@490 p0 32 01", "FC"}},
        {"LinkWhoseFirstEntryIsZeroPlaysNothing",
         {{0, track_of({ev(0x90, 0, 1, 1)}, 10), mode_link, play_status_play, 0, 0, {0, 2}},
          {1, track_of({ev(0x91, 50, 2, 1)}, 100)}},
         0,
         0,
         {"91@50 p0 02 01", "FC"}},
        {"ChannelOverrideLeavesSystemExclusiveUnchanged",
         {{0,
           track_of({ev(0x90, 0, 60, 100), ev(SYSEX, 10), ev(0xB3, 15, 7, 90), ev(0x80, 20, 60, 0)},
                    480),
           mode_linear, play_status_play, 2}},
         0,
         0,
         {"91@0 p0 3C 64", "F0@10 p0 7E 7F 09 01", "F7@0 p0", "B1@15 p0 07 5A", "81@20 p0 3C 00",
          "FC"}},
        {"SoloSendsOneTrackAndTheMarkerStillEndsTheSong",
         {{0, track_of({ev(0x90, 0, 60, 1)}, 480)},
          {1, track_of({ev(0x91, 0, 61, 1), ev(0x91, 960, 62, 1)}, 1920)}},
         1,
         0,
         {"90@0 p0 3C 01", "FC"}},
        {"SoloedTrackEndingLastStoresTheMarker",
         {{0, track_of({ev(0x90, 0, 60, 1), ev(0x90, 900, 61, 1)}, 1920)},
          {1, track_of({ev(0x91, 0, 61, 1)}, 480)}},
         2,
         0,
         {"91@0 p0 3D 01", "FC"}},
        {"TransposeKeepsNotesThatWouldLeaveTheRange",
         {{0,
           track_of(
               {ev(0x90, 0, 60, 1), ev(0x90, 0, 120, 1), ev(0x80, 10, 120, 0), ev(0xA0, 20, 60, 5)},
               480),
           mode_linear, play_status_play, 0, 12}},
         0,
         0,
         {"90@0 p0 48 01", "90@0 p0 78 01", "80@10 p0 78 00", "A0@20 p0 3C 05", "FC"}},
        {"MutedAndSetupTracksDoNotPlay",
         {{0, track_of({ev(0x90, 0, 60, 1)}, 480), mode_linear, play_status_mute},
          {1, track_of({ev(0x91, 0, 61, 1)}, 480), mode_setup},
          {2, track_of({ev(0x92, 5, 62, 1)}, 480), mode_linear, play_status_play, 0, 0, {}, 3}},
         0,
         0,
         {"92@5 p3 3E 01", "FC"}},
        {"LocatePlaysEventsExactlyAtThePosition",
         {{0, track_of({ev(0x90, 0, 60, 1), ev(0x90, 480, 61, 1), ev(0x90, 481, 62, 1)}, 960)},
          {1, track_of({ev(0x91, 0, 70, 1), ev(0x91, 100, 71, 1)}, 200), mode_loop},
          {2,
           track_of({ev(0x92, 10, 1, 1)}, 100),
           mode_link,
           play_status_play,
           0,
           0,
           {3, 3, 3, 3, 3, 3, 3}}},
         0,
         480,
         {"90@480 p0 3D 01", "90@481 p0 3E 01", "91@500 p0 47 01", "92@510 p0 01 01",
          "91@600 p0 46 01", "92@610 p0 01 01", "91@700 p0 47 01", "91@800 p0 46 01",
          "91@900 p0 47 01", "FC"}},
    };
}

TEST_P(Schedule, RingHoldsTheMergedStream) {
    const ScheduleCase& c = GetParam();
    bool ok = true;
    const uint16_t sysex = song_.sysex.create(std::vector<uint8_t>{0x7E, 0x7F, 0x09, 0x01}, ok);
    ASSERT_TRUE(ok);
    for (const TrackSetup& t : c.tracks) {
        // A copy, because the parameter is const and the handle of the exclusive chain is known
        // only now.
        std::vector<Event> events = t.events;
        for (Event& e : events)
            if (e.status == SYSEX) set_sysex_handle(e, sysex);
        set_track(t.track, events);
        TrkInfo& info = song_.trkinfo[size_t(t.track)];
        info.mode = t.mode;
        info.play_status = t.play_status;
        info.channel = t.channel;
        info.pitch = t.pitch;
        info.port = t.port;
        // Cleared first, so that a row's shorter list is followed by the zero that ends it.
        std::fill(std::begin(info.links), std::end(info.links), uint16_t(0));
        for (size_t i = 0; i < t.links.size(); ++i) info.links[i] = t.links[i];
    }
    song_.solo_track = c.solo;
    open();
    locate_fill(c.position);
    EXPECT_EQ(timed_records(engine_->sequencer_out()), c.expected);
    EXPECT_TRUE(engine_->run().song_done);
}

INSTANTIATE_TEST_SUITE_P(Engine, Schedule, ::testing::ValuesIn(schedule_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace virella::test
