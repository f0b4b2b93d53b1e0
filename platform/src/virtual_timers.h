// The virtual-time scheduler behind the test clock: periodic timers registered here fire only
// when a test steps or advances the clock, on the thread that does so.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform::detail {

using TimerCallback = std::shared_ptr<const std::function<void()>>;

uint64_t virtual_now_ns();
// Registers a timer whose first call falls one period from the current virtual time.
// Returns its id (never 0).
uint64_t virtual_timer_add(uint64_t period_ns, TimerCallback callback);
// Unregisters; if another thread is running its callback, waits until that call returns.
void virtual_timer_remove(uint64_t id);
// New period, next call one new period from now. False if the timer is not registered.
bool virtual_timer_retune(uint64_t id, uint64_t period_ns);
bool virtual_timer_active(uint64_t id);

} // namespace platform::detail
