// The Goto commands and the small moves of the song position. Each ends by handing the host
// the new position, which marks the reposition, and by redrawing the bar.
#include "transport/transport_bar.h"

#include "dialogs/message_presenter.h"
#include "transport/moves.h"

namespace virella {

namespace {

// Built on first use and kept until the program ends, so dialogs that are still open can go on
// referring to it.
MessagePresenter& fallback_presenter() {
    static QtMessagePresenter presenter;
    return presenter;
}

} // namespace

// The Goto moves to a position or an end pass true for send_now, while the steps by bar, beat and
// tick pass false.
void TransportBar::move_to(uint32_t ticks, bool send_now) {
    host_.set_position(ticks, send_now);
    refresh();
}

bool TransportBar::command(int id) {
    // Commands that stand for a transport key go through press_key(), so a menu choice and a key
    // press have the same effect. The return value tells whether the id was known, not whether
    // anything moved.
    if (const auto key = key_for_command(id)) {
        press_key(*key);
        return true;
    }
    MessagePresenter& presenter = presenter_ ? *presenter_ : fallback_presenter();
    switch (id) {
    case cmd_smpte_display:
        open_smpte_dialog(smpte_, presenter, this,
                          [this](const SmpteDisplay& d) { set_smpte_display(d); });
        return true;
    case cmd_goto_time:
        // The dialog returns at once and the callback runs later, when it is accepted. The entered
        // time is kept in goto_time_, so the next opening starts from it.
        open_time_dialog(goto_time_, smpte_.fps, presenter, this, [this](const Smpte& t) {
            goto_time_ = t;
            goto_time(t);
        });
        return true;
    case cmd_goto_position: {
        if (clock_runs()) return true;
        const Meter m = host_.meter();
        const BbtLimits limits = bbt_limits(m.beats, m.unit, host_.resolution());
        // The callback runs after command() has returned. It refers to the presenter object
        // itself, not to the local name, so that object must live as long as the dialog.
        open_position_dialog(Bbt{}, limits, presenter, this, [this, &presenter](const Bbt& b) {
            // The fields are limited by the song meter; the bar's own meter decides.
            const MeterEntry& m = meter_at_bar(host_.meter_map(), b.bar);
            const BbtLimits own = bbt_limits(m.beats, m.unit, host_.resolution());
            // With a 4/4 song meter the fourth beat can be entered even for a bar in 3/4; it is
            // refused here with a message and the position stays as it was.
            if (!own.beat.contains(b.beat) || !own.tick.contains(b.tick)) {
                report_message(presenter, this, msg_out_of_range);
                return;
            }
            goto_position(b);
        });
        return true;
    }
    case cmd_goto_start:
        goto_start();
        return true;
    case cmd_goto_end:
        goto_end_of_song();
        return true;
    case cmd_previous_measure:
        previous_measure();
        return true;
    case cmd_next_measure:
        next_measure();
        return true;
    default:
        return false;
    }
}

// The time is turned into frames and then milliseconds at the display's rate: at 25 frames a
// second, 2 seconds and 10 frames are 60 frames, or 2400 ms. The host gets milliseconds here, so
// move_to(), which takes ticks, is not used.
void TransportBar::goto_time(const Smpte& time) {
    const int fps = smpte_.fps;
    host_.set_msec_position(ms_from_frames(frames_from_smpte(time, fps), fps));
    refresh();
}

void TransportBar::goto_position(const Bbt& position) {
    // Tested again although command() did so before opening the dialog, since the clock can start
    // while the dialog is open.
    if (clock_runs()) return;
    move_to(bbt_to_ticks(host_.meter_map(), host_.resolution(), position), true);
}

void TransportBar::goto_start() {
    if (clock_runs()) return;
    host_.go_to_start();
    refresh();
}

void TransportBar::goto_end_of_song() {
    move_to(host_.song_end(), true);
}

void TransportBar::goto_end_of_track(int track) {
    move_to(host_.track_end(track), true);
}

// The shared path of the single steps: the move computes a new tick position from the meter map,
// the resolution and the present position. While the clock runs nothing happens, and there is no
// beep.
void TransportBar::move_stopped(PositionMove move) {
    if (clock_runs()) return;
    move_to(move(host_.meter_map(), host_.resolution(), host_.song_position()), false);
}

void TransportBar::previous_measure() {
    // The namespace must be written out, because the plain name would find the member function of
    // the same name.
    move_stopped(virella::previous_measure);
}

void TransportBar::next_measure() {
    move_stopped(virella::next_measure);
}

void TransportBar::next_beat() {
    move_stopped(virella::next_beat);
}

void TransportBar::previous_beat() {
    move_stopped(virella::previous_beat);
}

void TransportBar::next_tick() {
    // The tick moves need just the position, so the lambda drops the other two arguments to fit
    // PositionMove.
    move_stopped([](const MeterMap&, uint16_t, uint32_t at) { return virella::next_tick(at); });
}

void TransportBar::previous_tick() {
    move_stopped([](const MeterMap&, uint16_t, uint32_t at) { return virella::previous_tick(at); });
}

void TransportBar::forward_bars(uint32_t n) {
    if (clock_runs()) return;
    move_to(virella::forward_bars(host_.meter_map(), host_.resolution(), host_.song_position(), n),
            false);
}

void TransportBar::back_bars(uint32_t n) {
    if (clock_runs()) return;
    move_to(virella::back_bars(host_.meter_map(), host_.resolution(), host_.song_position(), n),
            false);
}

} // namespace virella
