// Runs played through the manager under the test clock into the MPU-401 model: what leaves the
// interface before the clock starts (setup, chase) and after it (the song), and when.
#include "support.h"
#include "testing/pit_grid.h"

#include <platform/clock.h>
#include <platform/pit.h>

#include <algorithm>

namespace virella::test {
namespace {

class Playback : public EngineTest {
  protected:
    void quiet_setup() {
        song_.songinfo.zero_controllers = 0;
        song_.songinfo.send_volume = 0;
        song_.songinfo.send_pan = 0;
    }
    // The first timer interrupt (counted from 1 after the start) at which the manager has
    // reached a tick at 120 BPM and 480 ticks per beat: its clock moves 6 ms an interrupt, so
    // interrupt k is at song tick trunc(6k x 480 / 500).
    static uint64_t interrupt_at_120(uint32_t tick) {
        uint64_t k = 1;
        while (144 * k / 25 < tick) ++k;
        return k;
    }
    static constexpr uint64_t period_ns = 6000000; // the manager's 6 ms timer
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
        ASSERT_TRUE(at_interrupt(got[i].ns, interrupt_at_120(e.time), period_ns))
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
    std::vector<uint8_t> whole(data.size() + 2);
    whole.front() = 0xF0;
    std::copy(data.begin(), data.end(), whole.begin() + 1);
    whole.back() = 0xF7;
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
    // Ticks reach 480 at interrupt 84 (tick 483) and 960 at 167 (tick 961, 1002 ms), where the
    // new tempo takes over from tick 961: 0.48 ticks a ms from then on, so 1440 is reached
    // at 2004 ms (interrupt 334, tick 1441) and 1920 at 3000 ms (interrupt 500, tick 1920).
    const uint64_t due[] = {1, 84, 167, 334, 500};
    ASSERT_GE(got.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(at_interrupt(got[i].ns, due[i], period_ns)) << got[i].text;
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
    // Position notices come at the first interrupt more than 200 ms after the last one: at 6,
    // 210, 414, 618, 822 and 1026 ms, ticks trunc(0.96 x ms). The one at 1026 ms (tick 984)
    // is the first past the stop time; the song's position stays at the one before.
    EXPECT_EQ(link_->stops, 1);
    EXPECT_EQ(time_notices, 6);
    EXPECT_EQ(last, 984u) << "the first notice past the stop time stops the run";
    EXPECT_EQ(link_->acks, time_notices);
    EXPECT_EQ(song_.song_position, 789u);
}

// Each position notice costs the manager one call, its acknowledgement: whether the clock runs
// is known from its start and stop, not asked again at every notice.
TEST_F(Playback, PositionNoticesDoNotAskWhetherTheClockRuns) {
    quiet_setup();
    std::vector<Event> events;
    for (uint32_t t = 0; t < 3840; t += 120) events.push_back(ev(0x90, t, 60, 1));
    events.push_back(Event{DATA_END, 3840, 0, 0, 0});
    set_track(0, events);
    open();
    link_->asked.clear();
    ASSERT_TRUE(play(0));
    int time_notices = 0;
    for (const ManagerNotice& n : link_->taken) time_notices += n.msg == PXM_TIME;
    ASSERT_GE(time_notices, 8);
    EXPECT_EQ(link_->acks, time_notices);
    // The start asks once and the stop's own handling once or twice; none per notice.
    EXPECT_LE(link_->asked[MS_RUNNING], 3) << time_notices << " notices";
    EXPECT_GE(song_.song_position, 3000u) << "the notices moved the position";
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
    // Time now moves by the machine's own timer, back at its count of 65536; from one of its
    // interrupts on, the next come every period.
    ASSERT_TRUE(platform::test_clock::step());
    const uint64_t count = platform::pit_channel0_count() ? platform::pit_channel0_count() : 65536;
    const uint64_t begin = platform::now_ns();
    engine_->set_position(6000);
    EXPECT_FALSE(engine_->start_playback());
    EXPECT_EQ(view_.beeps, 1);
    EXPECT_EQ(link_->INFOMIDI(MS_RUNNING), 0);
    // One wait for room (the rest are not waited for), then the wait for the ring to empty:
    // each ends at the first interrupt at which its bound in whole milliseconds has passed.
    // Interrupt n after begin comes n x count input clocks later.
    auto at = [&](uint64_t n) { return begin + n * count * 1000000000u / platform::pit_input_hz; };
    auto wait_ends = [&](uint64_t from_n, uint32_t bound_ms) {
        uint64_t n = from_n;
        while (at(n) / 1000000 - at(from_n) / 1000000 < bound_ms) ++n;
        return n;
    };
    const EngineConfig config;
    const uint64_t expected =
        at(wait_ends(wait_ends(0, config.immediate_wait_ms), config.start_wait_ms));
    const uint64_t now = platform::now_ns();
    EXPECT_LE(now > expected ? now - expected : expected - now, pit_input_clock_ns)
        << now << " against " << expected;
}

} // namespace
} // namespace virella::test
