// The fields that step with a click: left steps up, right steps down, and a held button
// repeats the step after kRepeatDelayMs and then every kRepeatPeriodMs until it is released.
#include "transport/transport_bar.h"

#include <QMouseEvent>

namespace virella {

// One field is held at a time. A second button pressed during a hold is ignored, so it can neither
// change the direction nor move the hold to another field.
void TransportBar::mousePressEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    const auto field = field_at(event->position().toPoint());
    if (!field || held_field_) return;
    held_field_ = field;
    held_up_ = button == Qt::LeftButton;
    // The first step happens at once, so a short click moves the field by exactly one; the timer
    // serves the repeats.
    step_field(*field, held_up_);
    // The timer is made on the first press and reused by later ones. Its callback finds the field
    // and direction in held_field_ and held_up_.
    if (!repeat_) {
        auto fire = [this] { repeat_fired(); };
        repeat_ = timer_factory_ ? timer_factory_(fire) : make_qt_repeat_timer(fire);
    }
    repeat_->start(kRepeatDelayMs);
}

void TransportBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!held_field_) return;
    // Letting go of the other button does not end the hold.
    if (event->button() != (held_up_ ? Qt::LeftButton : Qt::RightButton)) return;
    held_field_.reset();
    if (repeat_) repeat_->stop();
}

void TransportBar::repeat_fired() {
    if (!held_field_) return;
    step_field(*held_field_, held_up_);
    // The hold is tested again because the step calls into the host and redraws, and it may have
    // ended by then. Each repeat starts the timer anew with the shorter period.
    if (held_field_ && repeat_) repeat_->start(kRepeatPeriodMs);
}

// Meter and tempo are handled before the clock test: step_meter() makes its own, and the tempo may
// be stepped while the clock runs. Bars, beats and ticks are refused with a beep.
void TransportBar::step_field(TransportField field, bool up) {
    switch (field) {
    case TransportField::meter_beats:
    case TransportField::meter_unit:
        step_meter(field, up);
        return;
    case TransportField::tempo:
        step_tempo(up);
        return;
    default:
        break;
    }
    if (clock_runs()) {
        host_.beep();
        return;
    }
    if (field == TransportField::bars)
        up ? next_measure() : previous_measure();
    else if (field == TransportField::beats)
        up ? next_beat() : previous_beat();
    else
        up ? next_tick() : previous_tick();
}

void TransportBar::step_meter(TransportField field, bool up) {
    // A meter change moves every later bar: refused while the clock runs.
    if (clock_runs()) {
        host_.beep();
        return;
    }
    // Both parts wrap between 1 and 32. Beats move by one, so 32 steps up to 1 and 1 down to 32;
    // the unit doubles or halves, so 4 goes up to 8 and 32 up to 1.
    Meter m = host_.meter();
    if (field == TransportField::meter_beats) {
        if (up)
            m.beats = m.beats >= 32 ? 1 : m.beats + 1;
        else
            m.beats = m.beats <= 1 ? 32 : m.beats - 1;
    } else {
        if (up)
            m.unit = m.unit >= 32 ? 1 : m.unit * 2;
        else
            m.unit = m.unit <= 1 ? 32 : m.unit / 2;
    }
    host_.set_meter(m);
    refresh();
}

// The tempo wraps at the ends of the host's range: with a range of 20 to 250, a step up from 250
// gives 20 and a step down from 20 gives 250.
void TransportBar::step_tempo(bool up) {
    const TempoRange range = host_.tempo_range();
    const uint16_t t = host_.tempo();
    uint16_t next = t;
    if (up)
        next = t >= range.maximum ? range.minimum : uint16_t(t + 1);
    else
        next = t <= range.minimum ? range.maximum : uint16_t(t - 1);
    host_.set_tempo(next);
    refresh();
}

} // namespace virella
