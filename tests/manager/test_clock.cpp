// The tick routine under the test clock: tempo, positions, the tempo map, start and stop,
// count-in and metronome. Each test runs a 1 ms timer so that one interrupt is one clock ms.
#include "support.h"

#include "platform/pit.h"

namespace midiplx::test {
namespace {

// One tempo map entry before packing: tempo_map() turns it into 7 bytes, the kind, the tick in
// four bytes and the value in two, low byte first.
struct Entry {
    uint8_t kind;
    uint32_t time;
    uint16_t value;
};

class Clock : public ManagerTest {
  protected:
    // A timed client (window 5) with an empty output ring, the 1 ms timer, the clock started.
    void run_from_zero(int16_t flags = CF_TICKTIME) {
        settings_with_fake();
        handle_ = open_client(5, flags);
        use_timer(1);
        ASSERT_EQ(start_clock(), 1);
        // Taken once the start delay has passed, so the first interrupt of the song has stamp 1.
        s0_ = steps_;
    }
    Ring& tempo_map(std::initializer_list<Entry> entries) {
        // Seven bytes for each entry, one for the end mark and seven to spare, so the write index
        // never wraps: two entries fill 15 of 22 bytes. The map takes a place in rings_, so
        // out_ring() is only right for clients opened before it.
        rings_.push_back(std::make_unique<Ring>(7 * uint16_t(entries.size()) + 8));
        Ring& r = *rings_.back();
        for (const Entry& e : entries) {
            std::vector<uint8_t> t = le32(e.time);
            r.put({e.kind, t[0], t[1], t[2], t[3], uint8_t(e.value), uint8_t(e.value >> 8)});
        }
        r.put({CONDUCTOR_END});
        return r;
    }
    // Relies on handles counting up from the base and on open_client's pairs: the second client,
    // base + 1, has its output in rings_[3].
    Ring& out_ring(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2 + 1]; }
    void store(int16_t handle, std::vector<uint8_t> msg, int16_t port = 0) {
        ASSERT_GT(manager_->STOREMIDIOUT(handle, msg.data(), port, msg.size()), 0);
    }
    // The stamps (interrupts since the start) of the bytes equal to b.
    std::vector<uint32_t> stamps_of(std::vector<uint8_t> message) {
        std::vector<uint32_t> out;
        std::vector<FakeSent> s = sent_records();
        // Slides over the accepted bytes whatever their port and reports the stamp of a match's
        // first byte. Adding on the left keeps the unsigned bound from going below zero when fewer
        // bytes were sent than the message has.
        for (size_t i = 0; i + message.size() <= s.size(); ++i) {
            bool match = true;
            for (size_t k = 0; k < message.size(); ++k)
                match = match && s[i + k].byte == message[k];
            if (match) out.push_back(s[i].stamp - s0_);
        }
        return out;
    }
    int16_t handle_ = 0;
    uint32_t s0_ = 0;
};

// 120 BPM at 480 ticks a beat is 0.96 ticks per ms, so 1000 ms give 960 ticks. At 60 BPM the next
// 1000 ms add 480, making 1440; applying the new rate to the whole 2000 ms would wrongly give 960.
TEST_F(Clock, BpmChangeAtOneSecondKeepsTheTicksReached) {
    run_from_zero();
    step(1000);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 1000);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 960);
    EXPECT_EQ(manager_->SETMIDIBPM(60), 60);
    step(1000);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 1440);
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 1);
    EXPECT_EQ(manager_->SETMIDIBPM(0), 60); // 0 only reads
}

