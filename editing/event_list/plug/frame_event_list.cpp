// The event list in the frame: its host on the frame's document, engine, transport and track
// sheet, the factory for command 1111, and the dialogs the screenshot script opens.
#include "event_list/event_list_view.h"
#include "frame.h"
#include "frame_tracks.h"
#include "track_sheet_view.h"
#include "transport/transport_bar.h"
#include "transport/transport_keys.h"
#include "view_plugins.h"

#include <QMdiSubWindow>
#include <QTimer>

#include <memory>

namespace virella {

namespace {

// Keeps no copy of the song's state: document, regions, note names and run state are fetched from
// the frame at each call. The transport bar and the track sheet may be absent, and a request to
// either then does nothing.
class FrameEventListHost : public EventListHost {
  public:
    explicit FrameEventListHost(Frame& frame) : frame_(frame), dialogs_(make_qt_event_dialogs()) {}
    // Comes after construction because the view needs a finished host first. Until then view_ is
    // null and sender() has no view to look up.
    void set_view(const QWidget* view) { view_ = view; }

    SongDocument& document() override { return frame_.document(); }
    MessagePresenter& presenter() override { return frame_.tracks().presenter(); }
    EventDialogs& dialogs() override { return *dialogs_; }
    const NoteNames& note_names() override { return frame_.tracks().note_names(); }
    const editing::RegionList& regions() override { return frame_.edit_state().regions; }
    bool playing() override { return frame_.engine().clock_running(); }
    void position_moved(uint32_t ticks) override {
        // The engine takes the new position before the bar is refreshed and the other views are
        // told, so that whatever they ask of it is already up to date.
        frame_.engine().set_position(ticks);
        if (TransportBar* bar = frame_.transport()) bar->refresh();
        frame_.document().position_moved(sender());
    }
    void rewind() override {
        if (TransportBar* bar = frame_.transport()) bar->press_key(TransportKey::rewind);
    }
    void go_to_end_of_track(int track) override {
        if (TransportBar* bar = frame_.transport()) bar->goto_end_of_track(track);
    }
    void preview_note(const Event& note, int track) override {
        frame_.engine().preview_note(note, track);
    }
    void preview_off() override { frame_.engine().preview_timer(); }
    std::optional<int> select_track(QWidget* owner, int preselected) override {
        return frame_.tracks().dialogs().select_track(owner, frame_.document().song(), preselected);
    }
    void select_only_track(int track) override {
        if (TrackSheetView* sheet = frame_.tracks().sheet()) sheet->select_one(track);
    }
    bool edit_system_exclusive(QWidget* owner, int track, size_t index) override {
        // The qualified name is needed: inside the class the plain name would find this member
        // function and not the free function that takes the frame.
        return virella::edit_system_exclusive(frame_, owner, track, index);
    }
    void report(Msg message) override { frame_.report(int(message)); }
    void help(int context) override { frame_.tracks().help(context); }
    bool transport_key(QKeyEvent& event) override { return frame_.tracks().transport_key(event); }
    EventKind& last_event_type() override {
        static EventKind last = EventKind::note; // one choice for every window of the run
        return last;
    }

  private:
    // The view's entry in the frame's view table: the position notice it raises is not sent
    // back to it.
    int sender() const { return frame_.view_table().index_of(reinterpret_cast<uintptr_t>(view_)); }

    Frame& frame_;
    std::unique_ptr<EventDialogs> dialogs_;
    // Not owned; sender() uses nothing but its address.
    const QWidget* view_ = nullptr;
};

// A base rather than a member, because bases are built in the order listed and before any member:
// EventListView's constructor already asks the host for the song. Destruction runs in reverse, so
// the host is still there while the view's part is destroyed.
struct HostHolder {
    std::unique_ptr<FrameEventListHost> host;
};

// The view with its host, which it outlives by nothing.
class FrameEventList : private HostHolder, public EventListView {
  public:
    FrameEventList(Frame& frame, int track)
        : HostHolder{std::make_unique<FrameEventListHost>(frame)}, EventListView(*host, track) {
        host->set_view(this);
    }
};

} // namespace

ViewWindow* make_event_list_view(Frame& frame) {
    // Created without a parent, so ownership passes to the caller.
    return new FrameEventList(frame, track_for_new_view(frame.document().song()));
}

// An unknown name is turned down before command 1111 runs, so it opens no window. True means that
// the dialog is queued, not that it appeared: "NOTE" does nothing on a track without a note-on.
// The view is the timer's context object, so the queued call is dropped if the view is destroyed
// first.
bool open_event_list_dialog(Frame& frame, const QString& name) {
    const bool known = name == "EVENTTYPE" || name == "EVENTLISTFILTER" || name == "NOTE";
    if (!known || !frame.command(1111) || frame.views().empty()) return false;
    auto* view = qobject_cast<EventListView*>(frame.views().back());
    if (!view) return false;
    view->parentWidget()->showMaximized();
    // The dialog opens from the event loop, so that this returns at once.
    QTimer::singleShot(0, view, [view, name] {
        if (name == "EVENTTYPE") {
            view->insert_event();
        } else if (name == "EVENTLISTFILTER") {
            view->change_filter();
        } else {
            const std::vector<Event>& ev = view->song_track().events;
            for (uint32_t i = 0; i < ev.size(); ++i)
                if (is_note_on(ev[i])) {
                    // The note must be the current line before edit_event, which takes no index.
                    // Returning straight afterwards also keeps the loop from walking `ev` after an
                    // edit may have changed it.
                    view->select_event(i);
                    view->edit_event();
                    return;
                }
        }
    });
    return true;
}

} // namespace virella
