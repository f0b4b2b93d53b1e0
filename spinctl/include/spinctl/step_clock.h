// A hand-driven clock for the buttons' timers, so that tests count steps exactly: while one
// exists, every press arms its timer on this clock, and advance() fires the ticks that fall due.
#pragma once
#include <cstdint>
#include <memory>

namespace spinctl {

class ManualStepClock {
  public:
    ManualStepClock();  // becomes the buttons' timer source
    ~ManualStepClock(); // gives the source back to Qt's timers
    ManualStepClock(const ManualStepClock&) = delete;
    ManualStepClock& operator=(const ManualStepClock&) = delete;

    // Moves time on by ms, firing every due tick in time order (ties in the order armed).
    void advance(int64_t ms);
    int64_t now_ms() const;
    int armed_timers() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace spinctl
