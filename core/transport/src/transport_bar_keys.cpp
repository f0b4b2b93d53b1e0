// The transport keys: what each one does depends on how the clock runs and on the recording.
#include "transport/transport_bar.h"

#include "transport/transport_button.h"

#include <QKeyEvent>

namespace virella {

// The bar is refreshed after each key, even one that had no effect in the present state, so the
// key functions need not redraw anything themselves.
void TransportBar::press_key(TransportKey key) {
    switch (key) {
    case TransportKey::play:
        key_play();
        break;
    case TransportKey::record:
        key_record();
        break;
    case TransportKey::stop:
        key_stop();
        break;
    case TransportKey::rewind:
        key_rewind();
        break;
    case TransportKey::fast_forward:
        key_fast_forward();
        break;
    case TransportKey::pause:
        key_pause();
        break;
    }
    refresh();
}

// False means that the key is not a transport key and the caller should pass the event on, as
// keyPressEvent() does.
bool TransportBar::handle_key(const QKeyEvent& event) {
    const auto key = key_for_event(event);
    if (!key) return false;
    press_key(*key);
    return true;
}

void TransportBar::keyPressEvent(QKeyEvent* event) {
    if (!handle_key(*event)) QWidget::keyPressEvent(event);
}

// Play works as a toggle: it stops a running clock, brings a fast one back to normal speed and
// starts a stopped one. During a recording it does nothing.
void TransportBar::key_play() {
    if (host_.recording() || host_.playback_disabled()) return;
    switch (host_.clock_state()) {
    case ClockState::running:
        key_stop();
        break;
    case ClockState::fast:
        host_.normal_speed();
        break;
    case ClockState::stopped:
        host_.start_playback();
        break;
    }
}

// While the clock runs, this key ends a recording but leaves plain playback alone. A paused
// recording ignores it; pause or stop must be used there.
void TransportBar::key_record() {
    if (host_.record_paused()) return;
    if (clock_runs()) {
        if (host_.recording()) key_stop();
        return;
    }
    show_button(TransportButtonId::record);
    host_.start_recording();
}

// The order matters for a paused recording: the clock is resumed and the pause mark cleared before
// stop_clock(), so the host stops a recording that is no longer paused. With neither clock nor
// recording active the host is not called.
void TransportBar::key_stop() {
    if (host_.record_paused()) {
        // The clock runs again for a moment so that the recording ends the normal way.
        host_.resume_clock();
        host_.set_record_paused(false);
    }
    if (clock_runs() || host_.recording()) host_.stop_clock();
}

// A running clock is stopped first, so that playback or recording ends before the position goes
// back.
void TransportBar::key_rewind() {
    if (clock_runs()) key_stop();
    host_.rewind();
}

// A second press returns to normal speed rather than stopping. From a stopped or running clock,
// playback is requested before the fast speed is set.
void TransportBar::key_fast_forward() {
    if (host_.recording()) return;
    if (host_.clock_state() == ClockState::fast) {
        host_.normal_speed();
        return;
    }
    host_.start_playback();
    host_.fast_forward();
}

// Without a recording this is the play key. With one it switches between paused and resumed, and
// the mark set here is what key_record() and key_stop() test later.
void TransportBar::key_pause() {
    if (!host_.recording()) {
        key_play();
        return;
    }
    if (host_.record_paused()) {
        host_.resume_clock();
        host_.set_record_paused(false);
    } else if (clock_runs()) {
        host_.stop_clock();
        host_.set_record_paused(true);
    }
}

void TransportBar::button_clicked(TransportButtonId button, int action) {
    const auto what = TransportButton::Action(action);
    TransportButton* b = buttons_[size_t(button)];
    if (button == TransportButtonId::rewind) {
        // Rewind shows itself down while held and acts on the release.
        b->set_down(what == TransportButton::Action::press);
        if (what == TransportButton::Action::release) press_key(TransportKey::rewind);
    } else if (what == TransportButton::Action::press) {
        // Indexed by the button id, so the order here must match the values of TransportButtonId.
        // The rewind entry just holds its place, as that button is handled above.
        static constexpr TransportKey kKeys[] = {TransportKey::record, TransportKey::play,
                                                 TransportKey::rewind, TransportKey::fast_forward,
                                                 TransportKey::stop};
        press_key(kKeys[size_t(button)]);
    }
    // Once the mouse button is up, by release or cancel, the keyboard focus is handed back to the
    // frame.
    if (what != TransportButton::Action::press) emit focus_to_frame();
}

} // namespace virella