TEST_F(Clock, StartSendsClockStartWaitsTheStartDelayAndPostsTimeOnAcknowledge) {
    settings_with_fake();
    make_manager();
    manager_->SETSETUPMIDI(90);
    int16_t h = open_client(5, CF_TICKTIME);
    open_client(6, CF_MSECTIME);
    use_timer(1);
    host_.clear();
    uint32_t before = steps_;
    ASSERT_EQ(start_clock(), 1);
    EXPECT_EQ(steps_ - before, 1000u); // the start delay, in interrupts of 1 ms
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTART),
              (std::vector<Notice>{{5, PXM_CLOCKSTART, 1, 0, true}}));
    EXPECT_EQ(host_.notices(90, PXM_CLOCKSTART).size(), 1u);
    step(1);
    EXPECT_EQ(host_.notices(5, PXM_TIME),
              (std::vector<Notice>{{5, PXM_TIME, uint16_t(h), 0, false}}));
    EXPECT_EQ(host_.notices(6, PXM_TIME).size(), 1u);
    step(400); // no acknowledge: no further time notice
    EXPECT_EQ(host_.notices(5, PXM_TIME).size(), 1u);
    manager_->CLOCKACKMIDI(h);
    // This ends at 601 ms. Status times lie 201 ms apart, at 1, 202, 403 and 604 ms, so just one
    // falls between the acknowledge at 401 ms and the end. 403 × 0.96 is 386.88, cut to 386.
    // Window 6 has not acknowledged and stays at one notice.
    step(200);
    std::vector<Notice> times = host_.notices(5, PXM_TIME);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[1].lparam, 386); // 403 ms: the first status time after the ack
    EXPECT_EQ(host_.notices(6, PXM_TIME).size(), 1u);
    EXPECT_FALSE(host_.notices(90, PXM_STATUS).empty());
}

// A position is set by ticks or by ms, and both readings are expected to agree. read_index shows
// how far the map was consumed at 7 bytes an entry: 7 means only the first tempo applies, 14 both.
struct WalkCase {
    bool by_ticks;
    uint32_t target;
    uint32_t ms, ticks;
    uint16_t bpm;
    uint16_t read_index;
};

class Walk : public Clock, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Walk, AcrossATempoMap) {
    settings_with_fake();
    int16_t h = open_client(5, CF_TICKTIME);
    open_client(6, CF_MSECTIME);
    Ring& map = tempo_map({{CONDUCTOR_TEMPO, 0, 120}, {CONDUCTOR_TEMPO, 480, 60}});
    ASSERT_EQ(manager_->SETMIDITEMPOMAP(h, map.get()), 1);
    host_.clear();
    const WalkCase& c = GetParam();
    if (c.by_ticks)
        EXPECT_EQ(manager_->SETMIDITICKPOSITION(c.target), c.target);
    else
        manager_->SETMIDIMSECPOSITION(c.target);
    EXPECT_EQ(uint32_t(manager_->INFOMIDI(MS_MSECTIME)), c.ms);
    EXPECT_EQ(uint32_t(manager_->INFOMIDI(MS_TICKTIME)), c.ticks);
    EXPECT_EQ(manager_->INFOMIDI(MS_BPM), c.bpm);
    EXPECT_EQ(map->read, c.read_index);
    // Each client is told the position in its own unit: window 5 in ticks, window 6 in ms.
    EXPECT_EQ(host_.notices(5, PXM_POSITION),
              (std::vector<Notice>{{5, PXM_POSITION, 0, c.ticks, false}}));
    EXPECT_EQ(host_.notices(6, PXM_POSITION),
              (std::vector<Notice>{{6, PXM_POSITION, 0, c.ms, false}}));
}

// The map turns to 60 BPM at tick 480, which is 500 ms. Tick 960 therefore lies 480 ÷ 0.48 = 1000
// ms later, at 1500 ms, and 2500 ms is tick 480 + 2000 × 0.48 = 1440. The target 480 shows that an
// entry on the very tick sought is already applied.
INSTANTIATE_TEST_SUITE_P(Positions, Walk,
                         ::testing::Values(WalkCase{true, 960, 1500, 960, 60, 14},
                                           WalkCase{true, 240, 250, 240, 120, 7},
                                           WalkCase{true, 480, 500, 480, 60, 14},
                                           WalkCase{false, 1500, 1500, 960, 60, 14},
                                           WalkCase{false, 250, 250, 240, 120, 7},
                                           WalkCase{false, 2500, 2500, 1440, 60, 14}));

TEST_F(Clock, PositionWithoutAMapSetsBeatAndClockGrid) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    manager_->SETFLAGSMIDI(MS_SENDCLOCK, 1);
    // Drops whatever setting the flag may have sent, so that only the position's bytes are
    // compared.
    clear_sent();
    EXPECT_EQ(manager_->SETMIDITICKPOSITION(1000), 1000u);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 1041); // 1000 × 60000 ÷ 120 ÷ 480, cut
    // A song position pointer to the sync port's thru destination (output 0): 1000 ÷ 120 = 8.
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0xF2, 8, 0}));
}

