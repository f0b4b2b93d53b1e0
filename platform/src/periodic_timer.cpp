#include "platform/periodic_timer.h"

#include "platform/clock.h"
#include "virtual_timers.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

constexpr uint64_t max_catch_up_ns = 200000000;
constexpr uint64_t forever = UINT64_MAX;
constexpr int realtime_priority = 50;

uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Sleeps until t on CLOCK_MONOTONIC (forever: no time-out) or until bell no longer holds seen.
// One futex both keeps the deadline and lets stop, retune and defer end the sleep at once.
void sleep_until_ns(std::atomic<uint32_t>& bell, uint32_t seen, uint64_t t) {
    timespec ts{time_t(t / 1000000000u), long(t % 1000000000u)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
            seen, t == forever ? nullptr : &ts, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void ring(std::atomic<uint32_t>& bell) {
    bell.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&bell), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1,
            nullptr, nullptr, 0);
}

// The first deadline of the grid at or after t.
detail::Deadline first_at_or_after(detail::Deadline d, const TimerPeriod& step, uint64_t t) {
    const uint64_t step_ns =
        std::max<uint64_t>(1, step.units * 1000000000u / step.units_per_second);
    if (t > d.ns + 2 * step_ns) // whole periods at once, then the exact remainder
        d.advance(TimerPeriod{step.units * ((t - d.ns) / step_ns - 1), step.units_per_second});
    while (d.ns < t) d.advance(step);
    return d;
}

} // namespace

struct PeriodicTimer::State {
    std::mutex control; // serialises start and stop
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> thread_running{false};
    std::atomic<bool> realtime{false};
    // retune publishes period and base, then bumps the generation the thread watches.
    std::atomic<uint64_t> units{0};
    std::atomic<uint64_t> per_second{1000000000};
    std::atomic<uint64_t> base{0};
    std::atomic<uint64_t> reload_units{0}; // 0: none pending
    std::atomic<uint64_t> generation{0};
    std::atomic<uint64_t> virtual_id{0};
    std::atomic<uint64_t> deferred{0}; // no call needed before this time (0: none)
    std::atomic<uint32_t> bell{0};     // rung by stop, retune and an earlier defer

    void run(Callback callback);
    void stop_locked();
};

void PeriodicTimer::State::run(Callback callback) {
    uint64_t seen = generation.load(std::memory_order_acquire) + 1; // read the period first
    TimerPeriod step;
    detail::Deadline next;
    bool slept = false; // the last sleep was a deferral's
    while (!stopping.load(std::memory_order_acquire)) {
        const uint32_t rung = bell.load(std::memory_order_acquire);
        const uint64_t gen = generation.load(std::memory_order_acquire);
        if (gen != seen) {
            seen = gen;
            step = TimerPeriod{units.load(), per_second.load()};
            next = detail::Deadline{base.load(), 0};
            next.advance(step);
        }
        const uint64_t until = deferred.load(std::memory_order_acquire);
        const uint64_t now = monotonic_ns();
        if (until > next.ns) {
            slept = true;
            if (until == forever) {
                sleep_until_ns(bell, rung, forever);
                continue;
            }
            const detail::Deadline wake = first_at_or_after(next, step, until);
            if (now < wake.ns) {
                sleep_until_ns(bell, rung, wake.ns);
                continue;
            }
            next = wake; // the periods before it are slept through, not called
        } else if (slept && next.ns < now) {
            // Woken early: one call now for what is due, then on along the grid. The periods
            // slept through are not delivered as missed calls.
            next = first_at_or_after(next, step, now + 1);
            slept = false;
            deferred.store(0, std::memory_order_relaxed);
            callback();
            continue;
        }
        slept = false;
        if (now < next.ns) {
            sleep_until_ns(bell, rung, next.ns);
            continue;
        }
        deferred.store(0, std::memory_order_relaxed);
        // The cycle starting now has the length last written, as an 8253 loads its count.
        if (const uint64_t u = reload_units.exchange(0)) step.units = u;
        next.advance(step);
        callback();
        // A late wake-up delivers the calls it missed at once, as timer hardware latches its
        // interrupts, so whoever counts calls keeps time. Only a stall longer than
        // max_catch_up_ns (a debugger, a suspended machine) is skipped, back on the grid.
        const uint64_t after = monotonic_ns();
        if (after > next.ns + max_catch_up_ns) {
            const uint64_t step_ns =
                std::max<uint64_t>(1, step.units * 1000000000u / step.units_per_second);
            next.advance(
                TimerPeriod{step.units * ((after - next.ns) / step_ns), step.units_per_second});
        }
    }
}

