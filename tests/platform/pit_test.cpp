#include "machine_fixture.h"
#include "platform/pit.h"

#include <vector>

using namespace platform;

namespace {

std::vector<uint64_t> irq0_times;

void timer_handler() {
    irq0_times.push_back(now_ns());
    outp(0x20, 0x20);
}

void program_channel0(uint16_t count) {
    outp(0x43, 0x36);
    outp(0x40, uint8_t(count));
    outp(0x40, uint8_t(count >> 8));
}

class PitTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        irq0_times.clear();
    }
};

TEST_F(PitTest, NothingTicksUntilChannel0IsProgrammed) {
    EXPECT_FALSE(test_clock::step());
    EXPECT_EQ(pit_channel0_count(), 0u);
    EXPECT_EQ(pit_channel0_period_ns(), 54925401u); // 65536 / 1193182 s
}

TEST_F(PitTest, CountGivesThePeriodAndEachStepIsOneInterrupt) {
    set_interrupt_vector(0x08, timer_handler);
    outp(0x43, 0x36);
    outp(0x40, 0xF6);                 // 7158 = 6 ms at 1193 counts per ms
    EXPECT_FALSE(test_clock::step()); // the count takes effect with its high byte
    outp(0x40, 0x1B);
    EXPECT_EQ(pit_channel0_count(), 7158u);
    EXPECT_EQ(pit_channel0_period_ns(), 5999085u); // 7158 / 1193182 s, to the nearest ns
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(test_clock::step());
    // Each interrupt at the nanosecond its exact time falls in: 5999084.7 ns apart.
    EXPECT_EQ(irq0_times, (std::vector<uint64_t>{5999084, 11998169, 17997254}));
    EXPECT_EQ(ms_counter(), 17u);
}

TEST_F(PitTest, ReprogrammingRestartsTheCycle) {
    set_interrupt_vector(0x08, timer_handler);
    program_channel0(7158);
    test_clock::advance_ms(2);
    program_channel0(1193); // about 1 ms, counted from now
    test_clock::step();
    EXPECT_EQ(irq0_times, (std::vector<uint64_t>{2000000 + 999847}));
}

TEST_F(PitTest, RestoredCountKeepsTheBiosClock) {
    program_channel0(1193);
    program_channel0(0); // 65536: the BIOS rate, 18.2 Hz
    test_clock::advance_ns(1000000000);
    EXPECT_EQ(bios_tick_count(), 18u);
}

TEST_F(PitTest, LatchedCountFollowsTime) {
    program_channel0(1000);
    test_clock::advance_ns(83810); // 100 input clocks
    outp(0x43, 0x00);              // latch channel 0
    const uint8_t low = inp(0x40);
    const uint8_t high = inp(0x40);
    EXPECT_EQ(low | (high << 8), 900);
}

TEST_F(PitTest, Channel2AndPort61DriveTheSpeaker) {
    outp(0x43, 0xB6);
    outp(0x42, 0x98); // 2712: 440 Hz from 1193280 / 440
    outp(0x42, 0x0A);
    EXPECT_FALSE(speaker_state().on);
    outp(0x61, uint8_t(inp(0x61) | 0x03));
    SpeakerState s = speaker_state();
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.divisor, 2712);
    EXPECT_EQ(s.frequency_hz(), 439u);
    outp(0x61, uint8_t(inp(0x61) & ~0x01)); // one gate bit alone is silent
    EXPECT_FALSE(speaker_state().on);
    EXPECT_FALSE(test_clock::step()); // channel 2 raises no interrupt
}

} // namespace

namespace {

// Interrupts stay on the exact grid of the count: after an hour of 6 ms counts each is at the
// nanosecond its exact time falls in, not a rounded period times the count of interrupts.
TEST_F(PitTest, AnHourOfInterruptsKeepsTheExactPeriod) {
    set_interrupt_vector(0x08, timer_handler);
    program_channel0(7158);
    const uint64_t n = 3600000000000ull * 1193182 / (7158ull * 1000000000ull);
    test_clock::advance_ns(3600000000000ull);
    ASSERT_EQ(irq0_times.size(), n);
    EXPECT_EQ(irq0_times.back(), n * 7158 * 1000000000ull / 1193182);
}

// A count written while the channel counts (no control word) is loaded at the end of the
// running cycle; a count after a control word restarts at once.
TEST_F(PitTest, CountWrittenWhileCountingTakesEffectAtTheNextReload) {
    set_interrupt_vector(0x08, timer_handler);
    program_channel0(11932); // 10.000 ms and a bit
    test_clock::advance_ms(4);
    outp(0x40, uint8_t(1193 & 0xFF)); // about 1 ms, from the end of this cycle
    outp(0x40, uint8_t(1193 >> 8));
    test_clock::advance_ns(8500000); // to 12.5 ms
    const uint64_t first = 11932ull * 1000000000 / 1193182;
    EXPECT_EQ(irq0_times, (std::vector<uint64_t>{first, (11932ull + 1193) * 1000000000 / 1193182,
                                                 (11932ull + 2386) * 1000000000 / 1193182}));
}

// Reading the count after more than 4.3 hours (where time x 1193182 passes 2^64).
TEST_F(PitTest, LatchedCountAfterFiveHours) {
    program_channel0(0);
    const uint64_t elapsed = 5ull * 3600 * 1000000000 + 83810; // five hours and 100 clocks
    test_clock::advance_ns(elapsed);
    outp(0x43, 0x00);
    const uint8_t low = inp(0x40);
    const uint8_t high = inp(0x40);
    const uint64_t clocks = uint64_t((unsigned __int128)elapsed * 1193182 / 1000000000);
    EXPECT_EQ(uint32_t(low | (high << 8)), uint32_t(65536 - clocks % 65536) & 0xFFFF);
}

} // namespace
