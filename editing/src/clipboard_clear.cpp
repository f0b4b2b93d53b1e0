#include "editing/clipboard.h"
#include "editing/track_ops.h"

#include <new>

namespace virella::editing {

namespace {

// The events a removal takes from one track, by index: every event in scope but a note-off,
// and with each note-on its matching note-off. A note-off in scope whose note-on stays, stays.
std::vector<uint8_t> removed_indices(const Song& song, int track, const EditScope& scope) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    std::vector<uint8_t> gone(ev.size(), 0);
    const ScopeTest in(song, scope);
    for (size_t i = 0; i + 1 < ev.size(); ++i) {
        if (!in(ev, i) || is_note_off(ev[i])) continue;
        gone[i] = 1;
        if (!is_note_on(ev[i])) continue;
        const size_t off = matching_note_off(ev, i);
        if (off != npos) gone[off] = 1;
    }
    return gone;
}

// Removes the events in scope from every selected track; events later than `after` then move
// back by `shift` ticks (a shift of 0 moves nothing).
Msg remove_in_scope(Song& song, const EditScope& scope, uint32_t after, uint32_t shift) {
    std::vector<int> tracks;
    try {
        tracks = selected_tracks(song);
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    for (int t : tracks) {
        try {
            const std::vector<uint8_t> gone = removed_indices(song, t, scope);
            const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
            std::vector<Event> kept;
            kept.reserve(ev.size());
            for (size_t i = 0; i < ev.size(); ++i) {
                if (gone[i]) continue;
                Event e = ev[i];
                if (shift && e.time > after) e.time -= shift;
                kept.push_back(e);
            }
            if (const Msg m = replace_track_events(song, t, std::move(kept)); m != Msg::none)
                return m;
        } catch (const std::bad_alloc&) {
            return Msg::out_of_memory; // this track keeps its events
        }
        // Events kept inside the stretch (filtered out, or note-offs of earlier notes) now lie
        // after events moved back from behind it: put the track in order again.
        if (shift)
            editing::tidy_track(song, t);
        else
            normalise_track_end(song, t);
    }
    return Msg::none;
}

} // namespace

Msg clear_events(Song& song, const EditScope& scope) {
    return remove_in_scope(song, scope, 0, 0);
}

// The gap closed is the region's end minus its start: a region from a bar line to a bar line
// moves the later events by whole bars, and a paste that inserts what a copy of the same region
// took moves them back by the same length.
Msg delete_events(Song& song, const EditScope& scope) {
    const RegionList& r = scope.regions;
    if (r.count > 1) return Msg::cant_delete_hole;
    if (r.count == 0) return remove_in_scope(song, scope, 0, 0);
    const uint32_t end = r.first_region_end();
    return remove_in_scope(song, scope, end, end - r.earliest_start());
}

Msg cut_events(Song& song, const EditScope& scope, Clipboard& clip) {
    const Msg copied = copy_events(song, scope, clip);
    if (copied == Msg::out_of_memory) return copied;
    const Msg cleared = clear_events(song, scope);
    return cleared != Msg::none ? cleared : copied;
}

} // namespace virella::editing
