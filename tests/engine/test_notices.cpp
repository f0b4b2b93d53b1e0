// The engine's reactions to the manager's notices, its frame timer, the input drain and the
// immediate sends of the track dialogs and editors.
#include "support.h"

#include "ring_io.h"

namespace virella::test {
namespace {

// Checks how the engine reacts to the manager's notices and to its own timers, by the traces it
// leaves in the view, the link, the song and the rings. The fixture loads track 0 with two notes,
// at ticks 0 and 960, before it opens the manager, and the tests that look at the output ring rely
// on those two. A notice reaches the engine in one of two ways: notice() hands it straight to the
// handler and returns its answer, while pump() delivers what is queued, including notices that the
// engine's own calls cause. Tests that depend on the manager's replies therefore have to pump
// before they look at the result.
class Notices : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        set_track(0, track_of({ev(0x90, 0, 60, 1), ev(0x90, 960, 61, 1)}, 1920));
        open();
    }
    int32_t notice(uint16_t msg, uint16_t wparam, int64_t lparam) {
        return engine_->handle_notice(ManagerNotice{1, msg, wparam, lparam});
    }
    // Input records as the manager writes them: status, input port, 4-byte time, data.
    void input(std::initializer_list<std::vector<uint8_t>> messages) {
        // {0x90, 60, 100} becomes the eight bytes 90 03 10 00 00 00 3C 64. A failed assertion here
        // leaves this helper, not the test that called it.
        for (const std::vector<uint8_t>& m : messages) {
            std::vector<uint8_t> record = {m[0], 3, 0x10, 0, 0, 0};
            record.insert(record.end(), m.begin() + 1, m.end());
            ASSERT_TRUE(ring_io::put(engine_->sequencer_in(), record));
        }
    }
};

TEST_F(Notices, InputBecomesCommandsForTheActiveWindow) {
    // The messages without a command (pitch bend, exclusive data, its end, channel pressure) stand
    // before the last note-on, so that note arrives only if they are read past and not stopped at.
    input({{0x90, 60, 100},
           {0x80, 60, 64},
           {0x91, 62, 0},
           {0xB2, 7, 99},
           {0xC3, 12},
           {0xE0, 0, 64},
           {0xF0, 0x7E, 0x01},
           {0xF7},
           {0xD0, 5},
           {0x92, 1, 2}});
    // One notice stands for all ten records: the drain has to go on until the ring is empty.
    link_->post_message(1, PXM_INPUT, uint16_t(engine_->sequencer_client()), 0);
    pump();
    using C = std::pair<uint16_t, uint32_t>;
    // A note's command carries key x 256 + velocity, so key 60 at 100 gives 15460. A note-on with
    // velocity 0 arrives as the note-off command 1203, a controller gives its number without its
    // value, and the channel appears in none of them.
    EXPECT_EQ(view_.commands, (std::vector<C>{{1200, 60 * 256 + 100},
                                              {1203, 60 * 256 + 64},
                                              {1203, 62 * 256},
                                              {1201, 7},
                                              {1202, 12},
                                              {1200, 1 * 256 + 2}}));
    EXPECT_TRUE(ring_io::empty(engine_->sequencer_in()));
}

// The displays ask for these on every position notice: the manager is asked once, and its
// setting notices keep the answer; a clock start or stop asks again.
TEST_F(Notices, SyncModeAndFastForwardAreAskedOnceThenFollowTheirNotices) {
    std::map<int16_t, int>& asked = link_->asked;
    // Opening may already have asked, so the counts start afresh here.
    asked.clear();
    // The expected value is read from the manager itself, past the link, and so does not add to
    // the link's count.
    EXPECT_EQ(engine_->sync_mode(), link_->manager().INFOMIDI(MS_SYNCMODE));
    EXPECT_FALSE(engine_->fast_forwarding());
    EXPECT_EQ(engine_->sync_mode(), 0);
    EXPECT_FALSE(engine_->fast_forwarding());
    EXPECT_EQ(asked[MS_SYNCMODE], 1);
    EXPECT_EQ(asked[MS_FASTFORWARD], 1);

    // The manager's own sync mode is still 0, so the 2 read below can come only from the notice.
    notice(PXM_SETTING, MS_SYNCMODE, 2);
    // The selector alone switches fast forward on; the value sent with it is 0.
    notice(PXM_SETTING, MS_FASTFORWARD, 0);
    EXPECT_EQ(engine_->sync_mode(), 2);
    EXPECT_TRUE(engine_->fast_forwarding());
    notice(PXM_SETTING, MS_NORMALSPEED, 0);
    EXPECT_FALSE(engine_->fast_forwarding());
    EXPECT_EQ(asked[MS_SYNCMODE], 1);
    EXPECT_EQ(asked[MS_FASTFORWARD], 1);

    notice(PXM_CLOCKSTOP, 0, 0);
    EXPECT_EQ(engine_->sync_mode(), 0); // the manager's own answer again
    EXPECT_EQ(asked[MS_SYNCMODE], 2);
}

