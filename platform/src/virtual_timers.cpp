/*
 * Keeps a mutex-guarded list of periodic timers and a nanosecond clock that moves forward only
 * through step or advance_ns. Both go through fire_next, which picks the earliest due entry,
 * brings the clock to its deadline, schedules the following cycle, then runs the callback on the
 * calling thread with the mutex released. The firing id and thread recorded for that call let
 * removal and disable wait on the condition variable until it returns. Stepping and advancing do
 * nothing until enable has restarted the clock at 0.
 */
#include "virtual_timers.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Entry {
    uint64_t id;
    TimerPeriod period;
    detail::Deadline deadline;
    uint64_t reload; // 0: none pending
    detail::TimerCallback callback;
    uint64_t deferred = 0; // no call before this time (honoured deferrals only)
};

// Starts with no remainder; later advances carry it, so fractions do not drift: 1 unit at 3 per
// second from 0 gives 333333333, 666666666, then exactly 1000000000.
detail::Deadline first_deadline(uint64_t now, const TimerPeriod& period) {
    detail::Deadline d{now, 0};
    d.advance(period);
    return d;
}

struct Scheduler {
    std::mutex mutex;
    std::condition_variable fired;
    std::vector<Entry> entries; // few timers: a linear scan is the simplest ordered queue
    uint64_t next_id = 1;
    // 0 means no callback is running, which is unambiguous because ids start at 1.
    uint64_t firing_id = 0;
    std::thread::id firing_thread;
    std::atomic<bool> enabled{false};
    std::atomic<bool> honour_deferrals{false};
    std::atomic<uint64_t> now{0};
};

Scheduler& scheduler() {
    static Scheduler* instance = new Scheduler; // timers may outlive static destruction
    return *instance;
}

// A deferred entry's deadline moves to the first of its periods at or after the deferral
// (one that waits to be told: past every limit).
void skip_deferred(Entry& e) {
    if (e.deferred == UINT64_MAX) return;
    // With a period of 10, a deadline of 10 and a deferral to 25, this stops at 30, so the timer
    // keeps its phase.
    while (e.deadline.ns < e.deferred) {
        if (e.reload) e.period.units = std::exchange(e.reload, 0);
        e.deadline.advance(e.period);
    }
}

uint64_t effective_deadline(const Entry& e) {
    if (e.deferred <= e.deadline.ns) return e.deadline.ns;
    if (e.deferred == UINT64_MAX) return UINT64_MAX;
    // Works on a copy because skipping consumes the pending reload and moves the deadline, which a
    // mere scan must not do.
    Entry copy = e;
    skip_deferred(copy);
    return copy.deadline.ns;
}

// The due entry with the earliest deadline (the earlier registered on a tie), or null.
Entry* earliest(Scheduler& s, uint64_t limit) {
    Entry* best = nullptr;
    uint64_t best_ns = 0;
    for (Entry& e : s.entries) {
        const uint64_t at = effective_deadline(e);
        // The strict comparison keeps the earlier entry on a tie, as new timers are appended.
        // UINT64_MAX is excluded explicitly because step passes it as the limit.
        if (at != UINT64_MAX && at <= limit && (!best || at < best_ns)) best = &e, best_ns = at;
    }
    return best;
}

// Fires the earliest timer due by limit; false if none is.
bool fire_next(uint64_t limit) {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    Entry* e = earliest(s, limit);
    if (!e) return false;
    skip_deferred(*e);
    s.now.store(std::max(s.now.load(), e->deadline.ns));
    if (e->reload) e->period.units = std::exchange(e->reload, 0);
    e->deadline.advance(e->period);
    // Rescheduling and clearing come before the callback, so a deferral or reload it requests for
    // its own timer is not overwritten afterwards.
    e->deferred = 0;
    // The shared pointer keeps the function alive if the callback removes its own timer; e must
    // not be used after the unlock, since the vector may change.
    detail::TimerCallback callback = e->callback;
    s.firing_id = e->id;
    s.firing_thread = std::this_thread::get_id();
    // The callback may add, remove or retune timers, and those functions lock this same
    // non-recursive mutex.
    lock.unlock();
    (*callback)();
    lock.lock();
    s.firing_id = 0;
    s.fired.notify_all();
    return true;
}

} // namespace

