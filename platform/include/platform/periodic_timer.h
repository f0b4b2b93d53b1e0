// A periodic callback on its own thread with absolute-deadline sleeps on CLOCK_MONOTONIC, at
// real-time priority when the system grants it. Under the test clock it runs in virtual time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// A period of units / units_per_second seconds. Deadlines carry the remainder, so a period that
// is no whole number of nanoseconds (an 8253 count of its 1193182 Hz input) does not drift.
struct TimerPeriod {
    uint64_t units = 0;
    uint64_t units_per_second = 1000000000;
    bool valid() const { return units != 0 && units_per_second != 0; }
};

class PeriodicTimer {
  public:
    using Callback = std::function<void()>;
    PeriodicTimer();
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls callback every period, the first call one period from now. A running timer is
    // stopped first. The callback runs on the timer thread (virtual time: on the thread that
    // steps the test clock); it must not start or stop this timer.
    bool start(uint64_t period_ns, Callback callback);
    bool start(TimerPeriod period, Callback callback);
    // Returns after the last callback has finished.
    void stop();
    // Gives a running timer a new period and restarts its cycle: the next call comes one new
    // period from now. Unlike start it never waits for a callback in progress, so it is safe
    // from any thread, even one that callback may be waiting on. False if not running.
    bool retune(uint64_t period_ns);
    bool retune(TimerPeriod period);
    // The length of every cycle after the one now running, in the units of the period the timer
    // was started or retuned with (a count written to a counting 8253 is loaded at the end of
    // its cycle). Safe from any thread, the callback included. False if not running.
    bool reload(uint64_t units);
    // Tells the timer that no call is needed before until_ns on the machine's time base
    // (UINT64_MAX: none until told otherwise): its thread sleeps through the periods before it,
    // and the next call comes at the first period boundary at or after until_ns. A later defer
    // to an earlier time (0: now) ends the sleep at once. Safe from any thread, the callback
    // included. The periods slept through are not called: whoever counts time reads the time
    // base. Under the test clock deferral is honoured only when the test asks for it.
    bool defer(uint64_t until_ns);
    bool running() const;
    // Whether the thread got real-time scheduling.
    bool realtime() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
