// The virtual-time scheduler behind the test clock: periodic timers registered here fire only
// when a test steps or advances the clock, on the thread that does so.
#pragma once
#include "platform/periodic_timer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::detail {

// A deadline in nanoseconds with the remainder of periods that are no whole number of them.
struct Deadline {
    uint64_t ns = 0;
    uint64_t rem = 0; // in 1 / units_per_second nanoseconds
    void advance(const TimerPeriod& p) {
        const unsigned __int128 span = (unsigned __int128)p.units * 1000000000u + rem;
        ns += uint64_t(span / p.units_per_second);
        rem = uint64_t(span % p.units_per_second);
    }
};

using TimerCallback = std::shared_ptr<const std::function<void()>>;

uint64_t virtual_now_ns();
// Registers a timer whose first call falls one period from the current virtual time.
// Returns its id (never 0).
uint64_t virtual_timer_add(TimerPeriod period, TimerCallback callback);
// Unregisters; if another thread is running its callback, waits until that call returns.
void virtual_timer_remove(uint64_t id);
// New period, next call one new period from now. False if the timer is not registered.
bool virtual_timer_retune(uint64_t id, TimerPeriod period);
// The length of every cycle after the current one (see PeriodicTimer::reload).
bool virtual_timer_reload(uint64_t id, uint64_t units);
bool virtual_timer_active(uint64_t id);
// See PeriodicTimer::defer; ignored (true) unless the test clock honours deferrals.
bool virtual_timer_defer(uint64_t id, uint64_t until_ns);

} // namespace platform::detail
