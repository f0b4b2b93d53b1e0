// Undo and redo of editing commands: each command takes a snapshot of the tracks selected at
// that moment (their events, exclusive data and settings), the conductor and the meter map
// before it changes anything. Snapshots are kept in memory, the oldest dropped when their
// total passes a bound; undoing one keeps the state it replaced for redo. With room for one
// step it is the classic single undo: an Undo consumes the snapshot.
#pragma once
#include "model/song.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace virella {

struct UndoTrack {
    int track = 0;
    TrkInfo info;
    std::vector<Event> events;
    std::vector<std::vector<uint8_t>> sysex; // the data of each 0xF0 event, in order
};

struct UndoSnapshot {
    std::string label;
    std::vector<UndoTrack> tracks;
    std::vector<ConductorEvent> conductor;
    MeterMap metermap;
    size_t bytes() const;
};

// The state of the given tracks, the conductor and the meter map.
UndoSnapshot capture_snapshot(const Song& song, const std::vector<int>& tracks, std::string label);
// Every count checked: 1..128000 events ending with the only DATA_END, a conductor the map
// can hold, a meter map the model accepts, track numbers in range.
bool snapshot_valid(const UndoSnapshot& snapshot);
// Writes the snapshot into the song; refuses (false, song untouched) when it is not valid or
// its exclusive data cannot be stored.
bool restore_snapshot(Song& song, const UndoSnapshot& snapshot);

class UndoHistory {
  public:
    static constexpr size_t kDefaultBytes = size_t(512) << 20;
    explicit UndoHistory(size_t max_bytes = kDefaultBytes, size_t max_steps = 1000)
        : max_bytes_(max_bytes), max_steps_(max_steps) {}

    // Before an edit: the selected tracks, the conductor and the meter map. Clears redo.
    void snapshot(const Song& song, const std::string& label);
    // The same for the named tracks (a take that writes tracks that are not selected).
    void snapshot(const Song& song, const std::vector<int>& tracks, const std::string& label);
    // Drops the newest snapshot (an edit that changed nothing after all).
    void drop_last();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    std::string undo_label() const { return can_undo() ? undo_.back().label : std::string(); }
    std::string redo_label() const { return can_redo() ? redo_.back().label : std::string(); }

    // Restores the newest snapshot; the remembered current track (when no more than one was
    // selected) becomes current and the only one selected. False when nothing was undone.
    bool undo(Song& song);
    bool redo(Song& song);
    // Nothing undoable (after New, an open or an import).
    void discard();

    size_t bytes() const { return bytes_; }
    size_t steps() const { return undo_.size(); }

  private:
    bool step(Song& song, std::deque<UndoSnapshot>& from, std::deque<UndoSnapshot>& to);
    void trim();

    size_t max_bytes_, max_steps_;
    size_t bytes_ = 0;
    std::deque<UndoSnapshot> undo_, redo_;
};

} // namespace virella
