// The take started from the record key and finished when the clock stops, and Undo and Redo.
#include "frame_record.h"

#include "frame.h"
#include "frame/shell_messages.h"
#include "frame_parts.h"

#include <QApplication>

namespace virella {

// Hooks the recorder and the song-stored callback into the engine and the document, so both must
// exist before this object. The timers are only configured here, not started.
FrameRecord::FrameRecord(Frame& frame)
    : frame_(frame), recorder_(frame.document().engine_song(), *this) {
    frame_.document().song_stored = [this] { song_saved(); };
    frame_.engine().set_recorder(&recorder_);
    minute_timer_.setInterval(60000);
    connect(&minute_timer_, &QTimer::timeout, this, [this] { autosave_minute(); });
    // A failed autosave is tried again a second later, and again until one succeeds. Being
    // single-shot, the timer stops by itself after a success.
    retry_timer_.setSingleShot(true);
    retry_timer_.setInterval(1000);
    connect(&retry_timer_, &QTimer::timeout, this, [this] {
        if (!autosave_now()) retry_timer_.start();
    });
}

FrameRecord::~FrameRecord() {
    // The engine holds a plain pointer to recorder_, which dies with this object, so it is taken
    // back first. The engine must still be alive at this point.
    frame_.engine().set_recorder(nullptr);
}

void FrameRecord::install(std::map<uint16_t, std::function<void()>>& h) {
    h[108] = [this] { save_setup(); };
    h[109] = [this] { read_setup(); };
    h[200] = [this] { undo(); };
    h[206] = [this] { redo(); };
    h[611] = [this] { user_setup(); };
}

// Fills only the four undo and redo fields; Frame::menu_facts() supplies the others.
void FrameRecord::fill_facts(MenuFacts& f) const {
    const UndoHistory& h = frame_.document().history();
    f.can_undo = h.can_undo();
    f.undo_label = h.undo_label();
    f.can_redo = h.can_redo();
    f.redo_label = h.redo_label();
}

void FrameRecord::start_take() {
    // Copied before the start, so that the recorder begins the take with the frame's present
    // choice.
    recorder_.multi_track_record = frame_.multi_track_;
    paused_ = false;
    const RecordMsg m = recorder_.start(frame_.engine());
    if (m == RecordMsg::one_track) frame_.engine_view_->show_button(button_stop);
    // The song's own flag, not the returned message, decides whether a take is under way. After a
    // refused start no room is set aside for tempo changes.
    if (!frame_.document().song().recording) return;
    if (!recorder_.prepare_tempo()) {
        // No room for the tempo changes: the take goes on without them.
        frame_.document().engine_song().songinfo.record_tempo = 0;
        frame_.report(msg_out_of_memory);
    }
}

void FrameRecord::finish_take() {
    recorder_.finish(frame_.engine().manager_open(), frame_.transport_host_->record_paused());
}

void FrameRecord::tempo_changed(uint16_t tempo) {
    Song& s = frame_.document().engine_song();
    // The engine takes the new tempo first; then the recorder notes it at the song's current
    // position.
    frame_.engine().set_tempo(tempo);
    recorder_.record_tempo(s.song_position, tempo);
}

bool FrameRecord::ask_save_recording() {
    // Only a clear yes keeps the recording; any other answer counts as no.
    return frame_.deps_.presenter.show(&frame_, "Save recording?", kMessageTitle,
                                       MessageButtons::yes_no, MessageIcon::question) == answer_yes;
}

void FrameRecord::show_message(RecordMsg msg) {
    frame_.deps_.presenter.show(&frame_, QString::fromUtf8(record_message_text(msg).data()),
                                kMessageTitle, MessageButtons::ok, MessageIcon::none);
}

void FrameRecord::redraw_after_take() {
    frame_.document().redraw_all(true);
    frame_.update_title();
}

void FrameRecord::snapshot(const char* label, const std::vector<int>& tracks) {
    frame_.document().take_snapshot(label, tracks);
}

void FrameRecord::undo() {
    frame_.begin_busy();
    frame_.document().undo();
    frame_.end_busy();
    // The title is refreshed last, from the state that the undo has left; redo() follows the same
    // order.
    frame_.update_title();
}

void FrameRecord::redo() {
    frame_.begin_busy();
    frame_.document().redo();
    frame_.end_busy();
    frame_.update_title();
}

} // namespace virella
