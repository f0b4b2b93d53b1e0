/*
 * Runs the tempo and meter commands of the Conductor menu. Each edit is a function that returns a
 * Msg; it goes through change(), which applies it to the song document and, only when that
 * succeeded, hands the song's tempo, meter and tempo map to the engine. The tempo and meter map
 * dialogs hold this object as their host, so their edits take the same path. Tap Tempo and Kill
 * Tempo Map also bring the song's tempo setting in line with the conductor's first tempo.
 */
#include "frame_conductor.h"

#include "dialogs/meter_map_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "frame.h"
#include "frame/shell_messages.h"
#include "model/conductor_ops.h"

namespace virella {

FrameConductor::FrameConductor(Frame& frame) : QObject(&frame), frame_(frame) {}

void FrameConductor::install(std::map<uint16_t, std::function<void()>>& h) {
    h[400] = [this] { toggle_tempo(); };
    h[402] = [this] { meter_map(); };
    h[404] = [this] { tap(); };
    h[405] = [this] { kill(); };
}

const Song& FrameConductor::song() const {
    return frame_.document_.song();
}

Msg FrameConductor::change(const SongChange& c, const std::function<Msg(Song&)>& edit) {
    Msg result = Msg::none;
    const bool done = frame_.document_.apply(c, [&](Song& s) {
        result = edit(s);
        return result == Msg::none;
    });
    // The document can turn a change down although the edit itself returned none; that case
    // becomes out_of_range, so that a caller does not take it for success.
    if (!done) return result == Msg::none ? Msg::out_of_range : result;
    const SongInfo& si = frame_.document_.song().songinfo;
    frame_.engine_->set_tempo(si.tempo);
    frame_.engine_->set_meter(si.meter_beats, si.meter_unit);
    frame_.engine_->hand_over_tempo_map();
    return Msg::none;
}

Msg FrameConductor::change_conductor(const std::function<Msg(Song&)>& edit) {
    SongChange c;
    c.touches = touch_conductor | touch_settings;
    return change(c, edit);
}

void FrameConductor::set_tempo(uint16_t tempo) {
    change_conductor([tempo](Song& s) {
        set_song_tempo(s, tempo);
        // The map gets the tempo as set_song_tempo left it in songinfo, not the argument, so that
        // the setting and tick 0 agree.
        set_tempo_at_zero(s, s.songinfo.tempo);
        return Msg::none;
    });
}

void FrameConductor::beep() {
    frame_.beep();
}

void FrameConductor::report(Msg msg) {
    if (msg != Msg::none) frame_.report(int(msg));
}

void FrameConductor::toggle_tempo() {
    // The dialog deletes itself on closing and tempo_ is a QPointer, so it is null again however
    // the dialog was closed, and the next call makes a new one.
    if (tempo_) {
        tempo_->close();
        return;
    }
    tempo_ = new TempoDialog(*this, &frame_);
    tempo_->setAttribute(Qt::WA_DeleteOnClose);
    connect(&frame_, &Frame::tempo_shown, tempo_.data(), &TempoDialog::refresh);
    tempo_->show();
}

void FrameConductor::meter_map() {
    MeterMapDialog dialog(*this, frame_.deps_.presenter, &frame_);
    dialog.exec();
}

void FrameConductor::tap() {
    TapTempoDialog dialog;
    const int current = frame_.document_.song().current_track;
    // The dialog counts tracks from 1: current track 4 becomes 5, and an index outside 0 to
    // kTracks - 1 gives 1.
    dialog.track = int16_t(current >= 0 && current < kTracks ? current + 1 : 1);
    if (dialog.run(&frame_, frame_.deps_.presenter) == 0) return;
    SongChange c;
    c.touches = touch_events | touch_conductor | touch_settings;
    c.label = "Tap Tempo";
    c.restructures = true;
    frame_.begin_busy();
    const Msg m = change(c, [&](Song& s) {
        const Msg m = tap_tempo(s, TapTempoOptions{dialog.track, dialog.beat_value()});
        // The song's tempo setting is the tempo at tick 0, so that sending the settings
        // later does not put the old tempo back there.
        if (m == Msg::none) set_song_tempo(s, s.conductor.first_tempo());
        return m;
    });
    frame_.end_busy();
    report(m);
}

void FrameConductor::kill() {
    const int answer = frame_.deps_.presenter.show(
        &frame_, QString::fromStdString(shell_message_text(msg_kill_tempo_map)), kMessageTitle,
        MessageButtons::yes_no, MessageIcon::question);
    if (answer != answer_yes) return;
    SongChange c;
    c.touches = touch_conductor | touch_settings;
    c.label = "Delete";
    c.restructures = true;
    change(c, [](Song& s) {
        kill_tempo_map(s);
        set_song_tempo(s, s.conductor.first_tempo());
        return Msg::none;
    });
}

} // namespace virella
