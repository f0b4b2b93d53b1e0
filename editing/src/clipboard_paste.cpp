#include "editing/clipboard.h"
#include "editing/track_ops.h"

#include <algorithm>
#include <new>

namespace virella::editing {

namespace {

// The latest time a track may hold: 0xFFFFFFFF stands for the end of the song.
constexpr uint64_t kLargestTime = kSongEnd - 1;

struct Destination {
    int track;
    const ClipSlot* slot;
};

// Slot first + k goes to track t0 + k while both are within the 64: `span` of them.
struct Placement {
    size_t first = 0; // the first slot holding events
    int t0 = -1;      // the first selected track; -1 when none is
    size_t span = 0;
};

Placement placement(const Song& song, const Clipboard& clip) {
    Placement pl;
    while (pl.first < clip.slot.size() && clip.slot[pl.first].empty()) ++pl.first;
    const std::vector<int> sel = selected_tracks(song);
    if (sel.empty() || pl.first == clip.slot.size()) return pl;
    pl.t0 = sel[0];
    pl.span = std::min(clip.slot.size() - pl.first, size_t(kTracks - pl.t0));
    return pl;
}

std::vector<Destination> destinations(const Song& song, const Clipboard& clip) {
    std::vector<Destination> out;
    const Placement pl = placement(song, clip);
    for (size_t k = 0; k < pl.span; ++k)
        if (!clip.slot[pl.first + k].empty())
            out.push_back(Destination{pl.t0 + int(k), &clip.slot[pl.first + k]});
    return out;
}

bool inserting(const Song& song, int track, const PasteParams& p) {
    return !p.merge && p.at < song.patinfo[size_t(track)].end_time();
}

// The last event time the paste leaves on a track, with room for the bar line the track's end
// then moves to; false when that would pass the largest time.
bool paste_fits(const Song& song, const Destination& d, const Clipboard& clip,
                const PasteParams& p) {
    const std::vector<Event>& ev = song.patinfo[size_t(d.track)].events;
    const uint64_t reps = p.repeats;
    uint64_t last = uint64_t(p.at) + (reps - 1) * clip.length + d.slot->events.back().time;
    if (inserting(song, d.track, p)) {
        const uint64_t moved = ev.size() > 1 ? ev[ev.size() - 2].time : 0;
        last = std::max(last, moved + reps * clip.length);
    } else if (ev.size() > 1) {
        last = std::max<uint64_t>(last, ev[ev.size() - 2].time);
    }
    if (last > kLargestTime) return false;
    const uint16_t res = song.songinfo.resolution;
    const Bbt b = ticks_to_bbt(song.metermap, res, uint32_t(last));
    const MeterEntry& m = meter_at_bar(song.metermap, b.bar);
    const uint64_t bar = uint64_t(m.beats) * (4u * res / m.unit);
    return last + bar <= kLargestTime;
}

// Appends the repeats of the slot, copy k at at + k * length, each system-exclusive event with
// a chain of its own. False when the chains ran out (those made are released).
bool append_copies(Song& song, const ClipSlot& slot, const Clipboard& clip, const PasteParams& p,
                   std::vector<Event>& out) {
    const size_t first = out.size();
    for (uint32_t k = 0; k < p.repeats; ++k) {
        const uint32_t base = p.at + k * clip.length;
        for (Event e : slot.events) {
            e.time += base;
            if (e.status == SYSEX) {
                bool ok = true;
                const uint16_t h = song.sysex.create(slot.sysex[sysex_handle(e)], ok);
                if (!ok) {
                    for (size_t i = first; i < out.size(); ++i)
                        if (out[i].status == SYSEX) song.sysex.release(sysex_handle(out[i]));
                    out.resize(first);
                    return false;
                }
                set_sysex_handle(e, h);
            }
            out.push_back(e);
        }
    }
    return true;
}

// Merging: the track's events and the copies by time, the track's first at equal times.
std::vector<Event> merged(const std::vector<Event>& track, std::vector<Event> copies) {
    std::vector<Event> out;
    out.reserve(track.size() + copies.size());
    std::merge(track.begin(), track.end() - 1, copies.begin(), copies.end(),
               std::back_inserter(out),
               [](const Event& a, const Event& b) { return a.time < b.time; });
    out.push_back(track.back());
    return out;
}

// Inserting: the events before the paste time stay (with the note-offs of their notes, even
// those after it), then the copies, then the rest of the track moved back by the pasted length.
std::vector<Event> inserted(const std::vector<Event>& track, const std::vector<Event>& copies,
                            uint32_t at, uint32_t moved) {
    std::vector<bool> stays(track.size(), false);
    for (size_t i = 0; i + 1 < track.size() && track[i].time < at; ++i) {
        stays[i] = true;
        if (!is_note_on(track[i])) continue;
        const size_t off = matching_note_off(track, i);
        if (off != npos) stays[off] = true;
    }
    std::vector<Event> out;
    out.reserve(track.size() + copies.size());
    for (size_t i = 0; i < track.size(); ++i)
        if (stays[i]) out.push_back(track[i]);
    out.insert(out.end(), copies.begin(), copies.end());
    for (size_t i = 0; i < track.size(); ++i) {
        if (stays[i]) continue;
        Event e = track[i];
        e.time += moved;
        out.push_back(e);
    }
    return out;
}

Msg paste_one(Song& song, const Destination& d, const Clipboard& clip, const PasteParams& p) {
    const std::vector<Event>& ev = song.patinfo[size_t(d.track)].events;
    if (uint64_t(ev.size()) + uint64_t(p.repeats) * d.slot->events.size() > kMaxEvents)
        return Msg::too_many_events;
    std::vector<Event> copies;
    copies.reserve(d.slot->events.size() * p.repeats);
    if (!append_copies(song, *d.slot, clip, p, copies)) return Msg::out_of_memory;
    std::vector<Event> out = inserting(song, d.track, p)
                                 ? inserted(ev, copies, p.at, p.repeats * clip.length)
                                 : merged(ev, std::move(copies));
    if (const Msg m = replace_track_events(song, d.track, std::move(out)); m != Msg::none) return m;
    restore_marks(song, d.track);
    editing::tidy_track(song, d.track);
    return Msg::none;
}

} // namespace

std::vector<int> paste_destinations(const Song& song, const Clipboard& clip) {
    std::vector<int> out;
    for (const Destination& d : destinations(song, clip)) out.push_back(d.track);
    return out;
}

Msg paste_events(Song& song, const Clipboard& clip, const PasteParams& p) {
    if (clip.empty()) return Msg::nothing_to_paste;
    if (p.repeats < 1 || p.repeats > 999) return Msg::out_of_range;
    try {
        const std::vector<Destination> dest = destinations(song, clip);
        if (dest.empty()) return Msg::none; // no track selected
        for (const Destination& d : dest)
            if (!paste_fits(song, d, clip, p)) return Msg::out_of_range;
        // The selection becomes exactly the destinations over the tracks the slots reach.
        const Placement pl = placement(song, clip);
        for (size_t k = 0; k < pl.span; ++k)
            song.trkinfo[size_t(pl.t0) + k].selected = !clip.slot[pl.first + k].empty();
        for (const Destination& d : dest)
            if (const Msg m = paste_one(song, d, clip, p); m != Msg::none) return m;
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    return Msg::none;
}

} // namespace virella::editing
