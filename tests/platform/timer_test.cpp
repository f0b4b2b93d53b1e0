/*
 * Checks PeriodicTimer twice over: on a virtual clock that moves only when a test advances or
 * steps it, and on a real timer thread. With the virtual clock, each call records the clock's
 * time, so whole firing sequences can be compared exactly. The clock has to be enabled before a
 * timer starts and disabled afterwards, because the real-thread test requires it to be off. That
 * test waits on a condition variable and asserts order and counts.
 */
#include "platform/clock.h"
#include "platform/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace platform;

namespace {

class VirtualTimerTest : public testing::Test {
  protected:
    void SetUp() override { test_clock::enable(); }
    void TearDown() override { test_clock::disable(); }
    std::vector<std::pair<char, uint64_t>> fired;
    // The callback captures the fixture, which outlives the timers since they are locals of the
    // test body.
    PeriodicTimer::Callback record(char name) {
        return [this, name] { fired.push_back({name, now_ns()}); };
    }
};

// Deadlines of both timers interleave, and one exactly at the end of the advance still fires. At
// the tie on 15 ms, a, started first, is called first.
TEST_F(VirtualTimerTest, AdvanceFiresEveryDueTimerInDeadlineOrder) {
    PeriodicTimer a, b;
    ASSERT_TRUE(a.start(3000000, record('a')));
    ASSERT_TRUE(b.start(5000000, record('b')));
    EXPECT_FALSE(a.realtime());
    test_clock::advance_ns(15000000);
    const std::vector<std::pair<char, uint64_t>> expected = {
        {'a', 3000000},  {'b', 5000000},  {'a', 6000000},  {'a', 9000000},
        {'b', 10000000}, {'a', 12000000}, {'a', 15000000}, {'b', 15000000}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(now_ns(), 15000000u);
    test_clock::advance_ns(1500000); // nothing due: time moves, nothing fires
    EXPECT_EQ(fired.size(), expected.size());
    // The clock stands at 16.5 ms and the counter drops the fraction.
    EXPECT_EQ(ms_counter(), 16u);
}

// A step jumps from 0.5 ms straight to the deadline at 2 ms, which is counted from the start of
// the timer. With no timer running, step returns false.
TEST_F(VirtualTimerTest, StepFiresOneTimerAtItsDeadline) {
    EXPECT_FALSE(test_clock::step());
    PeriodicTimer a;
    a.start(2000000, record('a'));
    test_clock::advance_ns(500000);
    ASSERT_TRUE(test_clock::step());
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{{'a', 2000000}}));
    a.stop();
    EXPECT_FALSE(a.running());
    EXPECT_FALSE(test_clock::step());
}

// The new period runs from the moment of the call: 1 + 4 = 5 ms, then 9 ms; the next, 13 ms, lies
// past the advance.
TEST_F(VirtualTimerTest, RetuneFromInsideTheCallbackRestartsTheCycle) {
    PeriodicTimer a;
    a.start(1000000, [&] {
        fired.push_back({'a', now_ns()});
        a.retune(4000000);
    });
    test_clock::advance_ns(10000000);
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{
                         {'a', 1000000}, {'a', 5000000}, {'a', 9000000}}));
}

TEST_F(VirtualTimerTest, DisableDropsVirtualTimers) {
    PeriodicTimer a;
    a.start(1000000, record('a'));
    test_clock::disable();
    EXPECT_FALSE(a.running());
    EXPECT_FALSE(a.retune(2000000));
    // Enabling again must not bring the dropped timer back, so there is nothing to step to.
    test_clock::enable();
    EXPECT_FALSE(test_clock::step());
}

// The real thread: only order and counts, never timing.
TEST(RealTimerTest, FiresRepeatedlyInOrderAndNotAfterStop) {
    ASSERT_FALSE(test_clock::enabled());
    std::mutex m;
    std::condition_variable cv;
    std::vector<uint64_t> times;
    std::atomic<int> inside{0};
    // Declared after the mutex, the condition variable and the counters its callback uses, so it
    // is destroyed before them if an ASSERT leaves the test early.
    PeriodicTimer timer;
    ASSERT_TRUE(timer.start(1000000, [&] {
        ++inside;
        {
            std::lock_guard lock(m);
            times.push_back(now_ns());
            cv.notify_all();
        }
        --inside;
    }));
    EXPECT_TRUE(timer.running());
    {
        std::unique_lock lock(m);
        // Ten seconds is only a limit for a timer that never fires; the wait ends at the fifth
        // call.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return times.size() >= 5; }));
    }
    ASSERT_TRUE(timer.retune(2000000));
    {
        std::unique_lock lock(m);
        const size_t seen = times.size();
        ASSERT_TRUE(
            cv.wait_for(lock, std::chrono::seconds(10), [&] { return times.size() >= seen + 2; }));
    }
    // Called without holding m: the callback locks m, and stop waits for a running call, so
    // holding it here could deadlock.
    timer.stop();
    EXPECT_EQ(inside, 0); // stop returned after the last call
    EXPECT_FALSE(timer.running());
    std::lock_guard lock(m);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]);
    EXPECT_FALSE(timer.start(0, [] {}));
}

} // namespace

namespace {

class ExactPeriodTest : public VirtualTimerTest {};

// A third of a second is no whole number of nanoseconds: deadlines carry the remainder.
TEST_F(ExactPeriodTest, PeriodOfUnitsPerSecondKeepsItsRemainder) {
    // One unit at three per second. Each deadline is the exact multiple rounded down, so the third
    // falls on 1000000000; adding a rounded 333333333 three times would give 999999999 and drift
    // further with every cycle.
    PeriodicTimer a;
    ASSERT_TRUE(a.start(TimerPeriod{1, 3}, record('a')));
    test_clock::advance_ns(3000000000);
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{{'a', 333333333},
                                                             {'a', 666666666},
                                                             {'a', 1000000000},
                                                             {'a', 1333333333},
                                                             {'a', 1666666666},
                                                             {'a', 2000000000},
                                                             {'a', 2333333333},
                                                             {'a', 2666666666},
                                                             {'a', 3000000000}}));
}

// reload from inside the callback: the cycle already running keeps its length.
TEST_F(ExactPeriodTest, ReloadChangesTheCyclesAfterTheRunningOne) {
    PeriodicTimer a;
    int calls = 0;
    a.start(1000000, [&] {
        fired.push_back({'a', now_ns()});
        // The second call comes at 2 ms, when the cycle ending at 3 ms is already running. That
        // one stays, and the 3 ms cycles follow at 6, 9 and 12 ms; retune would have moved the
        // next call to 5 ms.
        if (++calls == 2) a.reload(3000000);
    });
    test_clock::advance_ns(12000000);
    EXPECT_EQ(fired, (std::vector<std::pair<char, uint64_t>>{{'a', 1000000},
                                                             {'a', 2000000},
                                                             {'a', 3000000},
                                                             {'a', 6000000},
                                                             {'a', 9000000},
                                                             {'a', 12000000}}));
    // A timer that was never started has no cycle to change, so reload returns false.
    EXPECT_FALSE(PeriodicTimer().reload(5));
}

} // namespace