TEST_F(Clock, PositionEmptiesTheTimedRingsOnly) {
    settings_with_fake();
    int16_t timed = open_client(5, CF_TICKTIME);
    int16_t immediate = open_client(6, CF_IMMEDIATE);
    // Written straight into the ring, these messages have one more byte than those given to
    // store(), which passes the port separately.
    out_ring(timed).put({0x90, 0, 0, 0, 0, 0, 60, 100});
    out_ring(immediate).put({0x90, 0, 60, 100});
    manager_->SETMIDITICKPOSITION(0);
    // The status is one less than the number of bytes waiting: an empty ring gives -1 and the four
    // bytes left in the immediate ring give 3.
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(timed), -1);
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(immediate), 3);
}

TEST_F(Clock, TempoMapEntriesApplyAsTheyFallDue) {
    run_from_zero();
    Ring& map = tempo_map(
        {{CONDUCTOR_TEMPO, 960, 60}, {CONDUCTOR_BEATS, 960, 3}, {CONDUCTOR_TEMPOSTEP, 1440, 240}});
    ASSERT_EQ(manager_->SETMIDITEMPOMAP(handle_, map.get()), 1);
    host_.clear();
    // Tick 960 is reached at 1000 ms, so at 999 ms nothing has changed yet. The next interrupt
    // applies both entries that share this tick. From there 60 BPM needs 1000 ms for the 480 ticks
    // to the third entry.
    step(999);
    EXPECT_EQ(manager_->INFOMIDI(MS_BPM), 120);
    step(1);
    EXPECT_EQ(manager_->INFOMIDI(MS_BPM), 60);
    EXPECT_EQ(manager_->INFOMIDI(MS_BEATSPERBAR), 3);
    step(1000);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 1440);
    EXPECT_EQ(manager_->INFOMIDI(MS_BPM), 240);
    step(125); // 240 BPM: 125 ms is half a beat
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 1680);
    // 0xF1 and 0xF2 are announced, 0xF5 is not.
    std::vector<Notice> settings = host_.notices(5, PXM_SETTING);
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0], (Notice{5, PXM_SETTING, MS_BPM, 60, false}));
    EXPECT_EQ(settings[1], (Notice{5, PXM_SETTING, MS_BEATSPERBAR, 3, false}));
}

// Both zero entries leave the defaults of 120 BPM and 480 ticks in force, so tick 480 comes at 500
// ms and the 480 ticks after it take 1000 ms at 60 BPM.
TEST_F(Clock, TempoMapWithZeroTempoIsSkippedNotDividedBy) {
    settings_with_fake();
    int16_t h = open_client(5, CF_TICKTIME);
    Ring& map = tempo_map(
        {{CONDUCTOR_TEMPO, 0, 0}, {CONDUCTOR_BEATTICKS, 0, 0}, {CONDUCTOR_TEMPO, 480, 60}});
    manager_->SETMIDITEMPOMAP(h, map.get());
    manager_->SETMIDITICKPOSITION(960);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 1500);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKSPERBEAT), 480);
}

TEST_F(Clock, TempoMapHandOver) {
    settings_with_fake();
    int16_t a = open_client(5, CF_TICKTIME);
    int16_t b = open_client(6, CF_TICKTIME);
    Ring& map_a = tempo_map({{CONDUCTOR_TEMPO, 0, 100}});
    Ring& map_b = tempo_map({{CONDUCTOR_TEMPO, 0, 90}});
    host_.clear();
    ASSERT_EQ(manager_->SETMIDITEMPOMAP(a, map_a.get()), 1);
    // Notices and INFOMIDI name the map by this token instead of a pointer.
    int64_t token_a = host_.buffer_token(map_a.get());
    EXPECT_EQ(host_.notices(6),
              (std::vector<Notice>{{6, PXM_TEMPOMAPOWNER, uint16_t(a), token_a, false}}));
    EXPECT_EQ(manager_->INFOMIDI(MS_TEMPOMAP), int32_t(token_a));
    host_.clear();
    // The current owner is asked to release its map. Answering 0 keeps map_a in place; answering 1
    // further down lets map_b in. SETMIDITEMPOMAP returns 0 in both cases, so tempo_map() has to
    // be checked to tell them apart.
    host_.answers[PXM_RELEASETEMPOMAP] = 0;
    EXPECT_EQ(manager_->SETMIDITEMPOMAP(b, map_b.get()), 0);
    EXPECT_EQ(host_.notices(5),
              (std::vector<Notice>{{5, PXM_RELEASETEMPOMAP, uint16_t(b), token_a, true}}));
    EXPECT_EQ(manager_->tempo_map(), map_a.get());
    host_.answers[PXM_RELEASETEMPOMAP] = 1;
    EXPECT_EQ(manager_->SETMIDITEMPOMAP(b, map_b.get()), 0);
    EXPECT_EQ(manager_->tempo_map(), map_b.get());
    EXPECT_TRUE(host_.notices(6, PXM_TEMPOMAPOWNER).empty()); // no broadcast on hand-over
    host_.clear();
    // Closing the owner drops its map, and the remaining client is told with token 0.
    manager_->CLOSEMIDI(b);
    EXPECT_EQ(manager_->tempo_map(), nullptr);
    EXPECT_EQ(host_.notices(5),
              (std::vector<Notice>{{5, PXM_TEMPOMAPOWNER, uint16_t(b), 0, false}}));
}

