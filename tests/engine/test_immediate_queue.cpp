// The engine without waits, as the window runs it: immediate messages that find the ring full
// wait in a queue and leave in order as the manager makes room, a start waits for its setup as
// a state, and nothing ever loops on the manager's time inside a call.
#include "support.h"

#include "ring_io.h"
#include "testing/pit_grid.h"

#include <platform/clock.h>
#include <platform/pit.h>

namespace virella::test {
namespace {

class QueueView : public RecordingView {
  public:
    void poll_soon() override { ++polls_asked; }
    int polls_asked = 0;
};

class ImmediateQueue : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        song_.songinfo.zero_controllers = 0;
        song_.songinfo.send_volume = 0;
        song_.songinfo.send_pan = 0;
    }
    // The engine of the window: its waits are states that poll() advances.
    void make_engine(size_t queue_bytes = EngineConfig{}.queue_bytes) {
        EngineConfig config;
        config.waits = false;
        config.queue_bytes = queue_bytes;
        engine_ = std::make_unique<Engine>(song_, *link_, qview_, config);
        open();
    }
    // What the event loop does between two of its turns: the manager runs a timer interrupt,
    // the notices are handled and the engine polls.
    void turn() {
        link_->idle();
        pump();
        engine_->poll();
    }
    static std::vector<uint8_t> controller(uint32_t i) {
        // Channels change from one message to the next: no running status joins them.
        return {uint8_t(0xB0 | (i % 16)), uint8_t(i / 16 % 128), uint8_t(i % 128)};
    }
    std::vector<std::string> wire() const { return split_messages(capture_.data()); }

    QueueView qview_;
};

TEST_F(ImmediateQueue, SendsThatFindTheRingFullLeaveInOrderWithoutWaiting) {
    make_engine();
    capture_.clear();
    const uint32_t before = link_->now_ms();
    // 5000 messages of 7 bytes of room each through a ring of 16384.
    uint32_t sent = 0;
    for (; sent < 5000; ++sent) ASSERT_TRUE(engine_->send_immediate(controller(sent), 0)) << sent;
    EXPECT_EQ(link_->now_ms(), before) << "a send waited on the manager's time";
    EXPECT_LT(ring_io::room(engine_->immediate_out()), 7u) << "the ring never filled";
    EXPECT_TRUE(engine_->pending());
    EXPECT_GT(qview_.polls_asked, 0);

    // More sends come after the manager has made room but before the engine has polled: they
    // go after the ones waiting, never before.
    for (; sent < 6000; ++sent) {
        link_->idle();
        pump();
        ASSERT_TRUE(engine_->send_immediate(controller(sent), 0));
        engine_->poll();
    }
    for (uint32_t ms = 0; engine_->pending() && ms < 30000; ++ms) turn();
    ASSERT_FALSE(engine_->pending());
    while (!ring_io::empty(engine_->immediate_out())) turn();
    for (int i = 0; i < 20; ++i) turn(); // the interface's last bytes
    const std::vector<std::string> got = wire();
    ASSERT_EQ(got.size(), 6000u);
    for (uint32_t i = 0; i < 6000; ++i) ASSERT_EQ(got[i], hex(controller(i))) << i;
}

TEST_F(ImmediateQueue, QueueKeepsWhatItHasRoomForAndRefusesTheRest) {
    struct Case {
        size_t queue_bytes;
        uint32_t queued; // of 3-byte messages after the ring is full
    };
    for (const Case c : {Case{0, 0}, Case{3, 1}, Case{29, 9}, Case{30, 10}}) {
        SCOPED_TRACE(c.queue_bytes);
        make_engine(c.queue_bytes);
        capture_.clear();
        uint32_t stored = 0;
        while (ring_io::room(engine_->immediate_out()) >= 7)
            ASSERT_TRUE(engine_->send_immediate(controller(stored++), 0));
        std::vector<bool> taken;
        for (uint32_t i = 0; i < c.queued + 5; ++i)
            taken.push_back(engine_->send_immediate(controller(stored + i), 0));
        for (uint32_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i < c.queued) << i;
        for (uint32_t ms = 0; engine_->pending() && ms < 30000; ++ms) turn();
        while (!ring_io::empty(engine_->immediate_out())) turn();
        // Once the queue has drained a send goes straight into the ring again.
        ASSERT_TRUE(engine_->send_immediate(controller(9999), 0));
        EXPECT_FALSE(engine_->pending());
        while (!ring_io::empty(engine_->immediate_out())) turn();
        for (int i = 0; i < 20; ++i) turn();
        const std::vector<std::string> got = wire();
        ASSERT_EQ(got.size(), stored + c.queued + 1);
        for (uint32_t i = 0; i < stored + c.queued; ++i) ASSERT_EQ(got[i], hex(controller(i)));
        EXPECT_EQ(got.back(), hex(controller(9999)));
        engine_.reset();
    }
}

