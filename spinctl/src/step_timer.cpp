// The library-wide source of the buttons' timers: Qt's precise timers unless a test replaced it.
#include "spinctl/step_timer.h"

#include <QTimer>

namespace spinctl {
namespace {

class QtStepTimer : public StepTimer {
  public:
    explicit QtStepTimer(std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(tick));
    }
    void start(int period_ms) override { timer_.start(period_ms); }
    void stop() override { timer_.stop(); }

  private:
    QTimer timer_;
};

StepTimerFactory& factory() {
    static StepTimerFactory current;
    return current;
}

} // namespace

void set_step_timer_factory(StepTimerFactory f) {
    factory() = std::move(f);
}

std::unique_ptr<StepTimer> make_step_timer(std::function<void()> tick) {
    if (factory()) {
        if (auto timer = factory()(tick)) return timer;
    }
    return std::make_unique<QtStepTimer>(std::move(tick));
}

} // namespace spinctl