TEST_F(Clock, TimedNoteWaitsForItsTickAndEndOfDataStopsTheClock) {
    run_from_zero();
    std::vector<uint8_t> note = {0x90};
    for (uint8_t t : le32(960)) note.push_back(t);
    note.insert(note.end(), {60, 100});
    store(handle_, note);
    // The end mark is queued behind the note, so it is reached in the same interrupt, once the
    // note has gone out. The clock then stops at tick 960.
    store(handle_, {MIDIPLX_DATA_END});
    step(999);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 959);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 1);
    host_.clear();
    step(1);
    EXPECT_EQ(stamps_of({0x90, 60, 100}), (std::vector<uint32_t>{1000}));
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 0);
    // The note still sounded at stop: it is released.
    EXPECT_EQ(stamps_of({0xA0, 60, 0, 0x90, 60, 0}), (std::vector<uint32_t>{1000}));
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTOP),
              (std::vector<Notice>{{5, PXM_CLOCKSTOP, 0, 960, false}}));
}

TEST_F(Clock, WithoutATimedClientTheClockDoesNotStart) {
    settings_with_fake();
    open_client(6, CF_IMMEDIATE);
    use_timer(1);
    EXPECT_EQ(start_clock(), 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 0);
}

TEST_F(Clock, ATimedClientWithoutRingStopsAtTheFirstInterrupt) {
    settings_with_fake();
    make_manager();
    // Opened directly because open_client always supplies rings. The start itself still succeeds.
    manager_->OPENMIDI(1, 5, CF_TICKTIME, nullptr, nullptr);
    use_timer(1);
    ASSERT_EQ(start_clock(), 1);
    step(1);
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 0);
}

TEST_F(Clock, FastForwardDoublesTheStepAndRewindOnlyWhenStopped) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    ASSERT_EQ(start_clock(), 1); // the start-up timer: 6 ms
    // Ten interrupts of 6 ms make 60 ms. At the default factor of 2 the next ten add 120 ms,
    // giving 180, and one at normal speed adds 6.
    step(10);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 60);
    EXPECT_EQ(manager_->FASTFORWARDMIDI(), 1);
    step(10);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 180);
    EXPECT_EQ(manager_->NORMFORWARDMIDI(), 1);
    step(1);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 186);
    EXPECT_EQ(manager_->REWINDMIDI(), 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 186); // running: nothing changed
    manager_->STOPMIDICLOCK();
    host_.clear();
    // REWINDMIDI returns 0 whether it rewinds or refuses, so only the position and the notice show
    // the difference.
    EXPECT_EQ(manager_->REWINDMIDI(), 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 0);
    EXPECT_EQ(host_.notices(5).front(), (Notice{5, PXM_REWOUND, 0, 0, false}));
}

// A stored fast-forward factor of 0 would stop song time and divide by it when the next due
// time is computed: fast forward then keeps the normal speed.
TEST_F(Clock, FastForwardByZeroKeepsTheNormalSpeed) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    manager_->SETFLAGSMIDI(MS_FFMULTIPLIER, 0);
    EXPECT_EQ(manager_->INFOMIDI(MS_FFMULTIPLIER), 0);
    ASSERT_EQ(start_clock(), 1);
    step(10);
    EXPECT_EQ(manager_->FASTFORWARDMIDI(), 1);
    step(10);
    // Twice ten interrupts of 6 ms, none of them doubled, although the fast-forward flag still
    // reads 1.
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 120);
    EXPECT_EQ(manager_->INFOMIDI(MS_FASTFORWARD), 1);
}