TEST_F(Notices, InputIsLeftAloneBeforeStartUpIsComplete) {
    engine_->set_ready(false);
    input({{0x90, 60, 100}});
    // The record must stay in the ring, not be read and thrown away.
    notice(PXM_INPUT, 0, 0);
    EXPECT_TRUE(view_.commands.empty());
    EXPECT_FALSE(ring_io::empty(engine_->sequencer_in()));
}

struct SettingCase {
    uint16_t selector;
    int64_t value;
    const char* field;
    int expected;
};

TEST_F(Notices, SettingNoticesUpdateTheSongAndTheCurrentTrack) {
    // The cases run in order on one song, so an ignored value is seen by what the case before it
    // left: 0 ticks per beat keeps the unit 8 that 240 ticks gave, and port 0xFFFF keeps port 2.
    // Channel and port travel in the high word. The manager counts channels from 0 and the song
    // from 1, so 3 becomes 4, and 255 becomes 0, no channel.
    const SettingCase cases[] = {
        {MS_BPM, 97, "tempo", 97},
        {MS_BEATSPERBAR, 3, "meter_beats", 3},
        {MS_TICKSPERBEAT, 240, "meter_unit", 8},
        {MS_TICKSPERBEAT, 0, "meter_unit", 8}, // no unit has 0 ticks: ignored
        {MS_COUNTINBEATS, 2, "leadin_beats", 2},
        {MS_METRONOME, 1, "metro_play", 1},
        {MS_COUNTIN, 1, "leadin_record", 1},
        {PXS_INCHANNEL, 0 | (3 << 16), "channel", 4},
        {PXS_INCHANNEL, 0 | (255 << 16), "channel", 0},
        {PXS_INTHRU, 0 | (2 << 16), "port", 2},
        {PXS_INTHRU, 0 | (0xFFFFLL << 16), "port", 2},
    };
    // A track other than the first shows that channel and port go to the current track.
    song_.current_track = 5;
    for (const SettingCase& c : cases) {
        notice(PXM_SETTING, c.selector, c.value);
        const SongInfo& si = song_.songinfo;
        const TrkInfo& t = song_.trkinfo[5];
        const std::string f = c.field;
        // A field name not listed here reads the track's port.
        const int got = f == "tempo"           ? si.tempo
                        : f == "meter_beats"   ? si.meter_beats
                        : f == "meter_unit"    ? si.meter_unit
                        : f == "leadin_beats"  ? si.leadin_beats
                        : f == "metro_play"    ? si.metro_play
                        : f == "leadin_record" ? si.leadin_record
                        : f == "channel"       ? t.channel
                                               : t.port;
        EXPECT_EQ(got, c.expected) << "selector " << c.selector << " value " << c.value;
    }
}

TEST_F(Notices, ArmingARunIgnoresTheEchoOfItsOwnChanges) {
    // The two metronome settings differ, so an echo stored in the record setting would show.
    song_.songinfo.metro_play = 1;
    song_.songinfo.metro_record = 0;
    engine_->arm_run(false);
    pump(); // the manager's echoes: two for each selector
    EXPECT_EQ(song_.songinfo.metro_record, 0);
    notice(PXM_SETTING, MS_METRONOME, 0); // a change made elsewhere is taken
    EXPECT_EQ(song_.songinfo.metro_play, 0);
}

