// The timer a held button steps by. Buttons take a new one from the library-wide source at every
// press, so a test can swap in its own clock (see step_clock.h) and drive the repeat exactly.
#pragma once
#include <functional>
#include <memory>

namespace spinctl {

// A periodic timer: start() (re)arms it with a period, counted from now; stop() disarms it.
class StepTimer {
  public:
    virtual ~StepTimer() = default;
    virtual void start(int period_ms) = 0;
    virtual void stop() = 0;
};

using StepTimerFactory = std::function<std::unique_ptr<StepTimer>(std::function<void()> tick)>;

// Replaces the source of the buttons' timers; an empty factory restores Qt's timers.
void set_step_timer_factory(StepTimerFactory factory);

// A timer from the current source, calling tick at each period while armed.
std::unique_ptr<StepTimer> make_step_timer(std::function<void()> tick);

} // namespace spinctl
