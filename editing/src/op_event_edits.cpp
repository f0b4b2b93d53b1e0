/*
 * Inserts and deletes single events, and deletes by kind or controller over a time range. Notes
 * are handled as pairs: inserting one adds its note-off, and deleting a note-on takes the matching
 * note-off too. The range deletions differ only in the test they pass to a shared removal routine.
 * Tracks are expected to end with a DATA_END event, which stays last throughout, and removed
 * system-exclusive events give back their chains.
 */
#include "op_walk.h"

#include <algorithm>
#include <new>

namespace virella::editing {

namespace {

bool valid_track(int track) {
    return track >= 0 && track < kTracks;
}

bool by_time(const Event& a, const Event& b) {
    return a.time < b.time;
}

// The track's events with the additions (in time order) merged in, each before the existing
// events of its time.
std::vector<Event> merged_before(const std::vector<Event>& ev, std::span<const Event> add) {
    std::vector<Event> out;
    out.reserve(ev.size() + add.size());
    auto from = ev.begin();
    const auto last = ev.end() - 1; // DATA_END stays last
    for (const Event& a : add) {
        // The search finds the first event not earlier than the addition, which puts the addition
        // ahead of its equals. It resumes where the last one stopped, so unsorted additions would
        // land in the wrong place.
        const auto at = std::lower_bound(from, last, a, by_time);
        out.insert(out.end(), from, at);
        out.push_back(a);
        from = at;
    }
    out.insert(out.end(), from, ev.end());
    return out;
}

void release_if_sysex(Song& song, const Event& e) {
    if (e.status == SYSEX) song.sysex.release(sysex_handle(e));
}

// Keeps the events that `gone` does not take; a note-on taken takes its note-off along, and a
// note-off is taken only with its note-on, so that no note is left sounding.
template <class Gone> Msg remove_where(Song& song, int track, Gone gone) {
    if (!valid_track(track)) return Msg::out_of_range;
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    try {
        std::vector<bool> drop(ev.size(), false);
        for (size_t i = 0; i + 1 < ev.size(); ++i) {
            if (!gone(ev[i]) || is_note_off(ev[i])) continue;
            drop[i] = true;
            if (const size_t off = editing::matching_note_off(ev, i); off != npos) drop[off] = true;
        }
        std::vector<Event> kept;
        kept.reserve(ev.size());
        for (size_t i = 0; i < ev.size(); ++i)
            if (!drop[i]) kept.push_back(ev[i]);
        // Nothing matched, so the song is not flagged as changed.
        if (kept.size() == ev.size()) return Msg::none;
        // Chains are released only once the kept list is complete; running out of memory before
        // this leaves both track and chains as they were.
        for (size_t i = 0; i < ev.size(); ++i)
            if (drop[i]) release_if_sysex(song, ev[i]);
        song.patinfo[size_t(track)].events = std::move(kept);
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    Track& tr = song.patinfo[size_t(track)];
    // The list may have shrunk below the current position, so that is pulled back within it.
    tr.current = std::min(tr.current, tr.num_events() - 1);
    song.changed = true;
    return Msg::none;
}

} // namespace

Msg insert_event(Song& song, int track, const Event& event, uint32_t duration) {
    if (!valid_track(track) || event.status == DATA_END || (event.status & 0x80) == 0)
        return Msg::invalid_entry;
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    const bool note = is_note_on(event);
    if (ev.size() + (note ? 2 : 1) > kMaxEvents) return Msg::too_many_events;
    // Summed in 64 bits, so a long duration cannot wrap round and slip under the limit.
    if (uint64_t(event.time) + (note ? duration : 0) > detail::kLatestTime)
        return Msg::out_of_range;
    // The note-off is the same event with velocity 0, moved by the duration: a note at 100 lasting
    // 50 ends at 150.
    Event add[2] = {event, event};
    if (note) {
        add[1].data2 = 0;
        add[1].time = event.time + duration;
    }
    try {
        ev = merged_before(ev, std::span<const Event>(add, note ? 2 : 1));
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    // The second-to-last entry is the latest real event; the end marker must not lie before it.
    const uint32_t last = ev[ev.size() - 2].time;
    if (ev.back().time < last) ev.back().time = last;
    normalise_track_end(song, track);
    song.changed = true;
    return Msg::none;
}

void delete_event(Song& song, int track, size_t index) {
    if (!valid_track(track)) return;
    Track& tr = song.patinfo[size_t(track)];
    std::vector<Event>& ev = tr.events;
    // The last entry is the end marker and cannot be deleted.
    if (index + 1 >= ev.size() || ev[index].status == DATA_END) return;
    const size_t off = editing::matching_note_off(ev, index);
    release_if_sysex(song, ev[index]);
    // The note-off lies behind its note-on, so erasing it first keeps `index` valid.
    if (off != npos) ev.erase(ev.begin() + std::ptrdiff_t(off));
    ev.erase(ev.begin() + std::ptrdiff_t(index));
    tr.current = std::min(tr.current, tr.num_events() - 1);
    song.changed = true;
}

// The kind is the status's high nibble, given as 0x80..0xF0 (or 0x8..0xF).
Msg delete_kind_in_range(Song& song, int track, uint8_t kind, uint8_t channel, uint32_t from,
                         uint32_t to) {
    if (channel > 15) return Msg::out_of_range;
    // Both forms give the same nibble: 0x9 and 0x93 each become 0x90.
    const uint8_t high = kind < 0x10 ? uint8_t(kind << 4) : uint8_t(kind & 0xF0);
    const uint8_t status = uint8_t(high | channel);
    return remove_where(song, track, [=](const Event& e) {
        // Both ends of the range are included. Should kind and channel combine to the end marker's
        // status, nothing matches.
        return e.status == status && e.status != DATA_END && from <= e.time && e.time <= to;
    });
}

Msg delete_controller_in_range(Song& song, int track, uint8_t controller, uint8_t channel,
                               uint32_t from, uint32_t to) {
    if (channel > 15 || controller > 127) return Msg::out_of_range;
    const uint8_t status = uint8_t(0xB0 | channel);
    return remove_where(song, track, [=](const Event& e) {
        return e.status == status && e.data1 == controller && from <= e.time && e.time <= to;
    });
}

} // namespace virella::editing
