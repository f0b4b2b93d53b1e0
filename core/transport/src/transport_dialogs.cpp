/*
 * Builds the three dialogs of the transport bar from tables of fields and opens them without
 * blocking. Each dialog has a state object that holds 16-bit variables and a table pointing at
 * them; the dialog edits those variables, and on OK the state turns them back into a value for the
 * caller's callback. Cancelling calls nothing. The state is shared with the dialog's finished
 * handler, which keeps it alive until the dialog deletes itself.
 */
#include "transport/transport_dialogs.h"

#include "dialogs/table_dialog.h"

#include <algorithm>
#include <memory>

namespace virella {

namespace {

// In the order of the rate buttons; fps_index() and SmpteState::value() both rely on it.
constexpr int kRates[] = {30, 25, 24};

// A rate other than 25 or 24 falls back to index 0, which is 30.
int16_t fps_index(int fps) {
    return fps == 25 ? 1 : fps == 24 ? 2 : 0;
}

// Clamping comes before the narrowing to 16 bits: with a maximum of 999, a value of 70000 gives
// 999, where a bare cast would give 4464. The limits themselves must therefore fit in 16 bits.
int16_t clamped(uint32_t value, const FieldLimits& limits) {
    return int16_t(std::clamp<long>(long(value), limits.minimum, limits.maximum));
}

// Runs the dialog of `state->table` without blocking; the state (the table and the variables
// it points at) lives as long as the dialog.
template <class State, class Done>
QDialog* open_table(std::shared_ptr<State> state, MessagePresenter& presenter, QWidget* parent,
                    Done done) {
    // The dialog is given references into the state's table, not a table of its own, so the state
    // must not go away before it.
    auto* dialog = new TableDialog(state->table.descriptor(), state->table.memory(), presenter,
                                   &state->table.look(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The captured pointer is what keeps the state alive once open_table() has returned. The
    // connection belongs to the dialog and goes with it, which frees the state.
    QObject::connect(dialog, &QDialog::finished, dialog, [state, done](int result) {
        if (result == result_ok && done) done(state->value());
    });
    dialog->show();
    return dialog;
}

// The two radio groups are kept as indexes: format is 0 for relative and 1 for absolute, and rate
// is a place in kRates. The table holds the addresses of these members, so the object must stay
// where it was built; make_shared constructs it in place.
struct SmpteState {
    int16_t format = 0;
    int16_t rate = 0;
    DialogTable table{"SMPTE", "SMPTE Display"};

    explicit SmpteState(const SmpteDisplay& d)
        : format(d.absolute ? 1 : 0), rate(fps_index(d.fps)) {
        // Buttons of one group share a variable and the same first and last id, which is what ties
        // them together.
        table.radio(id_relative, &format, id_relative, id_absolute, "&Relative Format");
        table.radio(id_absolute, &format, id_relative, id_absolute, "&Absolute Format");
        table.radio(id_fps30, &rate, id_fps30, id_fps24, "&30 FPS");
        table.radio(id_fps25, &rate, id_fps30, id_fps24, "&25 FPS");
        table.radio(id_fps24, &rate, id_fps30, id_fps24, "2&4 FPS");
        table.look().groups.push_back({"Time Code", id_relative, id_absolute});
        table.look().groups.push_back({"Frame Rate", id_fps30, id_fps24});
    }
    SmpteDisplay value() const {
        // An index outside the table falls back to 30 frames a second instead of reading past its
        // end.
        return SmpteDisplay{kRates[rate >= 0 && rate < 3 ? rate : 0], format == 1};
    }
};

// The starting values are clamped to the limits before the fields are made. A frame number kept
// from a higher rate, such as 29, is thus lowered to the highest one the present rate allows.
struct TimeState {
    int16_t hours, minutes, seconds, frames;
    DialogTable table{"TIME", "Goto Time"};

    TimeState(const Smpte& t, const TimeLimits& l)
        : hours(clamped(t.hours, l.hours)), minutes(clamped(t.minutes, l.minutes)),
          seconds(clamped(t.seconds, l.seconds)), frames(clamped(t.frames, l.frames)) {
        table.integer(id_hours, &hours, l.hours.minimum, l.hours.maximum, 2, "&Hours:");
        table.integer(id_minutes, &minutes, l.minutes.minimum, l.minutes.maximum, 2, "&Minutes:");
        table.integer(id_seconds, &seconds, l.seconds.minimum, l.seconds.maximum, 2, "&Seconds:");
        table.integer(id_frames, &frames, l.frames.minimum, l.frames.maximum, 2, "&Frames:");
    }
    Smpte value() const {
        return Smpte{uint32_t(hours), uint32_t(minutes), uint32_t(seconds), uint32_t(frames)};
    }
};

// Works like TimeState, but the caller supplies the limits because they depend on the meter and
// resolution. An empty starting position is raised to the lowest allowed bar, beat and tick.
struct PositionState {
    int16_t bar, beat, tick;
    DialogTable table{"POSITION", "Goto Position"};

    PositionState(const Bbt& p, const BbtLimits& l)
        : bar(clamped(p.bar, l.bar)), beat(clamped(p.beat, l.beat)), tick(clamped(p.tick, l.tick)) {
        table.integer(id_bar, &bar, l.bar.minimum, l.bar.maximum, 3, "&Bar:");
        table.integer(id_beat, &beat, l.beat.minimum, l.beat.maximum, 2, "B&eat:");
        table.integer(id_tick, &tick, l.tick.minimum, l.tick.maximum, 4, "&Tick:");
    }
    Bbt value() const { return Bbt{uint32_t(bar), uint32_t(beat), uint32_t(tick)}; }
};

} // namespace

QDialog* open_smpte_dialog(const SmpteDisplay& display, MessagePresenter& presenter,
                           QWidget* parent, std::function<void(const SmpteDisplay&)> done) {
    return open_table(std::make_shared<SmpteState>(display), presenter, parent, std::move(done));
}

QDialog* open_time_dialog(const Smpte& time, int fps, MessagePresenter& presenter, QWidget* parent,
                          std::function<void(const Smpte&)> done) {
    // The limits are fixed for the rate given at opening; a later change of rate does not reach an
    // open dialog.
    return open_table(std::make_shared<TimeState>(time, time_limits(fps)), presenter, parent,
                      std::move(done));
}

QDialog* open_position_dialog(const Bbt& position, const BbtLimits& limits,
                              MessagePresenter& presenter, QWidget* parent,
                              std::function<void(const Bbt&)> done) {
    return open_table(std::make_shared<PositionState>(position, limits), presenter, parent,
                      std::move(done));
}

} // namespace virella
