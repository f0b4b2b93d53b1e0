// What every time editor (note, graph, tempo, staff) asks of the program around it: the song
// document and the edit state, the manager's run state, moves of the song position, the note
// preview, the dialogs of the track sheet and the event list, messages, help and the frame's
// metrics. The frame answers it (FrameEditorHost); tests answer it with a fake.
#pragma once
#include "document/song_document.h"
#include "editing/edit_state.h"
#include "event_dialogs/event_dialogs.h"
#include "model/messages.h"

#include <cstdint>
#include <optional>

class QKeyEvent;
class QWidget;

namespace virella {

class MessagePresenter;
class NoteNames;

namespace kit {

struct EditorMetrics {
    int column_unit = 10; // screen width / 80
    int line_unit = 16;   // system font height
    int caption_height = 20;
    int display_type = 5; // picks the palette buttons' size
};

class EditorHost {
  public:
    virtual ~EditorHost() = default;
    virtual SongDocument& document() = 0;
    virtual MessagePresenter& presenter() = 0;
    // The note, controller and other event dialogs.
    virtual EventDialogs& event_dialogs() = 0;
    virtual const NoteNames& note_names() = 0;
    // The regions, the event filter and the clipboard the edit commands share.
    virtual editing::EditState& edit_state() = 0;
    // The regions changed: every view redraws (the sender too).
    virtual void regions_changed() = 0;
    // The manager's clock runs.
    virtual bool playing() = 0;
    // The measures a page shows (Zoom In / Zoom Out).
    virtual int zoom_measures() = 0;
    // The view set the song position (and the track's current event): the run is prepared
    // again, the transport shows it, and the other views are told; `sender` is not.
    virtual void position_moved(uint32_t ticks, const QWidget* sender) = 0;
    virtual void rewind() = 0;
    virtual void go_to_end_of_track(int track) = 0;
    // The note sounds on the track's output (its channel when it has one) and its note-off
    // follows 500 ms later; a new preview ends the last one first.
    virtual void preview_note(const Event& note, int track) = 0;
    // TRKSELECT with the track preselected: the chosen track, nothing on Cancel.
    virtual std::optional<int> select_track(QWidget* owner, int preselected) = 0;
    virtual void report(Msg message) = 0;
    virtual void beep() = 0;
    virtual void help(int context) = 0;
    // A key the view does not use goes to the transport keys.
    virtual bool transport_key(QKeyEvent& event) = 0;
    virtual EditorMetrics metrics() = 0;
};

} // namespace kit
} // namespace virella
