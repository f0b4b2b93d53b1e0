// The views and editors that plug into the frame. Each lives in its own folder, which compiles
// its definitions of these into the window, so that adding a view touches neither the frame nor
// the other views. A factory that returns null leaves the frame's empty view in its place.
#pragma once
#include <QString>
#include <cstddef>

class QWidget;

namespace virella {

class Frame;
class ViewWindow;

// The event list, class "EvList" (command 1111).
ViewWindow* make_event_list_view(Frame& frame);
// The permanent song editor, class "SongEdit", and its frame commands (808, Bookmark...).
ViewWindow* make_song_editor_view(Frame& frame);
void add_song_editor_commands(Frame& frame);
// The faders, class "Faders" (command 1116).
ViewWindow* make_faders_view(Frame& frame);
// The note editor, class "NoteEdit" (command 1110, type 6).
ViewWindow* make_note_editor_view(Frame& frame);
// The graph editors of types 1 "PitchBend", 2 "AfterTouch", 3 "Controller" and 4 "Velocity"
// (commands 1114, 1113, 1115, 1112).
ViewWindow* make_graph_editor_view(Frame& frame, int type);
// The permanent tempo map, class "Tempo".
ViewWindow* make_tempo_map_view(Frame& frame);
// The staff window, class "Staff" (command 1117, type 8), and its frame commands (Print).
ViewWindow* make_staff_view(Frame& frame);
void add_staff_commands(Frame& frame);
// The system-exclusive editor on event `index` of `track` (a 0xF0 event): true after an OK
// that changed the song.
bool edit_system_exclusive(Frame& frame, QWidget* owner, int track, size_t index);

// For the screenshot script: opens the folder's dialog of that resource name over the frame
// (modal or not, returning at once); false when the folder has no dialog of that name.
bool open_event_list_dialog(Frame& frame, const QString& name);
bool open_song_editor_dialog(Frame& frame, const QString& name);
bool open_sysex_dialog(Frame& frame, const QString& name);
bool open_note_editor_dialog(Frame& frame, const QString& name);
bool open_graph_dialog(Frame& frame, const QString& name);
bool open_staff_dialog(Frame& frame, const QString& name);
// Asks each folder in turn.
inline bool open_plugged_dialog(Frame& frame, const QString& name) {
    return open_event_list_dialog(frame, name) || open_song_editor_dialog(frame, name) ||
           open_sysex_dialog(frame, name) || open_note_editor_dialog(frame, name) ||
           open_graph_dialog(frame, name) || open_staff_dialog(frame, name);
}

} // namespace virella