// The program runs its frame timer only while relocation_waiting() says a position waits.
TEST_F(Notices, PositionChosenWhileStoppedReachesTheManagerAfterEightFrames) {
    view_.relocations_wanted = 0;
    engine_->set_position(960);
    EXPECT_EQ(view_.relocations_wanted, 1);
    // Seven ticks must send nothing; the eighth, after the loop, sends the position.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(engine_->relocation_waiting()) << "tick " << i;
        engine_->frame_timer();
    }
    EXPECT_TRUE(link_->positions.empty());
    EXPECT_TRUE(engine_->relocation_waiting());
    engine_->frame_timer();
    EXPECT_FALSE(engine_->relocation_waiting()) << "the timer may stop";
    EXPECT_EQ(link_->positions, (std::vector<uint32_t>{960}));
    engine_->frame_timer();
    EXPECT_EQ(link_->positions.size(), 1u) << "sent once";
    pump(); // the position-set notice locates and fills
    EXPECT_FALSE(engine_->run().reposition_pending);
    EXPECT_EQ(engine_->relocation_counter(), 0);
    EXPECT_EQ(song_.song_position, 960u);
    // Event 1 is the note at 960, the first one at or after the new position, so the refilled ring
    // holds that note and the end mark but not the note at 0.
    EXPECT_EQ(song_.patinfo[0].current, 1u);
    EXPECT_EQ(timed_records(engine_->sequencer_out()),
              (std::vector<std::string>{"90@960 p0 3D 01", "FC"}));
}

TEST_F(Notices, ANewSongsPositionWaitsForTheFrameTimer) {
    view_.relocations_wanted = 0;
    engine_->begin_song(false);
    EXPECT_TRUE(engine_->relocation_waiting());
    EXPECT_EQ(view_.relocations_wanted, 1);
}

TEST_F(Notices, RewindPreparesAndRefillsFromTheTop) {
    // Filling from 960 first leaves the ring without the note at 0; finding both notes afterwards
    // shows that the ring was emptied and filled again.
    locate_fill(960);
    engine_->rewind();
    pump();
    EXPECT_EQ(song_.song_position, 0u);
    EXPECT_EQ(timed_records(engine_->sequencer_out()),
              (std::vector<std::string>{"90@0 p0 3C 01", "90@960 p0 3D 01", "FC"}));
}

TEST_F(Notices, ReleaseRequestGivesTheTempoMapBack) {
    // Without this the checks below would pass on a map that was never handed over.
    ASSERT_TRUE(song_.tempo_map_owned);
    EXPECT_EQ(notice(PXM_RELEASETEMPOMAP, 40, 0), 1);
    EXPECT_FALSE(song_.tempo_map_owned);
    EXPECT_EQ(link_->manager().tempo_map(), nullptr);
}

TEST_F(Notices, NotePreviewEndsThePreviousNoteAndEndsItselfOnItsTimer) {
    // Channel 4 in the song is 3 on the wire, hence the status 93 below.
    song_.trkinfo[3].channel = 4;
    song_.trkinfo[3].port = 0;
    capture_.clear();
    engine_->preview_note(ev(0x90, 0, 60, 90), 3);
    engine_->preview_note(ev(0x90, 0, 62, 91), 3);
    engine_->preview_timer();
    engine_->preview_timer(); // nothing sounds any more
    // The sent bytes need some idle turns to leave the interface before the capture is read.
    for (int i = 0; i < 3; ++i) link_->idle();
    // Notes end as note-ons with velocity 0, the first one before the second begins.
    EXPECT_EQ(split_messages(capture_.data()),
              (std::vector<std::string>{"93 3C 5A", "93 3C 00", "93 3E 5B", "93 3E 00"}));
    // Each note starts a 500 timer and its end stops it with 0; the second call of the timer adds
    // no entry.
    EXPECT_EQ(view_.timers, (std::vector<int>{500, 0, 500, 0}));
}

TEST_F(Notices, EchoFollowsTheCurrentTrack) {
    song_.current_track = 2;
    song_.trkinfo[2].channel = 10;
    song_.trkinfo[2].port = 0;
    engine_->route_echo();
    EXPECT_EQ(link_->manager().GETMIDIINCHANNEL(0), 9);
    song_.trkinfo[2].channel = 0;
    engine_->route_echo();
    EXPECT_EQ(link_->manager().GETMIDIINCHANNEL(0), 255) << "no channel override";
    // The starting state is read, not assumed, so the test holds whichever way echo is set at
    // first.
    const int32_t before = link_->INFOMIDI(MS_THRU);
    engine_->toggle_echo();
    EXPECT_EQ(link_->INFOMIDI(MS_THRU) != 0, before == 0);
    EXPECT_EQ(song_.songinfo.echo, before == 0 ? 1 : 0);
}

TEST_F(Notices, PlaybackDisabledMovesAndFillsNothing) {
    engine_->set_playback_disabled(true);
    notice(PXM_POSITION, 0, 960);
    EXPECT_NE(song_.song_position, 960u);
    notice(PXM_CLOCKSTART, 1, 0);
    EXPECT_TRUE(view_.buttons.empty());
}

} // namespace
} // namespace virella::test