TEST_F(ImmediateQueue, StartWaitsForItsChaseToLeaveThenTheSongPlays) {
    std::vector<Event> events;
    for (uint32_t t = 0; t < 6000; ++t) events.push_back(ev(0xB0, t, 7, uint8_t(t % 128)));
    events.push_back(ev(0x90, 6000, 60, 1));
    events.push_back(Event{DATA_END, 6000, 0, 0, 0});
    set_track(0, events);
    make_engine();
    capture_.clear();
    engine_->set_position(6000);
    const uint32_t before = link_->now_ms();
    ASSERT_TRUE(engine_->start_playback());
    EXPECT_EQ(link_->now_ms(), before);
    EXPECT_TRUE(engine_->start_pending());
    EXPECT_EQ(link_->INFOMIDI(MS_RUNNING), 0) << "the clock started before its setup left";

    size_t at_start = 0;
    for (uint32_t ms = 0; engine_->start_pending() && ms < 30000; ++ms) {
        turn();
        at_start = capture_.data().size();
    }
    ASSERT_FALSE(engine_->start_pending());
    EXPECT_NE(link_->INFOMIDI(MS_RUNNING), 0);
    EXPECT_EQ(qview_.beeps, 0);
    for (uint32_t ms = 0; link_->INFOMIDI(MS_RUNNING) && ms < 30000; ++ms) turn();
    const std::vector<uint8_t> all = capture_.data();
    const std::vector<std::string> setup =
        split_messages({all.begin(), all.begin() + std::ptrdiff_t(at_start)});
    ASSERT_EQ(setup.size(), 6000u);
    for (uint32_t t = 0; t < 6000; ++t) ASSERT_EQ(setup[t], hex({0xB0, 7, uint8_t(t % 128)}));
    const std::vector<std::string> song =
        split_messages({all.begin() + std::ptrdiff_t(at_start), all.end()});
    ASSERT_FALSE(song.empty());
    EXPECT_EQ(song.front(), hex({0x90, 60, 1}));
}

TEST_F(ImmediateQueue, StalledManagerDropsTheQueueAndTheStartAtTheirBounds) {
    std::vector<Event> events;
    for (uint32_t t = 0; t < 6000; ++t) events.push_back(ev(0xB0, t, 7, uint8_t(t % 128)));
    events.push_back(Event{DATA_END, 6000, 0, 0, 0});
    set_track(0, events);
    make_engine();
    link_->manager().MIDIREMOVETIMER(); // nothing drains the rings any more
    // Time now moves by the machine's own timer, back at its count of 65536.
    ASSERT_TRUE(platform::test_clock::step());
    const uint64_t count = platform::pit_channel0_count() ? platform::pit_channel0_count() : 65536;
    const uint64_t begin = platform::now_ns();
    engine_->set_position(6000);
    ASSERT_TRUE(engine_->start_playback());
    // Interrupt n after begin comes n x count input clocks later; each bound ends at the first
    // interrupt at which it has passed in whole milliseconds, both counted from the start.
    auto at = [&](uint64_t n) { return begin + n * count * 1000000000u / platform::pit_input_hz; };
    auto ends = [&](uint32_t bound_ms) {
        uint64_t n = 0;
        while (at(n) / 1000000 - at(0) / 1000000 < bound_ms) ++n;
        return at(n);
    };
    const EngineConfig config;
    uint64_t refused_at = 0;
    while (engine_->pending()) {
        link_->idle();
        engine_->poll();
        if (!refused_at && !engine_->send_immediate(controller(0), 0))
            refused_at = platform::now_ns();
        ASSERT_LT(platform::now_ns() - begin, 10000000000u);
    }
    const uint64_t gave_up = platform::now_ns();
    auto near = [](uint64_t a, uint64_t b) {
        return (a > b ? a - b : b - a) <= pit_input_clock_ns;
    };
    EXPECT_TRUE(near(refused_at, ends(config.immediate_wait_ms)))
        << refused_at << " against " << ends(config.immediate_wait_ms);
    EXPECT_TRUE(near(gave_up, ends(config.start_wait_ms)))
        << gave_up << " against " << ends(config.start_wait_ms);
    EXPECT_EQ(qview_.beeps, 1);
    EXPECT_EQ(link_->INFOMIDI(MS_RUNNING), 0);
}

// An exclusive message sent at once reaches the interface whole, F0 to F7: the manager takes it
// in three records, so one store of the whole message would send only its F0. The second one
// finds the ring full and leaves from the queue.
TEST_F(ImmediateQueue, AnExclusiveMessageLeavesWholeDirectlyAndFromTheQueue) {
    make_engine();
    capture_.clear();
    std::vector<uint8_t> sysex{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
    for (uint8_t i = 0; i < 40; ++i) sysex.push_back(uint8_t(i * 3 % 128));
    sysex.push_back(0xF7);
    ASSERT_TRUE(engine_->send_immediate(sysex, 0));
    uint32_t sent = 0;
    while (ring_io::room(engine_->immediate_out()) >= 7)
        ASSERT_TRUE(engine_->send_immediate(controller(sent++), 0));
    ASSERT_TRUE(engine_->send_immediate(sysex, 0));
    ASSERT_TRUE(engine_->pending());
    for (uint32_t ms = 0; engine_->pending() && ms < 30000; ++ms) turn();
    ASSERT_FALSE(engine_->pending());
    while (!ring_io::empty(engine_->immediate_out())) turn();
    for (int i = 0; i < 20; ++i) turn();
    const std::vector<std::string> got = wire();
    ASSERT_EQ(got.size(), sent + 2);
    EXPECT_EQ(got.front(), hex(sysex));
    EXPECT_EQ(got.back(), hex(sysex));
}

} // namespace
} // namespace virella::test
