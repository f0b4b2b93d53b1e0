// Runs played through the manager under the test clock into the MPU-401 model: what leaves the
// interface before the clock starts (setup, chase) and after it (the song), and when.
#include "support.h"

#include <platform/clock.h>

namespace virella::test {
namespace {

class Playback : public EngineTest {
  protected:
    void quiet_setup() {
        song_.songinfo.zero_controllers = 0;
        song_.songinfo.send_volume = 0;
        song_.songinfo.send_pan = 0;
    }
    // Time (ms after the start) of the first interrupt at which the manager has reached a tick,
    // at 120 BPM and 480 ticks per beat with its 6 ms timer: interrupt k (from 1) is at song
    // tick trunc(6k x 480 / 500), and comes every 6 ms: the 1.193182 MHz timer's counts average
    // 6 x 1193.182, each at most one input clock (0.84 us) off the millisecond grid.
    static double due_ms_at_120(uint32_t tick) {
        uint32_t k = 1;
        while (144 * k / 25 < tick) ++k;
        return k * 6.0;
    }
};

TEST_F(Playback, ChaseSendsEveryControllerUpToThePositionAndPlaybackTheOneAtIt) {
    quiet_setup();
    set_track(0, track_of({ev(0xB0, 0, 7, 100), ev(0xC0, 240, 5), ev(0xB0, 300, 7, 80),
                           ev(0x90, 400, 50, 1), ev(0xB0, 480, 10, 20), ev(0x90, 480, 60, 100),
                           ev(0x80, 960, 60, 0), ev(0x80, 960, 50, 0)},
                          960));
    set_track(1, track_of({ev(0xB5, 100, 1, 16), ev(0xB5, 481, 1, 17)}, 960));
    song_.trkinfo[1].channel = 3;
    set_track(2, track_of({ev(0xB6, 0, 7, 1)}, 960));
    song_.trkinfo[2].play_status = play_status_mute;
    open();
    ASSERT_TRUE(play(480));
    EXPECT_EQ(before_start(),
              (std::vector<std::string>{"B0 07 64", "C0 05", "B0 07 50", "B0 0A 14", "B2 01 10"}));
    // The note-on at 400 lies before the position and is not played; its note-off still
    // leaves at 960. The click off ends the run.
    EXPECT_EQ(played_texts(), (std::vector<std::string>{"B0 0A 14", "90 3C 64", "B2 01 11",
                                                        "80 3C 00", "80 32 00", "99 25 00"}));
}

TEST_F(Playback, PrePlaybackSetupResetsEveryChannelThenSendsTrackSettings) {
    set_track(0, track_of({ev(0x91, 0, 60, 1), ev(0x81, 10, 60, 0)}, 480));
    TrkInfo& t = song_.trkinfo[0];
    t.channel = 2, t.patch = 11, t.bank = 301, t.volume = 101, t.pan = 200;
    song_.trkinfo[1].channel = 0, song_.trkinfo[1].volume = 50; // no channel: nothing sent
    song_.trkinfo[2].channel = 5, song_.trkinfo[2].play_status = play_status_mute;
    song_.songinfo.send_programs = 1;
    open();
    ASSERT_TRUE(play(0));
    std::vector<std::string> expected;
    for (int ch = 0; ch < 16; ++ch) {
        const std::string b = hex({uint8_t(0xB0 + ch)}), e = hex({uint8_t(0xE0 + ch)});
        for (const std::string& m :
             {b + " 79 00", b + " 01 00", e + " 00 40", b + " 08 40", b + " 0A 40", b + " 07 7F"})
            expected.push_back(m);
    }
    for (const char* m : {"B1 00 02", "B1 20 2C", "C1 0A", "B1 07 64", "B1 0A 7F"})
        expected.push_back(m);
    EXPECT_EQ(before_start(), expected);
}

TEST_F(Playback, FullOutputRingIsResumedAtTheNextNoticeWithNothingDropped) {
    quiet_setup();
    std::vector<Event> events;
    for (uint32_t i = 0; i < 5000; ++i) {
        events.push_back(ev(0x90, 4 * i, uint8_t(i % 128), uint8_t(1 + i % 127)));
        events.push_back(ev(0x80, 4 * i + 2, uint8_t(i % 128), 0));
    }
    events.push_back(Event{DATA_END, 20000, 0, 0, 0});
    set_track(0, events);
    open();
    locate_fill(0);
    EXPECT_FALSE(engine_->run().song_done);
    RINGBUF* ring = engine_->sequencer_out();
    EXPECT_LT(midiplx::ring::free_space(ring->size, ring->write, ring->read), 10)
        << "the first fill stops at a full ring";

    ASSERT_TRUE(play(0, 60000));
    const std::vector<WireMessage> got = played();
    ASSERT_EQ(got.size(), events.size()); // every event, then the click off at stop
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const Event& e = events[i];
        ASSERT_EQ(got[i].text, hex({e.status, e.data1, e.data2})) << "message " << i;
        ASSERT_NEAR(got[i].ms, due_ms_at_120(e.time), 0.001)
            << "message " << i << " at tick " << e.time;
    }
    EXPECT_EQ(got.back().text, "99 25 00");
}

TEST_F(Playback, SystemExclusiveLargerThanTheRingIsStreamedWhole) {
    quiet_setup();
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 % 128);
    bool ok = true;
    const uint16_t chain = song_.sysex.create(data, ok);
    ASSERT_TRUE(ok);
    Event sx = ev(SYSEX, 10);
    set_sysex_handle(sx, chain);
    set_track(0, track_of({ev(0x90, 0, 60, 1), sx, ev(0x80, 20, 60, 0)}, 480));
    set_track(1, track_of({ev(0x91, 15, 61, 1)}, 480));
    open();
    locate_fill(0);
    EXPECT_TRUE(engine_->run().sysex_pending) << "40000 bytes do not fit a ring of 16384";
    ASSERT_TRUE(play(0));
    std::vector<uint8_t> whole = {0xF0};
    whole.insert(whole.end(), data.begin(), data.end());
    whole.push_back(0xF7);
    const std::vector<std::string> got = played_texts();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0], "90 3C 01");
    EXPECT_EQ(got[1].size(), hex(whole).size());
    EXPECT_TRUE(got[1] == hex(whole)) << "the message's bytes differ";
    EXPECT_EQ(
        std::vector<std::string>(got.begin() + 2, got.end()),
        (std::vector<std::string>{"91 3D 01", "80 3C 00", "99 25 00", "A1 3D 00", "91 3D 00"}))
        << "the note of track 2 is still sounding at the end and is released";
}

