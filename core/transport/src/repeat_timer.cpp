/*
 * Puts a single-shot, precise QTimer behind the RepeatTimer interface: a start leads to at most
 * one call of fire, so repeating needs a new start after each call, with its own delay.
 */
#include "transport/repeat_timer.h"

#include <QTimer>

namespace virella {

namespace {

class QtRepeatTimer : public RepeatTimer {
  public:
    explicit QtRepeatTimer(std::function<void()> fire) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
    }
    void start(int delay_ms) override { timer_.start(delay_ms); }
    void stop() override { timer_.stop(); }

  private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<RepeatTimer> make_qt_repeat_timer(std::function<void()> fire) {
    return std::make_unique<QtRepeatTimer>(std::move(fire));
}

} // namespace virella