void PeriodicTimer::State::stop_locked() {
    if (const uint64_t id = virtual_id.exchange(0)) detail::virtual_timer_remove(id);
    if (thread.joinable()) {
        stopping.store(true, std::memory_order_release);
        ring(bell);
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach(); // misuse from its own callback: let the loop end by itself
        else
            thread.join();
    }
    thread_running.store(false);
    realtime.store(false);
}

PeriodicTimer::PeriodicTimer() : state_(std::make_unique<State>()) {}

PeriodicTimer::~PeriodicTimer() {
    stop();
}

bool PeriodicTimer::start(uint64_t period_ns, Callback callback) {
    return start(TimerPeriod{period_ns}, std::move(callback));
}

bool PeriodicTimer::start(TimerPeriod period, Callback callback) {
    if (!period.valid() || !callback) return false;
    std::lock_guard lock(state_->control);
    state_->stop_locked();
    if (test_clock::enabled()) {
        state_->virtual_id = detail::virtual_timer_add(
            period, std::make_shared<const Callback>(std::move(callback)));
        return true;
    }
    state_->stopping.store(false);
    state_->deferred.store(0);
    state_->units.store(period.units);
    state_->per_second.store(period.units_per_second);
    state_->reload_units.store(0);
    state_->base.store(monotonic_ns());
    State* s = state_.get();
    state_->thread =
        std::thread([s, cb = std::move(callback)]() mutable { s->run(std::move(cb)); });
    sched_param param{};
    param.sched_priority = realtime_priority;
    state_->realtime.store(
        pthread_setschedparam(state_->thread.native_handle(), SCHED_FIFO, &param) == 0);
    state_->thread_running.store(true);
    return true;
}

void PeriodicTimer::stop() {
    std::lock_guard lock(state_->control);
    state_->stop_locked();
}

bool PeriodicTimer::retune(uint64_t period_ns) {
    return retune(TimerPeriod{period_ns});
}

bool PeriodicTimer::retune(TimerPeriod period) {
    if (!period.valid()) return false;
    // No control lock: a callback may retune (the 8253 reprogrammed from an interrupt handler)
    // while another thread waits in stop for that callback.
    if (const uint64_t id = state_->virtual_id.load())
        return detail::virtual_timer_retune(id, period);
    if (!state_->thread_running.load()) return false;
    state_->reload_units.store(0);
    state_->units.store(period.units);
    state_->per_second.store(period.units_per_second);
    state_->base.store(monotonic_ns());
    state_->deferred.store(0);
    state_->generation.fetch_add(1, std::memory_order_release);
    ring(state_->bell);
    return true;
}

bool PeriodicTimer::reload(uint64_t units) {
    if (units == 0) return false;
    if (const uint64_t id = state_->virtual_id.load())
        return detail::virtual_timer_reload(id, units);
    if (!state_->thread_running.load()) return false;
    state_->reload_units.store(units);
    return true;
}

bool PeriodicTimer::defer(uint64_t until_ns) {
    if (const uint64_t id = state_->virtual_id.load())
        return detail::virtual_timer_defer(id, until_ns);
    if (!state_->thread_running.load()) return false;
    const uint64_t before = state_->deferred.exchange(until_ns, std::memory_order_acq_rel);
    // Only a sleep that may now end too late needs its thread woken.
    if (until_ns < before) ring(state_->bell);
    return true;
}

bool PeriodicTimer::running() const {
    if (const uint64_t id = state_->virtual_id.load()) return detail::virtual_timer_active(id);
    return state_->thread_running.load();
}

bool PeriodicTimer::realtime() const {
    return state_->realtime.load();
}

} // namespace platform
