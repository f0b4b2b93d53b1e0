// The song clock over long runs under the test clock, on both timers: an hour of interrupts
// gives the positions exact arithmetic gives, tempo changes land on their own tick, the 8253 is
// driven at the true period, and every 32-bit limit is passed without wrapping.
#include "support.h"

#include "platform/clock.h"
#include "platform/portbus.h"

#include <chrono>
#include <future>
#include <thread>
#include <utility>

namespace midiplx::test {
namespace {

using Wide = __int128;

// An exact fraction of milliseconds.
struct Ms {
    Wide num = 0, den = 1;
    static Ms make(Wide n, Wide d) {
        Wide a = n < 0 ? -n : n, b = d;
        while (b != 0) a = std::exchange(b, a % b);
        return {n / a, d / a};
    }
    Ms operator+(const Ms& o) const { return make(num * o.den + o.num * den, den * o.den); }
    Wide floor() const { return num / den; }
};

struct Change {
    uint8_t kind; // CONDUCTOR_TEMPO, CONDUCTOR_TEMPOSTEP or CONDUCTOR_BEATTICKS
    uint32_t tick;
    uint16_t value;
};

// The tempo map's meaning in exact arithmetic: each change happens at the instant its tick is
// reached, and between changes ticks grow at bpm x tpb per minute.
class Exact {
  public:
    explicit Exact(const std::vector<Change>& changes) {
        segments_.push_back({0, Ms{}, 120, 480});
        for (const Change& c : changes) {
            const Segment& last = segments_.back();
            Segment next = last;
            next.tick = c.tick;
            next.start =
                last.start + Ms::make(Wide(c.tick - last.tick) * 60000, Wide(last.bpm) * last.tpb);
            (c.kind == CONDUCTOR_BEATTICKS ? next.tpb : next.bpm) = c.value;
            segments_.push_back(next);
        }
    }
    uint32_t ticks_at_ms(uint64_t ms) const {
        const Segment* s = &segments_.front();
        for (const Segment& x : segments_)
            if (x.start.num <= Wide(ms) * x.start.den) s = &x;
        // tick + (ms - start) x bpm x tpb / 60000, rounded down.
        const Ms since = Ms::make(Wide(ms) * s->start.den - s->start.num, s->start.den);
        return uint32_t(s->tick + since.num * s->bpm * s->tpb / (since.den * 60000));
    }
    uint64_t ms_of_tick(uint32_t tick) const {
        const Segment* s = &segments_.front();
        for (const Segment& x : segments_)
            if (x.tick <= tick) s = &x;
        return uint64_t(
            (s->start + Ms::make(Wide(tick - s->tick) * 60000, Wide(s->bpm) * s->tpb)).floor());
    }

