// The multimedia timer functions, bound by name from mmsystem.so as the manager binds them,
// under the test clock.
#include "mmsystem/mmsystem.h"
#include "platform/clock.h"
#include "platform/module.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Resolves five timer functions from mmsystem.so by name and exercises their results, call times
// and event limits under the test clock. The fixture fills a Timer with the pointers, and tests
// create events through start(), which remembers each id so that TearDown can kill it. The
// callback is a plain function without a fixture pointer, so it works through file-level state: it
// appends to calls and reaches kill_event through bound. SetUp resets that state before each test.
struct Timer {
    decltype(&timeGetDevCaps) get_dev_caps;
    decltype(&timeBeginPeriod) begin_period;
    decltype(&timeEndPeriod) end_period;
    decltype(&timeSetEvent) set_event;
    decltype(&timeKillEvent) kill_event;
};

struct Call {
    uint32_t id;
    uintptr_t user;
    uint64_t time_ns;
};
std::vector<Call> calls;
Timer* bound = nullptr;
int kill_after = 0; // the callback kills its own event on this call

void record_call(uint32_t id, uint32_t, uintptr_t user, uintptr_t, uintptr_t) {
    // Recorded before the comparison, so the size counts the current call: with kill_after at 3,
    // the third call is kept and then kills the event.
    calls.push_back({id, user, platform::now_ns()});
    if (kill_after && int(calls.size()) == kill_after) bound->kill_event(id);
}

class MmTimerTest : public testing::Test {
  protected:
    void SetUp() override {
        module = platform::load_module("mmsystem.so", &error);
        ASSERT_NE(module, nullptr) << error;
        t.get_dev_caps = bind<decltype(t.get_dev_caps)>("timeGetDevCaps");
        t.begin_period = bind<decltype(t.begin_period)>("timeBeginPeriod");
        t.end_period = bind<decltype(t.end_period)>("timeEndPeriod");
        t.set_event = bind<decltype(t.set_event)>("timeSetEvent");
        t.kill_event = bind<decltype(t.kill_event)>("timeKillEvent");
        ASSERT_TRUE(t.get_dev_caps && t.begin_period && t.end_period && t.set_event &&
                    t.kill_event);
        bound = &t;
        calls.clear();
        kill_after = 0;
        // The clock is switched before an event is set, so the tests can expect exact times such
        // as 6000000 ns for the first call of a 6 ms event.
        platform::test_clock::enable();
    }
    void TearDown() override {
        // Must come before free_module, since kill_event points into that module. Ids that have
        // already ended only return an error, which is ignored here.
        for (uint32_t id : started) t.kill_event(id);
        platform::test_clock::disable();
        platform::free_module(module);
    }
    template <typename F> F bind(const char* name) {
        return reinterpret_cast<F>(platform::module_symbol(module, name));
    }
    // Only a nonzero id is remembered, because 0 means that no event was made.
    uint32_t start(uint32_t delay, uintptr_t user, uint32_t flags) {
        const uint32_t id = t.set_event(delay, 1, record_call, user, flags);
        if (id) started.push_back(id);
        return id;
    }

    platform::ModuleHandle module = nullptr;
    std::string error;
    Timer t{};
    std::vector<uint32_t> started;
};

TEST_F(MmTimerTest, CapsAndPeriodsPairUp) {
    TIMECAPS caps{};
    ASSERT_EQ(t.get_dev_caps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.period_min, 1u);
    EXPECT_GE(caps.period_max, 1000u);
    EXPECT_EQ(t.get_dev_caps(&caps, 4), TIMERR_NOCANDO);
    EXPECT_EQ(t.end_period(6), TIMERR_NOCANDO) << "an end without its begin";
    EXPECT_EQ(t.begin_period(0), TIMERR_NOCANDO);
    EXPECT_EQ(t.begin_period(caps.period_max + 1), TIMERR_NOCANDO);
    EXPECT_EQ(t.begin_period(6), TIMERR_NOERROR);
    EXPECT_EQ(t.end_period(6), TIMERR_NOERROR);
    EXPECT_EQ(t.end_period(6), TIMERR_NOCANDO);
}

TEST_F(MmTimerTest, PeriodicEventRunsOnTheGridUntilKilled) {
    const uint32_t id = start(6, 0x1234, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    platform::test_clock::advance_ms(30);
    // Calls fall at 6, 12, 18, 24 and 30 ms; the one due exactly at the end of the advance counts.
    ASSERT_EQ(calls.size(), 5u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].id, id);
        EXPECT_EQ(calls[i].user, 0x1234u);
        EXPECT_EQ(calls[i].time_ns, (i + 1) * 6000000u);
    }
    EXPECT_EQ(t.kill_event(id), TIMERR_NOERROR);
    platform::test_clock::advance_ms(30);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(t.kill_event(id), TIMERR_NOCANDO);
}

TEST_F(MmTimerTest, OneShotFiresOnce) {
    const uint32_t id = start(10, 7, TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    platform::test_clock::advance_ms(50);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].time_ns, 10000000u);
    EXPECT_EQ(t.kill_event(id), TIMERR_NOCANDO) << "a fired one-shot is no longer an event";
}

TEST_F(MmTimerTest, EventKilledFromItsOwnCallbackStops) {
    kill_after = 3;
    ASSERT_NE(start(1, 0, TIME_PERIODIC), 0u);
    // Twenty periods pass, so a kill that failed inside the callback would show as more than three
    // calls.
    platform::test_clock::advance_ms(20);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(MmTimerTest, BadRequestsGetNoEvent) {
    EXPECT_EQ(t.set_event(0, 1, record_call, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(t.set_event(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(t.kill_event(0), TIMERR_NOCANDO);
    EXPECT_EQ(t.kill_event(0xDEAD), TIMERR_NOCANDO);
    // Sixteen successes also show that the refused requests above took up no event.
    for (int i = 0; i < 16; ++i) ASSERT_NE(start(100, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(start(100, 0, TIME_PERIODIC), 0u) << "sixteen events at once";
}

} // namespace
