// The note editor in the frame: the editors' host on the frame, the table-driven palette
// dialogs, the user file's tool settings, and the frame's zoom commands.
#include "document/user_settings.h"
#include "frame.h"
#include "frame_editor_host.h"
#include "frame_tracks.h"
#include "note_editor_view.h"
#include "view_plugins.h"

#include <QCoreApplication>

namespace virella {

namespace {

struct NoteEditorParts {
    kit::FrameEditorHost host;
    note::QtToolDialogs dialogs;
    explicit NoteEditorParts(Frame& frame) : host(frame), dialogs(frame.tracks().presenter()) {}
};

} // namespace

ViewWindow* make_note_editor_view(Frame& frame) {
    auto* parts = new NoteEditorParts(frame);
    const int track = track_for_new_view(frame.document().song());
    auto* view = new note::NoteEditorView(parts->host, parts->dialogs, track, kUserFile);
    view->frame_command = [&frame](uint16_t id) { return frame.command(id); };
    QObject::connect(view, &QObject::destroyed, [parts] { delete parts; });
    return view;
}

bool open_note_editor_dialog(Frame& frame, const QString& name) {
    if (name == QLatin1String(note::kPaletteClass)) {
        note::NoteEditorView* view = nullptr;
        for (ViewWindow* v : frame.views())
            if ((view = qobject_cast<note::NoteEditorView*>(v))) break;
        if (!view) {
            if (!frame.command(1110)) return false;
            for (ViewWindow* v : frame.views())
                if ((view = qobject_cast<note::NoteEditorView*>(v))) break;
        }
        if (!view) return false;
        // The editor maximised, the palette over its grid as a right click there opens it.
        if (QWidget* sub = view->parentWidget()) sub->showMaximized();
        QCoreApplication::processEvents();
        view->open_palette(view->mapToGlobal(view->grid_origin() + QPoint(200, 120)));
        return true;
    }
    return note::open_tool_dialog(&frame, frame.tracks().presenter(), name) != nullptr;
}

} // namespace virella