  private:
    struct Segment {
        uint32_t tick;
        Ms start;
        uint16_t bpm, tpb;
    };
    std::vector<Segment> segments_;
};

// 34 entries across the hour from 120 BPM at tick 0: tempos up and down (twice to the tempo already
// in force), a generated step, and a beat of half the length for a while. Tempos whose ticks last a
// whole number of nanoseconds, so that the exact instants are whole too.
std::vector<Change> ramp() {
    const uint16_t tempos[] = {125, 160, 200, 250, 250, 200, 160, 125, 100, 80, 64,
                               80,  100, 125, 160, 200, 160, 160, 125, 100, 80, 100,
                               125, 160, 200, 250, 200, 160, 125, 100, 80};
    std::vector<Change> out = {{CONDUCTOR_TEMPO, 0, 120}};
    uint32_t tick = 1000;
    for (uint16_t bpm : tempos) {
        out.push_back({out.size() == 13 ? uint8_t(CONDUCTOR_TEMPOSTEP) : uint8_t(CONDUCTOR_TEMPO),
                       tick, bpm});
        tick += 107777 + 13 * tick % 997; // not on any interrupt's grid
        if (out.size() == 21) out.push_back({CONDUCTOR_BEATTICKS, tick - 50000, 240});
        if (out.size() == 26) out.push_back({CONDUCTOR_BEATTICKS, tick - 40000, 480});
    }
    return out;
}

struct HourCase {
    const char* name;
    bool multimedia;
    int16_t period;
    bool with_ramp;
};

class ExactClock : public ManagerTest, public ::testing::WithParamInterface<HourCase> {
  protected:
    void start(bool multimedia, int16_t period) {
        write_settings(std::string("[MIDIPlx.Ports]\nfakedrv.so=1\n[MIDIPlx.Timer]\nMultimedia=") +
                       (multimedia ? "1" : "0") + "\n");
        handle_ = open_client(5, CF_TICKTIME);
        ASSERT_EQ(manager_->multimedia_timer(), multimedia);
        use_timer(period);
    }
    Ring& map_of(const std::vector<Change>& changes) {
        rings_.push_back(std::make_unique<Ring>(uint16_t(7 * changes.size() + 8)));
        Ring& r = *rings_.back();
        for (const Change& c : changes) {
            std::vector<uint8_t> t = le32(c.tick);
            r.put({c.kind, t[0], t[1], t[2], t[3], uint8_t(c.value), uint8_t(c.value >> 8)});
        }
        r.put({CONDUCTOR_END});
        return r;
    }
    int16_t handle_ = 0;
};

TEST_P(ExactClock, AnHourOfInterruptsGivesExactPositions) {
#ifndef MIDIPLX_HAVE_MMSYSTEM
    if (GetParam().multimedia) {
        GTEST_SKIP() << "mmsystem.so is not built";
    }
#endif
    const HourCase& c = GetParam();
    start(c.multimedia, c.period);
    const std::vector<Change> changes = c.with_ramp ? ramp() : std::vector<Change>{};
    if (c.with_ramp) {
        ASSERT_EQ(manager_->SETMIDITEMPOMAP(handle_, map_of(changes).get()), 1);
    }
    const Exact exact(changes);
    const uint64_t installed = platform::now_ns();
    const uint32_t steps_at_install = steps_;
    ASSERT_EQ(start_clock(), 1);
    const int interrupts = 3600000 / c.period;
    for (int k = 1; k <= interrupts; ++k) {
        step(1);
        const uint64_t ms = uint64_t(k) * uint64_t(c.period);
        // The interrupt itself comes at the true period: within one 8253 input clock of the
        // millisecond grid counted from the installation.
        const uint64_t due = uint64_t(steps_ - steps_at_install) * uint64_t(c.period) * 1000000;
        ASSERT_LT(platform::now_ns() - installed - due, 839u) << "interrupt " << k;
        ASSERT_EQ(uint32_t(manager_->INFOMIDI(MS_MSECTIME)), ms) << "interrupt " << k;
        ASSERT_EQ(uint32_t(manager_->INFOMIDI(MS_TICKTIME)), exact.ticks_at_ms(ms))
            << "interrupt " << k << ", " << ms << " ms";
    }
    manager_->STOPMIDICLOCK();
    // The walks agree with play: each tick's time and each time's tick, both ways.
    for (uint32_t tick : {0u, 1000u, 1001u, 250000u, 2000000u, 3333333u}) {
        EXPECT_EQ(manager_->SETMIDITICKPOSITION(tick), tick);
        EXPECT_EQ(uint32_t(manager_->INFOMIDI(MS_MSECTIME)), exact.ms_of_tick(tick)) << tick;
    }
    for (uint32_t ms : {1u, 999u, 123457u, 1800001u, 3599999u}) {
        manager_->SETMIDIMSECPOSITION(ms);
        EXPECT_EQ(uint32_t(manager_->INFOMIDI(MS_TICKTIME)), exact.ticks_at_ms(ms)) << ms;
    }
}

INSTANTIATE_TEST_SUITE_P(Hour, ExactClock,
                         ::testing::Values(HourCase{"SystemConstant", false, 6, false},
                                           HourCase{"SystemRamp", false, 6, true},
                                           HourCase{"MultimediaConstant", true, 5, false},
                                           HourCase{"MultimediaRamp", true, 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of tempo in the middle of a tick keeps the part of the tick already counted.
TEST_F(ExactClock, BpmChangesKeepThePartOfATickReached) {
    start(false, 1);
    ASSERT_EQ(start_clock(), 1);
    step(7); // 120 BPM, 0.96 ticks per ms: 6.72
    manager_->SETMIDIBPM(100);
    step(3); // 0.8 per ms: 9.12
    manager_->SETMIDIBPM(100);
    step(3); // 11.52
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 11);
    manager_->SETMIDIBPM(50);
    step(10); // 0.4 per ms: 15.52
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 15);
    step(2); // 16.32
    EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), 16);
}

class TickLimit : public ExactClock {};

// Near 2^32 ticks (at 65535 BPM about 2.3 hours from the start) positions stop at the limit.
TEST_F(TickLimit, SongTicksStopAtTheLimitInsteadOfWrapping) {
    start(false, 20);
    manager_->SETMIDIBPM(int16_t(65535));
    manager_->SETMIDITICKPOSITION(0xFFF00000u);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 8190124); // 2^32 - 2^20 ticks at 524.28 per ms
    ASSERT_EQ(start_clock(false), 1);
    uint32_t last = 0;
    for (int k = 0; k < 200; ++k) { // 4 s: to the limit in 2 s, and on
        step(1);
        const uint32_t now = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
        ASSERT_GE(now, last) << "interrupt " << k;
        last = now;
    }
    EXPECT_EQ(last, 0xFFFFFFFFu);
    EXPECT_EQ(manager_->SETMIDITICKPOSITION(0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 8192125); // (2^32 - 1) x 60000 / 65535 / 480
}

// A count-in longer than 65536 ticks: 200 beats of 480 ticks at 1200 BPM, 10 s.
TEST_F(TickLimit, LongCountInSoundsEveryBeat) {
    start(false, 1);
    manager_->SETMIDIBPM(1200);
    manager_->SETFLAGSMIDI(MS_COUNTIN, 1);
    manager_->SETFLAGSMIDI(MS_COUNTINBEATS, 200);
    EXPECT_EQ(manager_->INFOMIDI(MS_COUNTINBEATS), 200);
    std::vector<uint8_t> note = {0x90, 0, 0, 0, 0, 64, 100};
    ASSERT_GT(manager_->STOREMIDIOUT(handle_, note.data(), 0, note.size()), 0);
    ASSERT_EQ(start_clock(), 1);
    const uint32_t s0 = steps_;
    clear_sent();
    step(10100);
    int clicks = 0;
    uint32_t note_at = 0;
    std::vector<FakeSent> s = sent_records();
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i].byte == 0x99 && s[i + 1].byte == 37 && s[i + 2].byte == 80) ++clicks;
        if (s[i].byte == 0x90 && s[i + 1].byte == 64 && s[i + 2].byte == 100)
            note_at = s[i].stamp - s0;
    }
    EXPECT_EQ(clicks, 200);
    EXPECT_EQ(note_at, 10000u); // the song starts after the 200th beat
}

