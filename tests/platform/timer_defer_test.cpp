// A periodic timer told that nothing is due before some time sleeps through the periods before
// it and keeps its grid; an earlier deferral (or 0) from another thread ends the sleep, and a
// timer asleep until told still stops. The moment a thread stands for is its scope's.
#include "platform/clock.h"
#include "platform/periodic_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr uint64_t ms = 1000000;

class DeferTest : public testing::Test {
  protected:
    void SetUp() override {
        test_clock::enable();
        test_clock::honour_deferrals(true);
    }
    void TearDown() override { test_clock::disable(); }
    std::vector<uint64_t> fired;
};

// Deferrals made from the callback at its first call (at 2 ms of a 2 ms grid).
TEST_F(DeferTest, TheNextCallIsTheFirstPeriodAtOrAfterTheDeferral) {
    struct Case {
        uint64_t until;
        std::vector<uint64_t> calls; // within 20 ms
    } cases[] = {
        {0, {2 * ms, 4 * ms, 6 * ms, 8 * ms, 10 * ms, 12 * ms, 14 * ms, 16 * ms, 18 * ms, 20 * ms}},
        {3 * ms,
         {2 * ms, 4 * ms, 6 * ms, 8 * ms, 10 * ms, 12 * ms, 14 * ms, 16 * ms, 18 * ms, 20 * ms}},
        {9 * ms, {2 * ms, 10 * ms, 12 * ms, 14 * ms, 16 * ms, 18 * ms, 20 * ms}},
        {10 * ms, {2 * ms, 10 * ms, 12 * ms, 14 * ms, 16 * ms, 18 * ms, 20 * ms}},
        {UINT64_MAX, {2 * ms}},
    };
    for (const Case& c : cases) {
        SetUp();
        fired.clear();
        PeriodicTimer t;
        bool first = true;
        ASSERT_TRUE(t.start(2 * ms, [&] {
            fired.push_back(now_ns());
            if (std::exchange(first, false)) t.defer(c.until);
        }));
        test_clock::advance_ns(20 * ms);
        EXPECT_EQ(fired, c.calls) << c.until;
        t.stop();
        TearDown();
    }
    SetUp();
}

TEST_F(DeferTest, AnEarlierDeferralWakesAtTheNextPeriodAfterNow) {
    PeriodicTimer t;
    ASSERT_TRUE(t.start(2 * ms, [&] {
        fired.push_back(now_ns());
        t.defer(UINT64_MAX);
    }));
    test_clock::advance_ns(7 * ms); // called at 2, asleep since
    ASSERT_TRUE(t.defer(0));
    test_clock::advance_ns(7 * ms);
    EXPECT_EQ(fired, (std::vector<uint64_t>{2 * ms, 8 * ms}));
}

TEST_F(DeferTest, WithoutHonouringEveryPeriodIsCalled) {
    test_clock::honour_deferrals(false);
    PeriodicTimer t;
    ASSERT_TRUE(t.start(2 * ms, [&] {
        fired.push_back(now_ns());
        t.defer(UINT64_MAX);
    }));
    test_clock::advance_ns(8 * ms);
    EXPECT_EQ(fired, (std::vector<uint64_t>{2 * ms, 4 * ms, 6 * ms, 8 * ms}));
}

TEST(MomentTest, ScopesSetTheThreadsMomentAndNest) {
    test_clock::enable();
    test_clock::advance_ns(5 * ms);
    EXPECT_EQ(moment_ns(), 5 * ms);
    {
        MomentScope a(3 * ms);
        EXPECT_EQ(moment_ns(), 3 * ms);
        {
            MomentScope b(4 * ms);
            EXPECT_EQ(moment_ns(), 4 * ms);
        }
        uint64_t other = 0;
        std::thread([&] { other = moment_ns(); }).join();
        EXPECT_EQ(other, 5 * ms) << "a moment is the thread's own";
        EXPECT_EQ(moment_ns(), 3 * ms);
    }
    EXPECT_EQ(moment_ns(), 5 * ms);
    test_clock::disable();
}

// In real time: a timer asleep until told wakes when told, and stops while asleep.
TEST(RealDeferTest, ATimerAsleepUntilToldWakesWhenToldAndStops) {
    PeriodicTimer t;
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    std::atomic<bool> sleep_again{true};
    ASSERT_TRUE(t.start(1 * ms, [&] {
        if (sleep_again.load()) t.defer(UINT64_MAX);
        std::lock_guard lock(mutex);
        ++calls;
        cv.notify_all();
    }));
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls >= 1; }));
    const int before = calls;
    lock.unlock();
    t.defer(0); // the callback defers again at once: one call per wake
    lock.lock();
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls > before; }));
    lock.unlock();
    t.stop(); // returns although the sleep has no deadline
    EXPECT_FALSE(t.running());
}

} // namespace
