#include "platform/periodic_timer.h"

#include "platform/clock.h"
#include "virtual_timers.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// The timer thread wakes at least this often, so that stop and retune take effect promptly
// even with the 8253's longest period (55 ms); the last slice still ends on the deadline.
constexpr uint64_t max_sleep_slice_ns = 5000000;
constexpr uint64_t max_catch_up_ns = 200000000;
constexpr int realtime_priority = 50;

uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void sleep_until_ns(uint64_t t) {
    timespec ts{time_t(t / 1000000000u), long(t % 1000000000u)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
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

    void run(Callback callback);
    void stop_locked();
};

void PeriodicTimer::State::run(Callback callback) {
    uint64_t seen = generation.load(std::memory_order_acquire) + 1; // read the period first
    TimerPeriod step;
    detail::Deadline next;
    while (!stopping.load(std::memory_order_acquire)) {
        const uint64_t gen = generation.load(std::memory_order_acquire);
        if (gen != seen) {
            seen = gen;
            step = TimerPeriod{units.load(), per_second.load()};
            next = detail::Deadline{base.load(), 0};
            next.advance(step);
        }
        const uint64_t now = monotonic_ns();
        if (now < next.ns) {
            sleep_until_ns(std::min(next.ns, now + max_sleep_slice_ns));
            continue;
        }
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
    state_->generation.fetch_add(1, std::memory_order_release);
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

bool PeriodicTimer::running() const {
    if (const uint64_t id = state_->virtual_id.load()) return detail::virtual_timer_active(id);
    return state_->thread_running.load();
}

bool PeriodicTimer::realtime() const {
    return state_->realtime.load();
}

} // namespace platform