// A host whose notice queue for a window is full refuses the notice.
class RefusingHost : public RecordingHost {
  public:
    bool try_post_message(uint16_t window, uint16_t msg, uint16_t wparam, int64_t lparam) override {
        if (msg == PXM_TIME && refuse > 0) {
            --refuse;
            return false;
        }
        return RecordingHost::try_post_message(window, msg, wparam, lparam);
    }
    int refuse = 0;
};

class RefusedNotice : public ExactClock {
  protected:
    RefusingHost refusing_; // outlives the manager, which TearDown ends
};

TEST_F(RefusedNotice, TimeNoticeThatCouldNotBePostedIsPostedAgain) {
    settings_with_fake();
    manager_ = std::make_unique<Manager>(refusing_);
    rings_.push_back(std::make_unique<Ring>(800));
    rings_.push_back(std::make_unique<Ring>(4096));
    const int16_t h = manager_->OPENMIDI(1, 5, CF_TICKTIME, rings_[0]->get(), rings_[1]->get());
    use_timer(1);
    refusing_.refuse = 1;
    refusing_.on_yield = [this] { step(); };
    ASSERT_EQ(manager_->STARTMIDICLOCK(1), 1);
    step(1); // at 1 ms the first notice is refused
    EXPECT_TRUE(refusing_.notices(5, PXM_TIME).empty());
    step(201); // no acknowledge is owed: the next status time, after 201 ms, posts again
    EXPECT_EQ(refusing_.notices(5, PXM_TIME),
              (std::vector<Notice>{{5, PXM_TIME, uint16_t(h), 193, false}})); // 202 x 0.96
}