namespace detail {

uint64_t virtual_now_ns() {
    return scheduler().now.load();
}

uint64_t virtual_timer_add(TimerPeriod period, TimerCallback callback) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    const uint64_t id = s.next_id++;
    s.entries.push_back({id, period, first_deadline(s.now.load(), period), 0, std::move(callback)});
    return id;
}

void virtual_timer_remove(uint64_t id) {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    std::erase_if(s.entries, [id](const Entry& e) { return e.id == id; });
    // A callback removing its own timer is let through, as it would otherwise wait for itself to
    // return.
    s.fired.wait(
        lock, [&] { return s.firing_id != id || s.firing_thread == std::this_thread::get_id(); });
}

bool virtual_timer_retune(uint64_t id, TimerPeriod period) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (Entry& e : s.entries) {
        if (e.id != id) continue;
        e.period = period;
        e.deadline = first_deadline(s.now.load(), period);
        // A retune also drops a reload still pending, so the new period holds for later cycles.
        e.reload = 0;
        return true;
    }
    return false;
}

bool virtual_timer_reload(uint64_t id, uint64_t units) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (Entry& e : s.entries) {
        if (e.id != id) continue;
        e.reload = units;
        return true;
    }
    return false;
}

bool virtual_timer_defer(uint64_t id, uint64_t until_ns) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (Entry& e : s.entries) {
        if (e.id != id) continue;
        if (!s.honour_deferrals.load()) return true;
        const uint64_t now = s.now.load();
        if (until_ns <= now && e.deferred > now) {
            // Woken early: the next call comes at the first of its periods after now.
            e.deferred = 0;
            // A deadline equal to now is passed over too: period 10, deadline 10 and now 30 give
            // 40.
            while (e.deadline.ns <= now) {
                if (e.reload) e.period.units = std::exchange(e.reload, 0);
                e.deadline.advance(e.period);
            }
            return true;
        }
        e.deferred = until_ns;
        return true;
    }
    return false;
}

bool virtual_timer_active(uint64_t id) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    return std::any_of(s.entries.begin(), s.entries.end(),
                       [id](const Entry& e) { return e.id == id; });
}

} // namespace detail

namespace test_clock {

void enable() {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    s.now.store(0);
    for (Entry& e : s.entries) e.deadline = first_deadline(0, e.period);
    s.enabled.store(true);
}

void disable() {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    s.enabled.store(false);
    s.entries.clear();
    s.honour_deferrals.store(false);
    // Waiting releases the mutex, so a callback on another thread can finish before the clock
    // returns to 0.
    s.fired.wait(lock,
                 [&] { return s.firing_id == 0 || s.firing_thread == std::this_thread::get_id(); });
    s.now.store(0);
}

void honour_deferrals(bool on) {
    scheduler().honour_deferrals.store(on);
}

bool enabled() {
    return scheduler().enabled.load(std::memory_order_relaxed);
}

bool step() {
    return enabled() && fire_next(UINT64_MAX);
}

void advance_ns(uint64_t ns) {
    if (!enabled()) return;
    Scheduler& s = scheduler();
    // The target is fixed before any callback runs, so a callback that advances the clock itself
    // does not extend it.
    const uint64_t target = s.now.load() + ns;
    // Each pass searches afresh, so repeats and timers added by callbacks are included: a period
    // of 10 advanced by 25 from 0 fires at 10 and 20, and the clock ends at 25.
    while (fire_next(target)) {
    }
    std::lock_guard lock(s.mutex);
    s.now.store(std::max(s.now.load(), target));
}

} // namespace test_clock
} // namespace platform
