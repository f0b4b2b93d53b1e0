#include "editing/clipboard.h"
#include "editing/track_ops.h"

#include <algorithm>
#include <new>

namespace virella::editing {

namespace {

// The stretch a copy covers: from the earliest start to the latest end (the last track end
// among the selected tracks when the regions reach to the end of the song), rounded up to a
// bar line.
uint32_t copy_end(const Song& song, const EditScope& scope, const std::vector<int>& tracks) {
    uint32_t end = scope.regions.latest_end();
    if (end == kSongEnd) {
        end = 0;
        for (int t : tracks) end = std::max(end, song.patinfo[size_t(t)].end_time());
    }
    const uint16_t res = song.songinfo.resolution;
    Bbt b = ticks_to_bbt(song.metermap, res, end);
    if (b.beat == 1 && b.tick == 0) return end;
    const uint64_t next = bar_start(song.metermap, res, b.bar + 1);
    return next > end ? uint32_t(next) : end; // a bar line past the u32 range: keep the end
}

// The events a copy takes from one track, by index: every event in scope but a note-off, and
// with each note-on its matching note-off wherever that lies.
std::vector<uint8_t> copied_indices(const Song& song, int track, const EditScope& scope) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    std::vector<uint8_t> take(ev.size(), 0);
    const ScopeTest in(song, scope);
    for (size_t i = 0; i + 1 < ev.size(); ++i) {
        if (!in(ev, i)) continue;
        if (take[i] || is_note_off(ev[i])) continue; // taken with its note-on, or on its own
        take[i] = 1;
        if (!is_note_on(ev[i])) continue;
        const size_t off = matching_note_off(ev, i);
        if (off != npos) take[off] = 1;
    }
    return take;
}

void fill_slot(const Song& song, int track, const std::vector<uint8_t>& take, uint32_t start,
               ClipSlot& slot) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    size_t count = 0;
    for (uint8_t t : take) count += t;
    slot.events.reserve(count);
    for (size_t i = 0; i < take.size(); ++i) {
        if (!take[i]) continue;
        Event e = ev[i];
        const uint32_t t = e.time;       // a packed field: read it, do not bind a reference to it
        e.time = t - std::min(t, start); // a note-off before the start cannot occur
        if (e.status == SYSEX) {
            slot.sysex.push_back(song.sysex.bytes(sysex_handle(e)));
            set_sysex_handle(e, uint16_t(slot.sysex.size() - 1));
        }
        slot.events.push_back(e);
    }
}

} // namespace

Msg copy_events(const Song& song, const EditScope& scope, Clipboard& clip) {
    try {
        const std::vector<int> tracks = selected_tracks(song);
        const uint32_t start = scope.regions.earliest_start();
        const uint32_t end = copy_end(song, scope, tracks);
        // The new slots are built aside: the clipboard changes only once all of them are made.
        Clipboard fresh;
        fresh.length = end > start ? end - start : 0;
        for (int t : tracks) {
            const std::vector<uint8_t> take = copied_indices(song, t, scope);
            fill_slot(song, t, take, start, fresh.slot[size_t(t)]);
        }
        clip = std::move(fresh);
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory; // the clipboard keeps what it held
    }
    return clip.empty() ? Msg::nothing_copied : Msg::none;
}

} // namespace virella::editing