#ifdef MIDIPLX_HAVE_MMSYSTEM
// The multimedia timer's entry never waits for a client that holds the interrupt lock: its tick
// is left pending and the time it stood for is counted by the next.
TEST_F(ExactClock, MultimediaTickDoesNotWaitForAClientHoldingTheLock) {
    start(true, 1);
    ASSERT_EQ(start_clock(), 1);
    step(10);
    ASSERT_EQ(manager_->INFOMIDI(MS_MSECTIME), 10);
    std::promise<void> holding, release;
    std::thread client([&] {
        platform::disable_interrupts();
        holding.set_value();
        release.get_future().wait();
        platform::enable_interrupts();
    });
    holding.get_future().wait();
    auto stepped = std::async(std::launch::async, [this] { step(1); });
    const bool returned = stepped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    release.set_value();
    client.join();
    stepped.wait();
    EXPECT_TRUE(returned) << "the timer entry waited for the lock";
    step(1);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 12);
}
#endif

} // namespace
} // namespace midiplx::test

namespace midiplx::test {
namespace {

struct TimingCase {
    const char* settings; // the preferences program's keys
    const char* timer;    // the start-up dialog's timer line
    int32_t fast;         // MS_FFMULTIPLIER
    int period;           // clock ms per interrupt
};

class TimerSettings : public ManagerTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TimerSettings, StartUpTakesTheTickPeriodAndFastForwardFromTheSettingsFile) {
    const TimingCase& c = GetParam();
    write_settings(std::string("[MIDIPlx.Ports]\nfakedrv.so=1\n") + c.settings);
    open_client(5, CF_TICKTIME);
    EXPECT_EQ(host_.presenter_.items[hello_detail], c.timer);
    EXPECT_EQ(manager_->INFOMIDI(MS_FFMULTIPLIER), c.fast);
    ASSERT_EQ(start_clock(), 1);
    step(3);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 3 * c.period);
    manager_->FASTFORWARDMIDI();
    step(1);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), 3 * c.period + c.fast * c.period);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TimerSettings,
    ::testing::Values(TimingCase{"", "System Timer (6)", 2, 6},
                      TimingCase{"[MIDIPlx.Timer]\nTiming=1\n[MIDIPlx.Settings]\nFASTTICKS=4\n",
                                 "System Timer (1)", 4, 1},
                      TimingCase{"[MIDIPlx.Timer]\nTiming=20\n[MIDIPlx.Settings]\nFASTTICKS=10\n",
                                 "System Timer (20)", 10, 20},
                      TimingCase{"[MIDIPlx.Timer]\nTiming=21\n[MIDIPlx.Settings]\nFASTTICKS=11\n",
                                 "System Timer (6)", 2, 6},
                      TimingCase{"[MIDIPlx.Timer]\nTiming=0\n[MIDIPlx.Settings]\nFASTTICKS=1\n",
                                 "System Timer (6)", 2, 6},
                      TimingCase{"[MIDIPlx.Timer]\nTiming=fast\n", "System Timer (6)", 2, 6}));

} // namespace
} // namespace midiplx::test