TEST_F(Clock, TwoBeatCountInThenTheSongFromItsStart) {
    settings_with_fake();
    handle_ = open_client(5, CF_TICKTIME);
    use_timer(1);
    manager_->SETFLAGSMIDI(MS_COUNTIN, 1);
    manager_->SETFLAGSMIDI(MS_COUNTINBEATS, 2);
    std::vector<uint8_t> note = {0x90, 0, 0, 0, 0, 64, 100};
    store(handle_, note);
    ASSERT_EQ(start_clock(), 1);
    s0_ = steps_;
    host_.clear();
    step(1100);
    // A beat lasts 500 ms. The first click is due at tick 0 and so sounds at the first interrupt.
    // The releases fit a click 20 ticks long: tick 500 comes at 520.83 ms, hence interrupt 521.
    EXPECT_EQ(stamps_of({0x99, 37, 80}), (std::vector<uint32_t>{1, 500}));
    EXPECT_EQ(stamps_of({0x99, 37, 0}), (std::vector<uint32_t>{21, 521}));
    // Two beats end at 1000 ms, where the note stamped with tick 0 sounds. Song time starts there,
    // so 1100 interrupts leave it at 100 ms.
    EXPECT_EQ(stamps_of({0x90, 64, 100}), (std::vector<uint32_t>{1000}));
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 100);
    std::vector<Notice> count_in = host_.notices(5, PXM_COUNTINTIME);
    ASSERT_FALSE(count_in.empty());
    EXPECT_EQ(count_in[0].lparam, 0);
    EXPECT_EQ(host_.notices(5, PXM_TIME).size(), 1u); // after the count-in, not during it
}

TEST_F(Clock, MetronomeAccentsTheFirstBeatOfEachBar) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    use_timer(1);
    manager_->SETFLAGSMIDI(MS_METRONOME, 1);
    manager_->SETFLAGSMIDI(MS_ACCENT, 1);
    manager_->SETFLAGSMIDI(MS_ACCENTNOTE, 36);
    manager_->SETFLAGSMIDI(MS_METROPORT, 1);
    ASSERT_EQ(start_clock(), 1);
    s0_ = steps_;
    step(2100);
    // With four beats to the bar, the second bar begins at tick 1920, which is 2000 ms. The beats
    // between carry the plain note 37 at velocity 80.
    EXPECT_EQ(stamps_of({0x99, 36, 127}), (std::vector<uint32_t>{1, 2000}));
    EXPECT_EQ(stamps_of({0x99, 37, 80}), (std::vector<uint32_t>{500, 1000, 1500}));
    EXPECT_EQ(stamps_of({0x99, 36, 0}), (std::vector<uint32_t>{21, 2021}));
    // The client's ring is empty, so what was sent comes from the metronome, and its releases must
    // use the same port as its clicks.
    for (const FakeSent& s : sent_records()) EXPECT_EQ(s.port, 1);
}

TEST_F(Clock, SpeakerMetronomeProgramsChannelTwo) {
    settings_with_fake();
    open_client(5, CF_TICKTIME);
    use_timer(1);
    manager_->SETFLAGSMIDI(MS_METRONOME, 1);
    manager_->SETFLAGSMIDI(MS_METRODEVICE, 2);
    ASSERT_EQ(start_clock(), 1);
    step(1);
    platform::SpeakerState speaker = platform::speaker_state();
    EXPECT_TRUE(speaker.on);
    // Integer division cuts 69.28 Hz to 69, and 1193280 ÷ 69 is then cut to 17293.
    EXPECT_EQ(speaker.divisor, 1193280u / (1732u * 4u / 100u)); // note 37: C#, octave 2
    // At 21 ms the song stands at tick 20.16, just past the 20-tick click, so the speaker is
    // silent again. No MIDI bytes may go out for this device.
    step(20);
    EXPECT_FALSE(platform::speaker_state().on);
    EXPECT_TRUE(sent().empty());
}

} // namespace
} // namespace midiplx::test
