// The song document: the one owner of the song for the window. Every change goes through it as
// a command that names what it touches; the document takes the undo snapshot, sets the
// song-changed flag and raises the view notifications, which are the one way a view learns
// that the song changed. It knows no view: notifications go to a bus that the frame delivers.
#pragma once
#include "model/song.h"
#include "undo_history.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace virella {

// What a command touches.
enum Touch : unsigned {
    touch_events = 1,    // events of the named tracks in the time range
    touch_tracks = 2,    // track settings (port, channel, patch ...)
    touch_names = 4,     // track names or the song's layout
    touch_settings = 8,  // song settings
    touch_conductor = 16 // tempo and meter maps
};

struct SongChange {
    unsigned touches = 0;
    std::vector<int> tracks; // 0-based; empty means every track
    uint32_t from = 0, to = UINT32_MAX;
    std::string label;         // the undo label ("Quantize", ...)
    bool restructures = false; // refused while the clock runs
    bool marks_changed = true; // false for the engine's writes of the manager's settings
    int sender = -1;           // the view that made the change, not told again; -1 none
};

// View notifications, sent as commands with these identifiers.
enum ViewCommand : uint16_t {
    view_position = 2000,
    view_changed = 2001,
    view_titles = 2003,
    view_relocated = 2004,
    view_follow = 2007,
};

// Who a notification is for.
enum class Audience { track_sheet, song_editor, tempo_map, time_views, note_views, faders };

struct ViewNotice {
    uint16_t command = 0;
    Audience audience = Audience::track_sheet;
    int32_t lparam = 0;
    int sender = -1; // a view not to tell; -1 none
};

class ViewBus {
  public:
    virtual ~ViewBus() = default;
    virtual void deliver(const ViewNotice& notice) = 0;
};

class SongDocument {
  public:
    SongDocument();
    SongDocument(const SongDocument&) = delete;
    SongDocument& operator=(const SongDocument&) = delete;

    const Song& song() const { return song_; }
    // The engine reads the song while it plays; its own writes come back through apply().
    Song& engine_song() { return song_; }

    // Runs edit on the song as one command: refused (false) while the clock runs when it
    // restructures; the undo hook sees the song before the edit. A false edit changes no flag
    // and raises nothing.
    bool apply(const SongChange& change, const std::function<bool(Song&)>& edit);
    // Replaces the whole song (New, an open, an import): edit fills it; on success the song is
    // unchanged, named `name`, and every view redraws in full.
    bool replace(const std::string& name, const std::function<bool(Song&)>& edit);

    bool changed() const { return song_.changed; }
    void mark_saved(const std::string& name);
    void mark_save_failed() { song_.changed = true; }
    const std::string& file_name() const { return file_name_; }
    void set_file_name(const std::string& name) { file_name_ = name; }

    // Undo and redo of the last commands with a label; refused while the clock runs. A
    // restore marks the song changed and redraws every view.
    bool undo();
    bool redo();
    // A snapshot for a command that changes the song outside apply() (a recording's take).
    void take_snapshot(const std::string& label, const std::vector<int>& tracks) {
        history_.snapshot(song_, tracks, label);
    }
    const UndoHistory& history() const { return history_; }
    UndoHistory& history() { return history_; }

    // Notifications that follow the run rather than a change.
    void position_moved(int sender = -1);
    void redraw_all(bool full, int sender = -1);
    void titles_changed(int track);
    void run_relocated();
    void follow(int track);

    // Hooks of the program around the document.
    std::function<bool()> clock_running = [] { return false; };
    std::function<void(const SongChange&, const Song&)> undo_snapshot = [](const SongChange&,
                                                                           const Song&) {};
    std::function<void()> reposition = [] {};
    std::function<void()> title_changed = [] {};
    // The song was written to its file or replaced as a whole.
    std::function<void()> song_stored = [] {};
    std::function<void(unsigned touches)> settings_changed = [](unsigned) {};
    void set_bus(ViewBus* bus) { bus_ = bus; }

  private:
    void raise(const SongChange& change);
    void send(uint16_t command, Audience audience, int32_t lparam, int sender = -1);

    bool restored(bool ok);

    Song song_;
    UndoHistory history_;
    std::string file_name_;
    ViewBus* bus_ = nullptr;
};

// The 2001 parameter of the time and note views: low word the track (or -1), high word the
// full-redraw flag.
int32_t changed_lparam(int track, bool full);

} // namespace virella
