// The timer a held field repeats by. The bar takes a new one from its factory at each press,
// so a test can give it timers of a hand-driven clock and count the repeats exactly.
#pragma once
#include <functional>
#include <memory>

namespace virella {

// A single-shot timer: start() (re)arms it to fire once after delay_ms; stop() disarms it.
class RepeatTimer {
  public:
    virtual ~RepeatTimer() = default;
    virtual void start(int delay_ms) = 0;
    virtual void stop() = 0;
};

using RepeatTimerFactory = std::function<std::unique_ptr<RepeatTimer>(std::function<void()> fire)>;

// Timers on Qt's event loop.
std::unique_ptr<RepeatTimer> make_qt_repeat_timer(std::function<void()> fire);

// First repeat after the press, then the period while the button stays down.
inline constexpr int kRepeatDelayMs = 500;
inline constexpr int kRepeatPeriodMs = 100;

} // namespace virella
