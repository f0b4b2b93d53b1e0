// The timer at the period the preferences program stores: its interrupts come every "Timing"
// milliseconds of test time, each moving the clock by that much, and fast forward by "FASTTICKS"
// times as much.
#include "support.h"

#include "platform/clock.h"

namespace midiplx::test {
namespace {

// Interrupt k of a grid of period_ns: the 8253 counts whole input clocks of 1/1193182 s and the
// manager alternates its counts so that no error grows, so within two input clocks.
::testing::AssertionResult at_interrupt(uint64_t ns, uint64_t k, uint64_t period_ns) {
    constexpr uint64_t input_clock_ns = 839;
    const uint64_t due = k * period_ns, off = ns > due ? ns - due : due - ns;
    if (off <= 2 * input_clock_ns) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ns << " ns is not interrupt " << k << " of " << period_ns << " ns";
}

struct PeriodCase {
    const char* keys;
    uint64_t period_ms;
    uint32_t fast;
    bool multimedia = false;
};

void PrintTo(const PeriodCase& c, std::ostream* os) {
    *os << c.period_ms << " ms, x" << c.fast << (c.multimedia ? ", multimedia timer" : "");
}

class TimerPeriod : public ManagerTest, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(TimerPeriod, InterruptsComeEveryConfiguredPeriodOfTestTime) {
    const PeriodCase& c = GetParam();
#ifndef MIDIPLX_HAVE_MMSYSTEM
    if (c.multimedia) GTEST_SKIP() << "mmsystem.so is not built";
#endif
    write_settings(std::string("[MIDIPlx.Ports]\nfakedrv.so=1\n") + c.keys);
    open_client(5, CF_TICKTIME);
    ASSERT_EQ(manager_->multimedia_timer(), c.multimedia);
    ASSERT_EQ(start_clock(), 1);
    const uint64_t period_ns = c.period_ms * 1000000u;
    const uint64_t t0 = platform::now_ns();
    const int32_t ms0 = manager_->INFOMIDI(MS_MSECTIME);
    for (uint64_t k = 1; k <= 60; ++k) {
        step();
        ASSERT_TRUE(at_interrupt(platform::now_ns() - t0, k, period_ns));
        ASSERT_EQ(manager_->INFOMIDI(MS_MSECTIME), ms0 + int32_t(k * c.period_ms)) << k;
    }
    manager_->FASTFORWARDMIDI();
    step(10);
    EXPECT_TRUE(at_interrupt(platform::now_ns() - t0, 70, period_ns));
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME),
              ms0 + int32_t(60 * c.period_ms + 10 * c.period_ms * c.fast));
    manager_->NORMFORWARDMIDI();
    step(5);
    EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME),
              ms0 + int32_t(65 * c.period_ms + 10 * c.period_ms * c.fast));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TimerPeriod,
    ::testing::Values(
        PeriodCase{"", 6, 2},
        PeriodCase{"[MIDIPlx.Timer]\nTiming=2\n[MIDIPlx.Settings]\nFASTTICKS=5\n", 2, 5},
        PeriodCase{"[MIDIPlx.Timer]\nTiming=1\n[MIDIPlx.Settings]\nFASTTICKS=10\n", 1, 10},
        PeriodCase{"[MIDIPlx.Timer]\nTiming=20\n[MIDIPlx.Settings]\nFASTTICKS=3\n", 20, 3},
        PeriodCase{"[MIDIPlx.Timer]\nTiming=21\n[MIDIPlx.Settings]\nFASTTICKS=1\n", 6, 2},
        PeriodCase{"[MIDIPlx.Timer]\nTiming=2\nMultimedia=1\n[MIDIPlx.Settings]\nFASTTICKS=4\n", 2,
                   4, true}));

} // namespace
} // namespace midiplx::test
