// The system's time base: a millisecond counter (the drivers' time-outs), nanosecond time for
// captures and benchmarks, and the test clock under which every timer runs in virtual time.
#pragma once
#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary start, wrapping at 2^32. Virtual time under the test clock.
uint32_t ms_counter();
// Nanoseconds on CLOCK_MONOTONIC, or virtual time under the test clock.
uint64_t now_ns();

// The moment the code running on this thread stands for: while a timer routine serves a period
// it woke up late for (it sleeps while nothing is due), that period's nominal time, so that a
// device stamping what it is handed places it where it was due; elsewhere now_ns().
uint64_t moment_ns();
// Sets this thread's moment for its lifetime (scopes nest).
class MomentScope {
  public:
    explicit MomentScope(uint64_t ns);
    ~MomentScope();
    MomentScope(const MomentScope&) = delete;
    MomentScope& operator=(const MomentScope&) = delete;

  private:
    uint64_t saved_;
};

// How late a timer routine may serve a due moment on purpose, merging wake-ups that fall close
// together: the manager's historical 6 ms tick, so that a device that sends at once is never
// later than it was then. A device that writes at the stamped moment adds this to its constant
// latency instead.
constexpr uint64_t timer_coalescing_ns = 6000000;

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
// Whether virtual timers honour PeriodicTimer::defer. Off by default: a test that steps the
// clock then sees every period, as timers without deferral give them.
void honour_deferrals(bool on);
// Advances virtual time by ms without firing anything that is not due (time-outs, waits).
inline void advance_ms(uint32_t ms) {
    advance_ns(uint64_t(ms) * 1000000u);
}
} // namespace test_clock

} // namespace platform
