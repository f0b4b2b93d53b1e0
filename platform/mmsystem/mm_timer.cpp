// The multimedia timer functions on platform::PeriodicTimer. Client calls go through one
// mutex; the callback path takes none. A PeriodicTimer cannot be stopped from its own callback,
// so an event killed from its callback, or a one-shot that has fired, is only marked dead there
// and stopped by the next timer call made outside a callback (or at unload).
#include "mmsystem/mmsystem.h"

#include "platform/periodic_timer.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr uint32_t period_min = 1;
constexpr uint32_t period_max = 65535;
constexpr size_t max_events = 16;

struct Event {
    platform::PeriodicTimer timer;
    TIMECALLBACK callback = nullptr;
    uintptr_t user = 0;
    uint32_t id = 0; // 0: slot free
    bool periodic = false;
    bool stopping = false; // a reaper is stopping its timer outside the mutex
    std::atomic<bool> live{false};
    std::atomic<uint32_t> live_id{0}; // id, for the lock-free timeDeferEvent
};

struct Timers {
    std::mutex mutex;
    std::array<Event, max_events> events;
    uint32_t next_id = 1;
    std::array<uint32_t, period_max + 1> begun{}; // open timeBeginPeriod calls per period
};

Timers& timers() {
    static Timers* instance = new Timers; // outlives every timer thread at exit
    return *instance;
}

thread_local int callback_depth = 0;

void fire(Event& event) {
    if (!event.live.load(std::memory_order_acquire)) return;
    if (!event.periodic) event.live.store(false, std::memory_order_release);
    ++callback_depth;
    event.callback(event.id, 0, event.user, 0, 0);
    --callback_depth;
}

// Stops the timers of dead events and frees their slots. Called outside callbacks, with the
// lock held; the lock is released while waiting for timers, because a callback still running
// may itself call a timer function.
void reap(Timers& t, std::unique_lock<std::mutex>& lock) {
    std::array<Event*, max_events> dead{};
    size_t count = 0;
    for (Event& event : t.events) {
        if (event.id != 0 && !event.stopping && !event.live.load(std::memory_order_acquire)) {
            event.stopping = true;
            dead[count++] = &event;
        }
    }
    if (count == 0) return;
    lock.unlock();
    for (size_t i = 0; i < count; ++i) dead[i]->timer.stop();
    lock.lock();
    for (size_t i = 0; i < count; ++i) {
        dead[i]->stopping = false;
        dead[i]->live_id.store(0, std::memory_order_relaxed);
        dead[i]->id = 0;
    }
}

uint32_t allocate_id(Timers& t) {
    for (;;) {
        const uint32_t id = t.next_id++;
        if (t.next_id == 0) t.next_id = 1;
        bool used = false;
        for (const Event& event : t.events) used = used || event.id == id;
        if (id != 0 && !used) return id;
    }
}

void stop_all() {
    Timers& t = timers();
    std::unique_lock lock(t.mutex);
    for (Event& event : t.events) event.live.store(false);
    reap(t, lock);
}

__attribute__((destructor)) void unload_library() {
    stop_all();
}

} // namespace

extern "C" {

MMRESULT timeGetDevCaps(TIMECAPS* caps, uint32_t size) {
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->period_min = period_min;
    caps->period_max = period_max;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(uint32_t period) {
    if (period < period_min || period > period_max) return TIMERR_NOCANDO;
    Timers& t = timers();
    std::lock_guard lock(t.mutex);
    ++t.begun[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(uint32_t period) {
    if (period < period_min || period > period_max) return TIMERR_NOCANDO;
    Timers& t = timers();
    std::lock_guard lock(t.mutex);
    if (t.begun[period] == 0) return TIMERR_NOCANDO;
    --t.begun[period];
    return TIMERR_NOERROR;
}

uint32_t timeSetEvent(uint32_t delay, uint32_t, TIMECALLBACK callback, uintptr_t user,
                      uint32_t flags) {
    if (!callback || delay < period_min || delay > period_max) return 0;
    Timers& t = timers();
    std::unique_lock lock(t.mutex);
    if (callback_depth == 0) reap(t, lock);
    for (Event& event : t.events) {
        if (event.id != 0) continue;
        event.callback = callback;
        event.user = user;
        event.periodic = (flags & TIME_PERIODIC) != 0;
        event.id = allocate_id(t);
        event.live_id.store(event.id, std::memory_order_relaxed);
        event.live.store(true, std::memory_order_release);
        Event* slot = &event;
        if (!event.timer.start(uint64_t(delay) * 1000000u, [slot] { fire(*slot); })) {
            event.live.store(false);
            event.id = 0;
            return 0;
        }
        return event.id;
    }
    return 0;
}

MMRESULT timeKillEvent(uint32_t id) {
    if (id == 0) return TIMERR_NOCANDO;
    Timers& t = timers();
    std::unique_lock lock(t.mutex);
    for (Event& event : t.events) {
        if (event.id != id || event.stopping) continue;
        // A fired one-shot is no longer an event, though its slot waits to be reaped.
        const bool was_live = event.live.exchange(false, std::memory_order_acq_rel);
        if (callback_depth == 0) reap(t, lock);
        return was_live ? TIMERR_NOERROR : TIMERR_NOCANDO;
    }
    return TIMERR_NOCANDO;
}

// Lock-free: called from the event's own callback and from threads holding other locks. An id
// that is reused meanwhile only wakes or defers its new event once.
MMRESULT timeDeferEvent(uint32_t id, uint64_t until_ns) {
    if (id == 0) return TIMERR_NOCANDO;
    for (Event& event : timers().events) {
        if (event.live_id.load(std::memory_order_relaxed) != id ||
            !event.live.load(std::memory_order_acquire))
            continue;
        return event.timer.defer(until_ns) ? TIMERR_NOERROR : TIMERR_NOCANDO;
    }
    return TIMERR_NOCANDO;
}

} // extern "C"
