/*
 * Forwards what an editor asks of its host to the frame and to the objects reached through it,
 * such as the document, the engine and the transport bar. The host keeps a reference to the frame,
 * which must therefore outlive it, and owns only its event dialogs. The transport bar may be
 * absent; calls that need it then skip that step. Note previews go through one single-shot timer
 * that all hosts share.
 */
#include "frame_editor_host.h"

#include "frame.h"
#include "frame_tracks.h"
#include "transport/transport_bar.h"
#include "transport/transport_keys.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace virella::kit {

namespace {
// One preview timer for every editor: the engine has one preview, and a new one ends the last.
QTimer& preview_timer(Frame& frame) {
    static QTimer* timer = nullptr;
    // Made on first use as a child of the frame passed then; while it lives, later calls get the
    // same timer.
    if (!timer) {
        timer = new QTimer(&frame);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, &frame,
                         [&frame] { frame.engine().preview_timer(); });
        // Qt deletes the timer along with its parent frame, so the static pointer is cleared here;
        // otherwise the next call would return a dangling timer.
        QObject::connect(&frame, &QObject::destroyed, [] { timer = nullptr; });
    }
    return *timer;
}
} // namespace

FrameEditorHost::FrameEditorHost(Frame& frame) : frame_(frame), dialogs_(make_qt_event_dialogs()) {}
FrameEditorHost::~FrameEditorHost() = default;

SongDocument& FrameEditorHost::document() {
    return frame_.document();
}
MessagePresenter& FrameEditorHost::presenter() {
    return frame_.tracks().presenter();
}
EventDialogs& FrameEditorHost::event_dialogs() {
    return *dialogs_;
}
const NoteNames& FrameEditorHost::note_names() {
    return frame_.tracks().note_names();
}
editing::EditState& FrameEditorHost::edit_state() {
    return frame_.edit_state();
}
void FrameEditorHost::regions_changed() {
    frame_.document().redraw_all(true);
}
bool FrameEditorHost::playing() {
    return frame_.engine().clock_running();
}
int FrameEditorHost::zoom_measures() {
    return frame_.zoom_measures();
}

void FrameEditorHost::position_moved(uint32_t ticks, const QWidget* sender) {
    frame_.engine().set_position(ticks);
    if (TransportBar* bar = frame_.transport()) bar->refresh();
    frame_.document().position_moved(view_index(sender));
}

void FrameEditorHost::rewind() {
    if (TransportBar* bar = frame_.transport()) bar->press_key(TransportKey::rewind);
}

void FrameEditorHost::go_to_end_of_track(int track) {
    if (TransportBar* bar = frame_.transport()) bar->goto_end_of_track(track);
}

void FrameEditorHost::preview_note(const Event& note, int track) {
    if (!frame_.engine().manager_open()) return;
    frame_.engine().preview_note(note, track);
    // Starting a running timer restarts it: two previews 200 ms apart give one timeout, 500 ms
    // after the second.
    preview_timer(frame_).start(500);
}

std::optional<int> FrameEditorHost::select_track(QWidget* owner, int preselected) {
    return frame_.tracks().dialogs().select_track(owner, frame_.document().song(), preselected);
}

void FrameEditorHost::report(Msg message) {
    frame_.report(int(message));
}
void FrameEditorHost::beep() {
    frame_.beep();
}
void FrameEditorHost::help(int context) {
    frame_.tracks().help(context);
}
bool FrameEditorHost::transport_key(QKeyEvent& event) {
    return frame_.tracks().transport_key(event);
}

EditorMetrics FrameEditorHost::metrics() {
    EditorMetrics m;
    // Without a bar the units keep the defaults of EditorMetrics.
    if (TransportBar* bar = frame_.transport()) {
        m.column_unit = bar->metrics().column_unit;
        m.line_unit = bar->metrics().line_unit;
    }
    m.caption_height = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // A type of 0 counts as 5, for which tool_button_side() gives 34 pixels.
    m.display_type = frame_.display().type ? frame_.display().type : 5;
    return m;
}

int FrameEditorHost::view_index(const QWidget* view) const {
    return frame_.view_table().index_of(reinterpret_cast<uintptr_t>(view));
}

} // namespace virella::kit