TEST_F(Playback, TempoMapChangesTakeEffectAtTheirTicks) {
    quiet_setup();
    set_track(0, track_of({ev(0x90, 0, 60, 1), ev(0x90, 480, 61, 1), ev(0x90, 960, 62, 1),
                           ev(0x90, 1440, 63, 1), ev(0x90, 1920, 64, 1)},
                          1920));
    open();
    ASSERT_TRUE(song_.tempo_map_owned);
    ASSERT_TRUE(song_.conductor.insert(960, kTempo, 60));
    ASSERT_TRUE(play(0));
    const std::vector<WireMessage> got = played();
    const double due[] = {0, 500, 1000, 2000, 3000};
    ASSERT_GE(got.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(got[i].ms, due[i], 6.0) << got[i].text; // within one timer period
}

TEST_F(Playback, StopTimeStopsAtThePositionNoticeThatPassesItAndStillAcknowledges) {
    quiet_setup();
    std::vector<Event> events;
    for (uint32_t t = 0; t < 4800; t += 120) events.push_back(ev(0x90, t, 60, 1));
    events.push_back(Event{DATA_END, 4800, 0, 0, 0});
    set_track(0, events);
    song_.songinfo.stop_enable = 1;
    song_.songinfo.stop_time = 960;
    open();
    ASSERT_TRUE(play(0));
    int time_notices = 0;
    uint32_t last = 0;
    for (const ManagerNotice& n : link_->taken)
        if (n.msg == PXM_TIME) ++time_notices, last = uint32_t(n.lparam);
    EXPECT_EQ(link_->stops, 1);
    EXPECT_GE(last, 960u);
    EXPECT_LT(last, 960u + 200u) << "the first notice past the stop time stops the run";
    EXPECT_EQ(link_->acks, time_notices);
    EXPECT_LT(song_.song_position, 960u);
}

TEST_F(Playback, ImmediateSendsWaitForRoomInsteadOfLosingMessages) {
    quiet_setup();
    std::vector<Event> events;
    for (uint32_t t = 0; t < 6000; ++t) events.push_back(ev(0xB0, t, 7, uint8_t(t % 128)));
    events.push_back(ev(0x90, 6000, 60, 1));
    events.push_back(Event{DATA_END, 6000, 0, 0, 0});
    set_track(0, events);
    open();
    ASSERT_TRUE(play(6000));
    const std::vector<std::string> setup = before_start();
    ASSERT_EQ(setup.size(), 6000u); // 24000 bytes through a ring of 16384
    for (uint32_t t = 0; t < 6000; ++t) ASSERT_EQ(setup[t], hex({0xB0, 7, uint8_t(t % 128)}));
}

TEST_F(Playback, StalledManagerCostsBoundedWaitsAndNoStart) {
    quiet_setup();
    std::vector<Event> events;
    for (uint32_t t = 0; t < 6000; ++t) events.push_back(ev(0xB0, t, 7, uint8_t(t % 128)));
    events.push_back(Event{DATA_END, 6000, 0, 0, 0});
    set_track(0, events);
    open();
    link_->manager().MIDIREMOVETIMER(); // nothing drains the rings any more
    engine_->set_position(6000);
    const uint32_t begin = link_->now_ms();
    EXPECT_FALSE(engine_->start_playback());
    const uint32_t spent = link_->now_ms() - begin;
    EXPECT_EQ(view_.beeps, 1);
    EXPECT_EQ(link_->INFOMIDI(MS_RUNNING), 0);
    // One wait for room (the rest are not waited for), then the wait for the ring to empty.
    EXPECT_GE(spent, 3000u);
    EXPECT_LE(spent, 3100u);
}

} // namespace
} // namespace virella::test
