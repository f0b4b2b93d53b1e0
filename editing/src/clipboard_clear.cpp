#include "editing/clipboard.h"
#include "editing/track_ops.h"

#include "op_walk.h"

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

// The removal of one track by the index list: a copy of what stays, which replaces the events.
// Kept for a track that does not end with its end marker or holds more than the limit.
Msg remove_by_copy(Song& song, int t, const EditScope& scope, uint32_t after, uint32_t shift) {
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
        if (const Msg m = replace_track_events(song, t, std::move(kept)); m != Msg::none) return m;
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory; // this track keeps its events
    }
    // Events kept inside the stretch (filtered out, or note-offs of earlier notes) now lie
    // after events moved back from behind it: put the track in order again.
    if (shift)
        editing::tidy_track(song, t);
    else
        normalise_track_end(song, t);
    return Msg::none;
}

// What a removal in place needs beside the track, allocated once for all tracks: the note-offs
// that go with a note-on removed earlier, and the system-exclusive events removed.
struct RemovalWork {
    detail::IndexSet claimed;
    std::vector<uint16_t> sysex_gone;
    std::vector<bool> sysex_kept;
};

// Releases the chains of the removed system-exclusive events that no kept event holds.
void release_chains(Song& song, int t, RemovalWork& work) {
    if (work.sysex_gone.empty()) return;
    work.sysex_kept.assign(0x10000, false);
    for (const Event& e : song.patinfo[size_t(t)].events)
        if (e.status == SYSEX) work.sysex_kept[sysex_handle(e)] = true;
    for (uint16_t h : work.sysex_gone)
        if (!work.sysex_kept[h]) song.sysex.release(h);
}

// The removal of one track in one walk: what stays moves down over what goes, shifted, and
// when it shifts, back into time order as it comes. Each event is judged, and each note-on's
// note-off found, on the events as they were, since the walk only writes behind itself.
void remove_in_place(Song& song, int t, const EditScope& scope, uint32_t after, uint32_t shift,
                     RemovalWork& work) {
    std::vector<Event>& ev = song.patinfo[size_t(t)].events;
    work.claimed.reset(ev.size());
    work.sysex_gone.clear();
    detail::OrderKeeper order(4 * ev.size());
    size_t w = 0;
    auto keep = [&](Event e) {
        if (shift && e.time > after) e.time -= shift;
        if (shift)
            order.place(ev.data(), w, e);
        else
            ev[w] = e;
        ++w;
    };
    detail::walk_events(song, ev, scope, [&](size_t i, bool in) {
        const Event e = ev[i];
        bool gone = work.claimed.take(i);
        if (!gone && in && !is_note_off(e)) {
            gone = true;
            if (is_note_on(e))
                if (const size_t off = matching_note_off(ev, i); off != npos) work.claimed.add(off);
        }
        if (!gone)
            keep(e);
        else if (e.status == SYSEX)
            work.sysex_gone.push_back(sysex_handle(e));
    });
    const Event end = ev.back();
    ev[w] = end;
    if (shift && end.time > after) ev[w].time -= shift;
    ev.resize(w + 1);
    release_chains(song, t, work);
    song.patinfo[size_t(t)].current = 0;
    song.changed = true;
    if (shift)
        detail::finish_tidy(song, t, order.result());
    else
        normalise_track_end(song, t);
}

// Removes the events in scope from every selected track; events later than `after` then move
// back by `shift` ticks (a shift of 0 moves nothing).
Msg remove_in_scope(Song& song, const EditScope& scope, uint32_t after, uint32_t shift) {
    std::vector<int> tracks;
    RemovalWork work;
    try {
        tracks = selected_tracks(song);
        work.sysex_gone.reserve(kMaxEvents);
        work.claimed.reset(kMaxEvents);
        work.sysex_kept.reserve(0x10000);
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    for (int t : tracks) {
        const std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        if (ev.empty() || ev.back().status != DATA_END || ev.size() > kMaxEvents) {
            if (const Msg m = remove_by_copy(song, t, scope, after, shift); m != Msg::none)
                return m;
            continue;
        }
        remove_in_place(song, t, scope, after, shift, work);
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
