/*
 * Joins the engine, the transport controls and the Options dialogs to the frame. FrameEngineView
 * takes the engine's notices and passes them to the transport bar, the document, the frame's
 * timers or the current take. FrameTransportHost works the other way: it answers questions from
 * the song and the engine, and turns requests into calls on the engine, the manager link or the
 * document. Changes of tempo, meter and options go through the document's apply(), with a
 * SongChange saying what they touch. The objects hold a reference to the frame, which must outlive
 * them.
 */
#include "frame_parts.h"
#include "frame_record.h"

#include "dialogs/dialogs.h"
#include "document/meter_change.h"
#include "frame.h"
#include "model/conductor_ops.h"
#include "transport/transport_bar.h"

#include <QTimer>

namespace virella {

// ---- The engine's view

void FrameEngineView::show_message(EngineMsg msg) {
    frame_.deps_.presenter.show(&frame_, QString::fromUtf8(engine_message_text(msg).data()),
                                kMessageTitle, MessageButtons::ok, MessageIcon::exclamation);
}

void FrameEngineView::beep() {
    frame_.beep();
}

void FrameEngineView::refresh_transport() {
    // The bar may not exist when the engine calls; the notice is then dropped. The other methods
    // that reach for the bar make the same test.
    if (frame_.transport_) frame_.transport_->refresh();
}

// The engine's button numbers are the bar's.
void FrameEngineView::show_button(ShownButton b) {
    if (frame_.transport_) frame_.transport_->show_button(TransportButtonId(int(b)));
}

void FrameEngineView::reset_beat_display() {
    if (frame_.transport_) frame_.transport_->end_count_in();
}

void FrameEngineView::show_count_in(uint32_t position) {
    if (frame_.transport_) frame_.transport_->show_count_in(position);
}

// The first position notice after a count-in ends it: the song itself is playing.
void FrameEngineView::update(ViewUpdate v) {
    if (v == ViewUpdate::transport && frame_.transport_) {
        frame_.transport_->end_count_in();
        frame_.transport_->refresh();
    }
    // Position notices go to the document; kinds other than this one and transport are ignored.
    if (v == ViewUpdate::now_line) frame_.document_.position_moved();
}

void FrameEngineView::refresh() {
    frame_.document_.redraw_all(false);
    refresh_transport();
}

void FrameEngineView::midi_command(uint16_t command, uint32_t lparam) {
    frame_.midi_to_active_window(command, lparam);
}

void FrameEngineView::run_relocated() {
    frame_.document_.run_relocated();
}

// The selector is not looked at: whichever setting changed, the whole bar is refreshed.
void FrameEngineView::setting_changed(uint16_t) {
    refresh_transport();
}

void FrameEngineView::write_song(const std::function<void()>& change) {
    SongChange c;
    c.touches = touch_settings;
    c.marks_changed = false; // the manager's state, not an edit of the user
    // The engine's callback does the writing itself, so the song argument is unused. It is
    // captured by reference and therefore has to run before apply() returns.
    frame_.document_.apply(c, [&](Song&) {
        change();
        return true;
    });
}

void FrameEngineView::finish_recording() {
    frame_.record_->finish_take();
}

void FrameEngineView::relocation_wanted() {
    // Starting a running QTimer would begin its wait again. With the test, requests at 0 and 60 ms
    // give a first expiry at 100 ms, not at 160, so a stream of requests cannot hold it off.
    if (frame_.frame_timer_on_ && !frame_.frame_timer_.isActive()) frame_.frame_timer_.start(100);
}

void FrameEngineView::poll_soon() {
    // Guarded like the relocation timer: a poll already due within 2 ms is not put back by another
    // request.
    if (!frame_.poll_timer_.isActive()) frame_.poll_timer_.start(2);
}

// ---- The transport host

ManagerLink& FrameTransportHost::link() const {
    return frame_.deps_.link;
}

uint32_t FrameTransportHost::song_position() const {
    return frame_.document().song().song_position;
}

ClockState FrameTransportHost::clock_state() const {
    // Fast forward counts only while the clock runs; a stopped clock is reported as stopped
    // whatever the speed.
    if (!frame_.engine().clock_running()) return ClockState::stopped;
    return frame_.engine().fast_forwarding() ? ClockState::fast : ClockState::running;
}

bool FrameTransportHost::recording() const {
    return frame_.document().song().recording;
}

bool FrameTransportHost::playback_disabled() const {
    return frame_.engine().playback_disabled();
}

SyncMode FrameTransportHost::sync_mode() const {
    // Without an open manager the engine's mode is not consulted and the song runs on internal
    // sync.
    if (!frame_.engine().manager_open()) return SyncMode::internal;
    const int32_t m = frame_.engine().sync_mode();
    // Mode 1 is MIDI and 2 is time code; any other number is taken as internal.
    return m == 1 ? SyncMode::midi : m == 2 ? SyncMode::time_code : SyncMode::internal;
}

bool FrameTransportHost::connected() const {
    return frame_.engine().manager_open();
}

uint32_t FrameTransportHost::time_code_frames(bool) const {
    // Turns milliseconds into frames at 30 a second. The multiplication comes first to keep the
    // part below a second: 2550 ms gives 76500 / 1000 = 76 frames, where dividing first would give
    // 60.
    return frame_.engine().manager_open() ? uint32_t(link().INFOMIDI(MS_MSECTIME)) * 30 / 1000 : 0;
}

Meter FrameTransportHost::meter() const {
    const SongInfo& si = frame_.document().song().songinfo;
    return {si.meter_beats, si.meter_unit};
}

uint16_t FrameTransportHost::tempo() const {
    return frame_.document().song().songinfo.tempo;
}

TempoRange FrameTransportHost::tempo_range() const {
    const SongInfo& si = frame_.document().song().songinfo;
    return {si.tempo_min, si.tempo_max};
}

const MeterMap& FrameTransportHost::meter_map() const {
    return frame_.document().song().metermap;
}

const Conductor& FrameTransportHost::conductor() const {
    return frame_.document().song().conductor;
}

uint16_t FrameTransportHost::resolution() const {
    return frame_.document().song().songinfo.resolution;
}

uint32_t FrameTransportHost::song_end() const {
    // The latest end among the tracks: ends of 480, 1920 and 960 give 1920. The result is 0 when
    // no track reaches further.
    uint32_t end = 0;
    for (const Track& t : frame_.document().song().patinfo) end = std::max(end, t.end_time());
    return end;
}

uint32_t FrameTransportHost::track_end(int track) const {
    // Tested before the cast below, which would turn a negative track into a huge index.
    if (track < 0 || track >= kTracks) return 0;
    return frame_.document().song().patinfo[size_t(track)].end_time();
}

void FrameTransportHost::start_playback() {
    frame_.engine().play();
}

void FrameTransportHost::start_recording() {
    frame_.record_->start_take();
}

void FrameTransportHost::stop_clock() {
    frame_.engine().stop();
}

void FrameTransportHost::resume_clock() {
    // Restarts the manager's clock directly, whereas start_playback() goes through the engine's
    // play().
    if (frame_.engine().manager_open()) link().STARTMIDICLOCK(0);
}

void FrameTransportHost::fast_forward() {
    // The speed commands reach the manager only while the clock runs; otherwise they do nothing.
    if (frame_.engine().clock_running()) link().FASTFORWARDMIDI();
}

void FrameTransportHost::normal_speed() {
    if (frame_.engine().clock_running()) link().NORMFORWARDMIDI();
}

void FrameTransportHost::rewind() {
    frame_.engine().rewind();
}

void FrameTransportHost::go_to_start() {
    Engine& e = frame_.engine();
    // Refused while the clock runs. When stopped, the engine prepares first and the manager is
    // rewound after that.
    if (e.clock_running()) return;
    e.prepare();
    if (e.manager_open()) link().REWINDMIDI();
}

void FrameTransportHost::set_position(uint32_t ticks, bool send_now) {
    // The engine learns the position in every case, the manager only when asked and open. The
    // document is told last, when both already hold the new place.
    frame_.engine().set_position(ticks);
    if (send_now && frame_.engine().manager_open()) link().SETMIDITICKPOSITION(ticks);
    frame_.document().position_moved();
}

uint32_t FrameTransportHost::set_msec_position(uint32_t ms) {
    // Only the manager converts milliseconds to ticks here, so without it the position stays and
    // the present one is returned.
    if (!frame_.engine().manager_open()) return song_position();
    const uint32_t ticks = link().SETMIDIMSECPOSITION(ms);
    frame_.engine().set_position(ticks);
    return ticks;
}

void FrameTransportHost::set_tempo(uint16_t tempo) {
    // During a take the tempo goes to the manager and into the take's tempo recording.
    if (recording()) return frame_.record_->tempo_changed(tempo);
    // Outside a take, a tempo beyond the song's limits is dropped without a message. Both limits
    // are allowed: with 40 to 240, 240 is taken and 241 is not.
    const TempoRange r = tempo_range();
    if (tempo < r.minimum || tempo > r.maximum) return;
    SongChange c;
    c.touches = touch_settings | touch_conductor;
    c.label = "Tempo";
    // The engine's tempo and the song's stored one are set inside the same change, so that they
    // stay in step.
    frame_.document().apply(c, [&](Song& s) {
        frame_.engine().set_tempo(tempo);
        set_tempo_at_zero(s, tempo);
        return true;
    });
}

void FrameTransportHost::set_meter(Meter meter) {
    SongChange c;
    c.touches = touch_settings | touch_conductor;
    c.label = "Meter";
    // Set for a meter change but not for a tempo change.
    c.restructures = true;
    frame_.document().apply(c, [&](Song& s) {
        frame_.engine().set_meter(meter.beats, meter.unit);
        change_first_meter(s, meter.beats, meter.unit);
        return true;
    });
}

void FrameTransportHost::beep() {
    frame_.beep();
}

// ---- The Options dialogs

FrameOptions::FrameOptions(Frame& frame, ManagerLink& link)
    : frame_(frame), settings_(link),
      channel_filter_(std::make_unique<ChannelFilterDialog>(frame.document().engine_song())),
      metronome_(std::make_unique<MetronomeDialog>(frame.document().engine_song(), settings_)),
      controls_(std::make_unique<ControlsDialog>(frame.document().engine_song())) {}

// Defined here because the header only declares the dialog classes, and unique_ptr needs the full
// type to delete its object.
FrameOptions::~FrameOptions() = default;

// The dialog edits the song's settings as one command; it marks the song changed itself when
// its OK changed anything.
void FrameOptions::run(OptionsDialog& dialog) {
    SongChange c;
    c.touches = touch_settings;
    c.marks_changed = false;
    MessagePresenter& presenter = frame_.deps_.presenter;
    // The dialog runs inside apply(), which therefore does not return until the dialog is closed.
    // A result of 0 tells it that nothing was changed.
    frame_.document().apply(c, [&](Song&) { return dialog.run(&frame_, presenter) != 0; });
}

void FrameOptions::channel_filter() {
    run(*channel_filter_);
}
void FrameOptions::metronome() {
    run(*metronome_);
}
void FrameOptions::controls() {
    run(*controls_);
}

// Passes the manager settings along with the song, so the toggle can reach the manager as well.
void FrameOptions::midi_echo() {
    SongChange c;
    c.touches = touch_settings;
    c.marks_changed = false;
    frame_.document().apply(c, [&](Song& s) {
        toggle_midi_echo(s, settings_);
        return true;
    });
}

void FrameOptions::overdub() {
    SongChange c;
    c.touches = touch_settings;
    // Unlike the MIDI echo toggle, this one needs only the song and leaves marks_changed at its
    // default.
    frame_.document().apply(c, [&](Song& s) {
        toggle_overdub(s);
        return true;
    });
}

} // namespace virella
