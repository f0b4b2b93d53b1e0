/*
 * Keeps copies of song state on two stacks and swaps them with the live song. snapshot captures
 * the state before an edit onto the undo stack and empties the redo stack; undo and redo both run
 * step, which captures the present state for the opposite stack before restoring the newest
 * snapshot. bytes_ is the running total for both stacks, so each push must add a snapshot's size
 * and each removal subtract it. Snapshots must not change while stacked, or that total would
 * drift.
 */
#include "undo_history.h"

#include <algorithm>

namespace virella {

// Counts elements in use, not vector capacity, so a snapshot has the same size when it is removed
// as when it was added.
size_t UndoSnapshot::bytes() const {
    size_t n = sizeof(*this) + label.size() + conductor.size() * sizeof(ConductorEvent);
    for (const UndoTrack& t : tracks) {
        n += sizeof(t) + t.events.size() * sizeof(Event);
        for (const auto& s : t.sysex) n += sizeof(s) + s.size();
    }
    return n;
}

// Track numbers index the song's arrays directly, so the caller must pass values from 0 to kTracks
// - 1.
UndoSnapshot capture_snapshot(const Song& song, const std::vector<int>& tracks, std::string label) {
    UndoSnapshot s;
    s.label = std::move(label);
    s.tracks.reserve(tracks.size());
    for (int t : tracks) {
        UndoTrack u;
        u.track = t;
        u.info = song.trkinfo[size_t(t)];
        u.events = song.patinfo[size_t(t)].events;
        // A SYSEX event holds only a handle into the song's table, whose entry may be gone by the
        // time of the undo, so the bytes themselves are copied in event order.
        for (const Event& e : u.events)
            if (e.status == SYSEX) u.sysex.push_back(song.sysex.bytes(sysex_handle(e)));
        s.tracks.push_back(std::move(u));
    }
    const auto entries = song.conductor.entries();
    s.conductor.assign(entries.begin(), entries.end());
    s.metermap = song.metermap;
    return s;
}

namespace {

bool track_valid(const UndoTrack& t) {
    const std::vector<Event>& ev = t.events;
    if (t.track < 0 || t.track >= kTracks || ev.empty() || ev.size() > kMaxEvents) return false;
    if (ev.back().status != DATA_END) return false;
    size_t chains = 0;
    for (size_t i = 0; i + 1 < ev.size(); ++i) {
        if (ev[i].status == DATA_END) return false;
        chains += ev[i].status == SYSEX;
    }
    // restore_snapshot takes one data block per SYSEX event without checking the index, so the
    // counts must match: a note, a SYSEX and DATA_END need exactly one block.
    return chains == t.sysex.size();
}

} // namespace

bool snapshot_valid(const UndoSnapshot& s) {
    if (!std::all_of(s.tracks.begin(), s.tracks.end(), track_valid)) return false;
    if (s.conductor.empty() || s.conductor.size() > size_t(kMaxConductor)) return false;
    if (s.conductor.back().kind != kEnd) return false;
    // The count is checked before used() is called on the map, and at least one entry is needed
    // because a restore reads entry 0.
    if (s.metermap.count < 1 || s.metermap.count > kMaxMeters) return false;
    return valid_meter_map(s.metermap.used());
}

bool restore_snapshot(Song& song, const UndoSnapshot& s) {
    if (!snapshot_valid(s)) return false;
    // Exclusive data first: a table without room refuses before anything is written.
    std::vector<std::vector<Event>> arrays;
    std::vector<uint16_t> made;
    for (const UndoTrack& t : s.tracks) {
        // Works on a copy, so the snapshot keeps its own events and can still be restored after a
        // failure.
        std::vector<Event> ev = t.events;
        size_t next = 0;
        for (Event& e : ev) {
            if (e.status != SYSEX) continue;
            bool ok = true;
            const uint16_t h = song.sysex.create(t.sysex[next++], ok);
            if (!ok) {
                // Releases the blocks stored so far, which leaves the table as it was before the
                // attempt. No track has been written yet.
                for (uint16_t m : made) song.sysex.release(m);
                return false;
            }
            if (h) made.push_back(h);
            // The handle copied from the snapshot dates from the capture, so it is replaced with
            // the newly created one.
            set_sysex_handle(e, h);
        }
        arrays.push_back(std::move(ev));
    }
    for (size_t i = 0; i < s.tracks.size(); ++i) {
        const int t = s.tracks[i].track;
        replace_track_events(song, t, std::move(arrays[i]));
        song.trkinfo[size_t(t)] = s.tracks[i].info;
    }
    song.conductor.assign(s.conductor);
    song.metermap = s.metermap;
    // The song settings hold their own copy of the first meter, which must agree with entry 0 of
    // the restored map.
    song.songinfo.meter_beats = s.metermap.entries[0].beats;
    song.songinfo.meter_unit = s.metermap.entries[0].unit;
    return true;
}

void UndoHistory::snapshot(const Song& song, const std::string& label) {
    std::vector<int> tracks;
    for (int t = 0; t < kTracks; ++t)
        if (song.trkinfo[size_t(t)].selected) tracks.push_back(t);
    snapshot(song, tracks, label);
}

void UndoHistory::snapshot(const Song& song, const std::vector<int>& tracks,
                           const std::string& label) {
    // A new edit departs from the states held for redo. Their sizes are subtracted before the
    // clear, while they can still be measured.
    for (const UndoSnapshot& r : redo_) bytes_ -= r.bytes();
    redo_.clear();
    undo_.push_back(capture_snapshot(song, tracks, label));
    bytes_ += undo_.back().bytes();
    trim();
}

void UndoHistory::drop_last() {
    if (undo_.empty()) return;
    bytes_ -= undo_.back().bytes();
    undo_.pop_back();
}

void UndoHistory::trim() {
    // The newest snapshot always stays, even alone past the bound.
    while (undo_.size() > 1 && (bytes_ > max_bytes_ || undo_.size() > max_steps_)) {
        bytes_ -= undo_.front().bytes();
        undo_.pop_front();
    }
}

bool UndoHistory::step(Song& song, std::deque<UndoSnapshot>& from, std::deque<UndoSnapshot>& to) {
    if (from.empty()) return false;
    const UndoSnapshot& s = from.back();
    // Read before the restore, which overwrites the selection flags of the tracks in the snapshot.
    // With two or more tracks selected this gives -1 and the restored flags stand.
    const auto selected = std::count_if(song.trkinfo.begin(), song.trkinfo.end(),
                                        [](const TrkInfo& t) { return t.selected != 0; });
    const int remembered = selected <= 1 ? song.current_track : -1;
    std::vector<int> tracks;
    for (const UndoTrack& t : s.tracks) tracks.push_back(t.track);
    // Must come before the restore, and covers the same tracks, so that stepping the other way
    // puts back exactly what this step replaces.
    UndoSnapshot back = capture_snapshot(song, tracks, s.label);
    if (!restore_snapshot(song, s)) return false;
    // The snapshot leaves its stack only after a successful restore, so a refusal changes neither
    // stack. Its size is taken first because s refers to the element that pop_back destroys.
    bytes_ -= s.bytes();
    from.pop_back();
    bytes_ += back.bytes();
    to.push_back(std::move(back));
    relocate(song, song.song_position);
    if (remembered >= 0 && remembered < kTracks) {
        for (TrkInfo& t : song.trkinfo) t.selected = 0;
        song.trkinfo[size_t(remembered)].selected = 1;
        song.current_track = remembered;
    }
    song.changed = true;
    return true;
}

bool UndoHistory::undo(Song& song) {
    return step(song, undo_, redo_);
}

bool UndoHistory::redo(Song& song) {
    return step(song, redo_, undo_);
}

void UndoHistory::discard() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
}

} // namespace virella
