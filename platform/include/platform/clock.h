// The system's time base: a millisecond counter (the drivers' time-outs), nanosecond time for
// captures and benchmarks, and the test clock under which every timer runs in virtual time.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32. Virtual time under the test clock.
uint32_t ms_counter();
// Nanoseconds on CLOCK_MONOTONIC, or virtual time under the test clock.
uint64_t now_ns();

namespace test_clock {
// Switches every periodic timer (the 8253's channel 0, multimedia timer events) to virtual time:
// no timer thread runs, time moves only when a test moves it. Virtual time starts at 0.
void enable();
void disable();
bool enabled();
// Advances virtual time to the next due periodic timer and fires it once on the calling thread.
// Returns false when no timer is active.
bool step();
// Advances virtual time by ns, firing every timer that falls due meanwhile, in time order.
void advance_ns(uint64_t ns);
// Advances virtual time by ms without firing anything that is not due (time-outs, waits).
inline void advance_ms(uint32_t ms) {
    advance_ns(uint64_t(ms) * 1000000u);
}
} // namespace test_clock

} // namespace platform
