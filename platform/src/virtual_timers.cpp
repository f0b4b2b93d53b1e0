#include "virtual_timers.h"

#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

struct Entry {
    uint64_t id;
    uint64_t period;
    uint64_t deadline;
    detail::TimerCallback callback;
};

struct Scheduler {
    std::mutex mutex;
    std::condition_variable fired;
    std::vector<Entry> entries; // few timers: a linear scan is the simplest ordered queue
    uint64_t next_id = 1;
    uint64_t firing_id = 0;
    std::thread::id firing_thread;
    std::atomic<bool> enabled{false};
    std::atomic<uint64_t> now{0};
};

Scheduler& scheduler() {
    static Scheduler* instance = new Scheduler; // timers may outlive static destruction
    return *instance;
}

// The due entry with the earliest deadline (the earlier registered on a tie), or null.
Entry* earliest(Scheduler& s, uint64_t limit) {
    Entry* best = nullptr;
    for (Entry& e : s.entries)
        if (e.deadline <= limit && (!best || e.deadline < best->deadline)) best = &e;
    return best;
}

// Fires the earliest timer due by limit; false if none is.
bool fire_next(uint64_t limit) {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    Entry* e = earliest(s, limit);
    if (!e) return false;
    s.now.store(std::max(s.now.load(), e->deadline));
    e->deadline += e->period;
    detail::TimerCallback callback = e->callback;
    s.firing_id = e->id;
    s.firing_thread = std::this_thread::get_id();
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

uint64_t virtual_timer_add(uint64_t period_ns, TimerCallback callback) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    const uint64_t id = s.next_id++;
    s.entries.push_back({id, period_ns, s.now.load() + period_ns, std::move(callback)});
    return id;
}

void virtual_timer_remove(uint64_t id) {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    std::erase_if(s.entries, [id](const Entry& e) { return e.id == id; });
    s.fired.wait(
        lock, [&] { return s.firing_id != id || s.firing_thread == std::this_thread::get_id(); });
}

bool virtual_timer_retune(uint64_t id, uint64_t period_ns) {
    Scheduler& s = scheduler();
    std::lock_guard lock(s.mutex);
    for (Entry& e : s.entries) {
        if (e.id != id) continue;
        e.period = period_ns;
        e.deadline = s.now.load() + period_ns;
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
    for (Entry& e : s.entries) e.deadline = e.period;
    s.enabled.store(true);
}

void disable() {
    Scheduler& s = scheduler();
    std::unique_lock lock(s.mutex);
    s.enabled.store(false);
    s.entries.clear();
    s.fired.wait(lock,
                 [&] { return s.firing_id == 0 || s.firing_thread == std::this_thread::get_id(); });
    s.now.store(0);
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
    const uint64_t target = s.now.load() + ns;
    while (fire_next(target)) {
    }
    std::lock_guard lock(s.mutex);
    s.now.store(std::max(s.now.load(), target));
}

} // namespace test_clock
} // namespace platform
