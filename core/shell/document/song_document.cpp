/*
 * Runs each edit as a command on the one Song held here and tells the views what to redraw. apply
 * takes the snapshot, runs the edit and then raises notices according to the touch bits; undo and
 * redo restore through the history and end in restored, while replace swaps the whole song and
 * empties the history. Notices go out through send to the bus, and the hooks tell the surrounding
 * program about position, title and settings. Operations that would restructure the song are
 * refused while clock_running is true.
 */
#include "song_document.h"

namespace virella {

SongDocument::SongDocument() = default;

// Track 3 with a full redraw gives 0x10003; track -1 without one gives 0xFFFF, because the mask
// keeps a negative track out of the high word.
int32_t changed_lparam(int track, bool full) {
    return int32_t((uint32_t(full ? 1 : 0) << 16) | (uint32_t(track) & 0xFFFF));
}

void SongDocument::send(uint16_t command, Audience audience, int32_t lparam, int sender) {
    // Without a bus the notice is dropped, so the document also works before set_bus is called.
    if (bus_) bus_->deliver(ViewNotice{command, audience, lparam, sender});
}

bool SongDocument::apply(const SongChange& change, const std::function<bool(Song&)>& edit) {
    if (change.restructures && clock_running()) return false;
    // This hook runs for every accepted command, even one without a label that leaves nothing in
    // the history.
    undo_snapshot(change, song_);
    const bool undoable = !change.label.empty() && change.marks_changed;
    // The snapshot covers the tracks the command names; a command that names none acts on the
    // selection.
    if (undoable && change.tracks.empty()) history_.snapshot(song_, change.label);
    if (undoable && !change.tracks.empty()) history_.snapshot(song_, change.tracks, change.label);
    if (!edit(song_)) {
        // The snapshot was taken before the outcome was known; left in place, it would make the
        // next undo a step with no effect.
        if (undoable) history_.drop_last();
        return false;
    }
    if (change.marks_changed) {
        song_.changed = true;
        // Every edit makes the engine locate again before it next plays.
        reposition();
    }
    raise(change);
    return true;
}

bool SongDocument::replace(const std::string& name, const std::function<bool(Song&)>& edit) {
    if (clock_running()) return false;
    if (!edit(song_)) return false;
    // The old snapshots describe tracks of the previous song and must not be restored into the new
    // one. This waits until the edit has succeeded, so a failed open keeps the history.
    history_.discard();
    song_.changed = false;
    // The name is stored before title_changed runs, so a handler that reads file_name sees the new
    // one.
    file_name_ = name;
    song_stored();
    reposition();
    title_changed();
    settings_changed(touch_settings | touch_conductor);
    titles_changed(-1);
    redraw_all(true);
    return true;
}

bool SongDocument::undo() {
    if (clock_running()) return false;
    return restored(history_.undo(song_));
}

bool SongDocument::redo() {
    if (clock_running()) return false;
    return restored(history_.redo(song_));
}

// Common end of undo and redo. The changed flag is already set by the history; the conductor is
// always announced because every snapshot carries it, and -1 re-titles all tracks because the
// restored ones are not named here.
bool SongDocument::restored(bool ok) {
    if (!ok) return false;
    reposition();
    settings_changed(touch_conductor);
    titles_changed(-1);
    redraw_all(true);
    return true;
}

void SongDocument::mark_saved(const std::string& name) {
    song_.changed = false;
    song_stored();
    // Saving under the same name leaves the title alone. The history is kept, so undo still works
    // after a save.
    if (name != file_name_) {
        file_name_ = name;
        title_changed();
    }
}

// Settings alone redraw no view: the transport and the dialogs show them. Names re-title the
// time views; events, tracks and the conductor redraw every view.
void SongDocument::raise(const SongChange& c) {
    if (c.touches & (touch_settings | touch_conductor)) settings_changed(c.touches);
    if (c.touches & touch_names) titles_changed(c.tracks.size() == 1 ? c.tracks.front() : -1);
    if (c.touches & (touch_events | touch_tracks | touch_conductor)) {
        // Only an events change on exactly one track avoids the full redraw: track 3 alone sends 3
        // to the time and note views, while tracks 3 and 5 send 0x1FFFF, meaning no single track
        // and full.
        const bool full = (c.touches & (touch_conductor | touch_tracks)) != 0 || c.tracks.empty() ||
                          c.tracks.size() > 1;
        const int track = c.tracks.size() == 1 ? c.tracks.front() : -1;
        send(view_changed, Audience::track_sheet, 0);
        send(view_changed, Audience::song_editor, changed_lparam(0, full) & ~0xFFFF);
        // Only the time and note views are given the sender to skip; the other audiences are told
        // even when the change came from one of them.
        send(view_changed, Audience::time_views, changed_lparam(track, full), c.sender);
        send(view_changed, Audience::note_views, changed_lparam(track, full), c.sender);
        send(view_changed, Audience::tempo_map, changed_lparam(0, full) & ~0xFFFF);
        send(view_relocated, Audience::faders, 0);
    }
}

void SongDocument::redraw_all(bool full, int sender) {
    send(view_changed, Audience::track_sheet, 0);
    send(view_changed, Audience::song_editor, changed_lparam(0, full) & ~0xFFFF);
    send(view_changed, Audience::time_views, changed_lparam(-1, full), sender);
    send(view_changed, Audience::note_views, changed_lparam(-1, full), sender);
    send(view_changed, Audience::tempo_map, changed_lparam(0, full) & ~0xFFFF);
    send(view_relocated, Audience::faders, 0);
}

void SongDocument::position_moved(int sender) {
    send(view_position, Audience::song_editor, -1, sender);
    send(view_position, Audience::time_views, -1, sender);
    send(view_position, Audience::note_views, -1, sender);
    send(view_position, Audience::faders, -1);
}

void SongDocument::titles_changed(int track) {
    send(view_titles, Audience::time_views, track);
    send(view_titles, Audience::note_views, track);
}

void SongDocument::run_relocated() {
    send(view_relocated, Audience::faders, 0);
}

void SongDocument::follow(int track) {
    // With the song's follow setting off, a change of track is not passed on to the views.
    if (!song_.songinfo.follow_track) return;
    send(view_follow, Audience::time_views, track);
    send(view_follow, Audience::note_views, track);
}

} // namespace virella
