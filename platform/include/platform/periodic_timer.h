// A periodic callback on its own thread with absolute-deadline sleeps on CLOCK_MONOTONIC, at
// real-time priority when the system grants it. Under the test clock it runs in virtual time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class PeriodicTimer {
  public:
    using Callback = std::function<void()>;
    PeriodicTimer();
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls callback every period_ns, the first call one period from now. A running timer is
    // stopped first. The callback runs on the timer thread (virtual time: on the thread that
    // steps the test clock); it must not start or stop this timer.
    bool start(uint64_t period_ns, Callback callback);
    // Returns after the last callback has finished.
    void stop();
    // Gives a running timer a new period and restarts its cycle: the next call comes one new
    // period from now. Unlike start it never waits for a callback in progress, so it is safe
    // from any thread, even one that callback may be waiting on. False if not running.
    bool retune(uint64_t period_ns);
    bool running() const;
    // Whether the thread got real-time scheduling.
    bool realtime() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
