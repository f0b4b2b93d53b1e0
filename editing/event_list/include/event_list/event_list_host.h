// What the event list asks of the program around it: the song document and the state the edit
// commands share, the manager's run state, the moves of the song position and the transport,
// the note preview, the track choice and the system-exclusive editor, so that a test answers
// them without the frame's dialogs.
#pragma once
#include "document/song_document.h"
#include "editing/regions.h"
#include "event_dialogs/event_dialogs.h"
#include "model/messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>

class QKeyEvent;
class QWidget;

namespace virella {

class MessagePresenter;
class NoteNames;

class EventListHost {
  public:
    virtual ~EventListHost() = default;
    virtual SongDocument& document() = 0;
    virtual MessagePresenter& presenter() = 0;
    virtual EventDialogs& dialogs() = 0;
    // The names of the song's key.
    virtual const NoteNames& note_names() = 0;
    virtual const editing::RegionList& regions() = 0;
    // The manager's clock runs.
    virtual bool playing() = 0;
    // The view has set the song position to `ticks` (and the track's current event): the run
    // is prepared again before it plays, the transport shows the time, and the other views
    // are told; this view is not.
    virtual void position_moved(uint32_t ticks) = 0;
    // The transport's rewind key.
    virtual void rewind() = 0;
    // The song position to the end of the track, sent to the manager at once.
    virtual void go_to_end_of_track(int track) = 0;
    // The note sounds on the track's output (its channel when it has one) until preview_off.
    virtual void preview_note(const Event& note, int track) = 0;
    virtual void preview_off() = 0;
    // TRKSELECT with the track preselected: the chosen track, nothing on Cancel.
    virtual std::optional<int> select_track(QWidget* owner, int preselected) = 0;
    // The track becomes the only selected one of the track sheet, and its current track.
    virtual void select_only_track(int track) = 0;
    // The system-exclusive editor on that event: true after an OK that changed the song.
    virtual bool edit_system_exclusive(QWidget* owner, int track, size_t index) = 0;
    // A message of the string table in a box.
    virtual void report(Msg message) = 0;
    virtual void help(int context) = 0;
    // A key the list does not use goes to the transport keys.
    virtual bool transport_key(QKeyEvent& event) = 0;
    // The Event Type dialog's last choice, kept while the program runs.
    virtual EventKind& last_event_type() = 0;
};

} // namespace virella
