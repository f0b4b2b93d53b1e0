// Repeat timers on a hand-driven clock: advance() moves the time and fires each timer whose
// deadline it passes, at that deadline, so a test counts repeats exactly.
#pragma once
#include "transport/repeat_timer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace virella::test {

// Keeps time still until advance() is called. A timer and the clock share one Slot: the timer sets
// or clears its deadline, and advance() finds due slots and fires them. Timers refer back to the
// clock for the present time, so the clock must outlive them.
class ManualClock {
  public:
    struct Slot {
        std::function<void()> fire;
        std::optional<int64_t> deadline;
    };

    RepeatTimerFactory factory() {
        return [this](std::function<void()> fire) -> std::unique_ptr<RepeatTimer> {
            slots_.push_back(std::make_shared<Slot>(Slot{std::move(fire), std::nullopt}));
            return std::make_unique<Timer>(*this, slots_.back());
        };
    }

    int64_t now() const { return now_; }

    void advance(int64_t ms) {
        // A deadline equal to the end still fires. A timer first due at 500 that restarts itself
        // with 100 fires four times in advance(800): at 500, 600, 700 and 800.
        const int64_t until = now_ + ms;
        for (;;) {
            std::shared_ptr<Slot> next;
            for (auto& s : slots_)
                if (s->deadline && *s->deadline <= until &&
                    (!next || *s->deadline < *next->deadline))
                    next = s;
            if (!next) break;
            now_ = *next->deadline;
            // Cleared before the call because fire may start the timer again; clearing it
            // afterwards would wipe out the new deadline.
            next->deadline.reset();
            next->fire();
        }
        now_ = until;
    }

  private:
    class Timer : public RepeatTimer {
      public:
        Timer(ManualClock& clock, std::shared_ptr<Slot> slot) : clock_(clock), slot_(slot) {}
        // The clock keeps the slot in its list, so the deadline has to go with the timer or a dead
        // timer would still fire.
        ~Timer() override { slot_->deadline.reset(); }
        void start(int delay_ms) override { slot_->deadline = clock_.now_ + delay_ms; }
        void stop() override { slot_->deadline.reset(); }

      private:
        ManualClock& clock_;
        std::shared_ptr<Slot> slot_;
    };

    int64_t now_ = 0;
    std::vector<std::shared_ptr<Slot>> slots_;
};

} // namespace virella::test
