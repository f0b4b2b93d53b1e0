// The song editor and its bookmark commands in the frame.
#include "bookmarks_dialog.h"
#include "document/song_document.h"
#include "frame.h"
#include "frame_tracks.h"
#include "help_window.h"
#include "song_editor_view.h"
#include "transport/transport_bar.h"
#include "view_plugins.h"

#include <QTimer>

namespace virella {

namespace {

// Answers the song editor's requests by passing them to the frame and to its document, engine,
// tracks and transport bar. It keeps a reference to the frame, which must outlive it.
class FrameSongEditorHost : public SongEditorHost {
  public:
    // The dialogs take their presenter here, so the frame's tracks must already exist when the
    // host is built.
    explicit FrameSongEditorHost(Frame& frame)
        : frame_(frame), qt_dialogs_(frame.tracks().presenter()) {}

    SongDocument& document() override { return frame_.document(); }
    editing::EditState& edit_state() override { return frame_.edit_state(); }
    MessagePresenter& presenter() override { return frame_.tracks().presenter(); }
    bool playing() override { return frame_.engine().clock_running(); }
    // The engine sends a position chosen while stopped to the manager from the frame timer.
    // The editor has already placed its own view: the notice goes to the other views only.
    void set_position(uint32_t ticks) override {
        frame_.engine().set_position(ticks);
        // While this is set, FrameSongEditor::notify() drops position notices. That covers only
        // notices delivered before position_moved() returns.
        moving_ = true;
        frame_.document().position_moved();
        moving_ = false;
        // The frame may have no transport bar.
        if (frame_.transport()) frame_.transport()->refresh();
    }
    bool moving() const { return moving_; }
    // Unlike set_position(), this sends no position notice to the views itself.
    void rewind() override {
        frame_.engine().rewind();
        if (frame_.transport()) frame_.transport()->refresh();
    }
    void selection_changed() override {
        frame_.tracks().route_input();
        frame_.tracks().follow(frame_.document().song().current_track);
    }
    void regions_changed() override { frame_.document().redraw_all(false); }
    void command(uint16_t id) override { frame_.command(id); }
    bool command_enabled(uint16_t id) override { return frame_.tracks().command_enabled(id); }
    void help(int context) override { frame_.tracks().help(context); }
    bool transport_key(QKeyEvent& event) override { return frame_.tracks().transport_key(event); }
    void beep() override { frame_.beep(); }
    void report(Msg message) override { frame_.report(int(message)); }
    BookmarkDialogs& bookmark_dialogs() override { return qt_dialogs_; }

  private:
    Frame& frame_;
    QtBookmarkDialogs qt_dialogs_;
    bool moving_ = false;
};

// The host is built before the view that asks it.
struct HostFirst {
    explicit HostFirst(Frame& frame) : frame_host(frame) {}
    FrameSongEditorHost frame_host;
};

// Bases are built in the order written here, so frame_host exists when SongEditorView receives it,
// and it is destroyed after the view. Swapping the two would hand the view an unbuilt host.
class FrameSongEditor : private HostFirst, public SongEditorView {
  public:
    explicit FrameSongEditor(Frame& frame) : HostFirst(frame), SongEditorView(frame_host) {}
    void notify(uint16_t command, int32_t lparam) override {
        // Only the position notice that the editor's own move set off is dropped; position changes
        // from elsewhere still reach the view.
        if (command == view_position && frame_host.moving()) return;
        SongEditorView::notify(command, lparam);
    }
};

// Null when permanent view 1 is not a song editor, so callers must test the result.
SongEditorView* editor_of(Frame& frame) {
    return qobject_cast<SongEditorView*>(frame.permanent_view(1));
}

} // namespace

ViewWindow* make_song_editor_view(Frame& frame) {
    return new FrameSongEditor(frame);
}

void add_song_editor_commands(Frame& frame) {
    // The editor is looked up at each use of the command, so it need not exist yet when the
    // command is added.
    frame.add_command(808, [&frame] {
        if (SongEditorView* v = editor_of(frame)) v->edit_bookmarks();
    });
}

// True means that the dialog has been scheduled, not that it has been shown; an unknown name or a
// frame without the editor gives false.
bool open_song_editor_dialog(Frame& frame, const QString& name) {
    SongEditorView* v = editor_of(frame);
    if (!v) return false;
    if (name == QLatin1String("EDITBOOKMARKS")) {
        // The zero timer opens the dialog from the event loop after this function has returned.
        // With v as its context, the call is dropped if the view is destroyed first.
        QTimer::singleShot(0, v, [v] { v->edit_bookmarks(); });
        return true;
    }
    if (name == QLatin1String("EDITBOOKMARK")) {
        QTimer::singleShot(0, v, [v] {
            const Song& s = v->host().document().song();
            // The choice is discarded, so confirming this dialog adds no bookmark.
            v->host().dialogs().edit_bookmark(v, s, BookmarkChoice{{}, s.song_position});
        });
        return true;
    }
    return false;
}

} // namespace virella
