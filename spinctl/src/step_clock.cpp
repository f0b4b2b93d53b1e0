/*
 * Simulates time for the step timers, so that repeats fire when advance() is called and not by
 * waiting. Constructing a clock installs a factory whose timers register themselves in a shared
 * state, and advance() repeatedly picks the earliest due entry, moves the time to its deadline and
 * runs its tick. Each timer shares ownership of the state, so it can outlive the clock, while the
 * factory holds a weak reference.
 */
#include "spinctl/step_clock.h"

#include "spinctl/step_timer.h"

#include <functional>
#include <map>

namespace spinctl {

struct ManualStepClock::State {
    struct Entry {
        std::function<void()> tick;
        int64_t deadline = 0;
        int64_t period = 0;
        uint64_t armed_order = 0; // 0 while disarmed
    };
    int64_t now = 0;
    // Both counters start at 1 because 0 is reserved: it marks a disarmed entry in armed_order and
    // "nothing due" in next_due().
    uint64_t next_order = 1;
    uint64_t next_id = 1;
    std::map<uint64_t, Entry> timers;

    // The armed timer due first at or before limit, or 0.
    uint64_t next_due(int64_t limit) const {
        uint64_t best = 0;
        const Entry* b = nullptr;
        for (const auto& [id, e] : timers) {
            if (!e.armed_order || e.deadline > limit) continue;
            if (!b || e.deadline < b->deadline ||
                (e.deadline == b->deadline && e.armed_order < b->armed_order)) {
                best = id;
                b = &e;
            }
        }
        return best;
    }
};

namespace {

class ManualTimer : public StepTimer {
  public:
    ManualTimer(std::shared_ptr<ManualStepClock::State> s, std::function<void()> tick)
        : state_(std::move(s)), id_(state_->next_id++) {
        state_->timers[id_].tick = std::move(tick);
    }
    ~ManualTimer() override { state_->timers.erase(id_); }
    void start(int period_ms) override {
        auto& e = state_->timers[id_];
        // A period of at least 1 makes each deadline move forward; with 0, advance() would fire
        // the same timer without end.
        e.period = period_ms > 0 ? period_ms : 1;
        e.deadline = state_->now + e.period;
        // Re-arming takes a fresh number, so a restarted timer goes behind others due at the same
        // moment.
        e.armed_order = state_->next_order++;
    }
    void stop() override { state_->timers[id_].armed_order = 0; }

  private:
    // Must stay declared before id_, whose initializer reads the counter through it.
    std::shared_ptr<ManualStepClock::State> state_;
    uint64_t id_;
};

} // namespace

ManualStepClock::ManualStepClock() : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    set_step_timer_factory([weak](std::function<void()> tick) -> std::unique_ptr<StepTimer> {
        auto s = weak.lock();
        if (!s) return nullptr;
        return std::make_unique<ManualTimer>(std::move(s), std::move(tick));
    });
}

ManualStepClock::~ManualStepClock() {
    set_step_timer_factory({});
}

void ManualStepClock::advance(int64_t ms) {
    const int64_t target = state_->now + (ms > 0 ? ms : 0);
    while (uint64_t id = state_->next_due(target)) {
        auto& e = state_->timers[id];
        state_->now = e.deadline;
        // The next deadline is set before the tick runs, so that a start() inside the tick
        // overrides it. With a timer armed at 0 for 500 that restarts itself at 50 on its first
        // tick, advance(600) fires at 500, 550 and 600.
        e.deadline += e.period;
        auto tick = e.tick; // the tick may re-arm, stop or destroy this timer
        tick();
    }
    state_->now = target;
}

int64_t ManualStepClock::now_ms() const {
    return state_->now;
}

int ManualStepClock::armed_timers() const {
    int n = 0;
    for (const auto& [id, e] : state_->timers) n += e.armed_order != 0;
    return n;
}

} // namespace spinctl
