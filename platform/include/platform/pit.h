// The 8253 interval timer at ports 0x40..0x43 and the speaker gate at port 0x61, part of the
// emulated machine. Channel 0 raises IRQ 0 at 1193182 / count Hz (count 0 = 65536) through a
// PeriodicTimer, so it runs in real time or under the test clock. Channel 2 with bits 0 and 1
// of port 0x61 drives the PC speaker, whose state tests can read.
#pragma once
#include <cstdint>

namespace platform {

constexpr uint32_t pit_input_hz = 1193182;

struct SpeakerState {
    bool on = false;      // both gate bits of port 0x61 set
    uint16_t divisor = 0; // channel 2 count
    uint32_t frequency_hz() const { return divisor ? pit_input_hz / divisor : 0; }
};

SpeakerState speaker_state();
// Channel 0's programmed count (0 means 65536) and the interrupt period it gives.
uint32_t pit_channel0_count();
uint64_t pit_channel0_period_ns();
// Lets channel 0's interrupts pause until until_ns (see PeriodicTimer::defer): for a handler
// that knows nothing is due before then. Lock-free, safe from the interrupt handler itself.
bool pit_channel0_defer(uint64_t until_ns);

} // namespace platform
