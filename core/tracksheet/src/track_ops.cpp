/*
 * Carries out track changes by building a complete new event list and handing it to
 * replace_track_events, so the song's list stays untouched while the result is still being worked
 * out. System-exclusive events hold a handle to data in the song's table, so events duplicated
 * from another track need copies of that data before they go in. The lists end with an end marker,
 * which merging and counting treat apart from the other events. The mute map functions touch only
 * the play statuses.
 */
#include "tracksheet/track_ops.h"

#include <algorithm>

namespace virella {

namespace {

// Copies the chain of each system-exclusive event; false (and every copy released) when the
// table ran out of handles.
bool copy_chains(Song& song, std::vector<Event>& events, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (events[i].status != SYSEX) continue;
        const uint16_t copy = song.sysex.copy(sysex_handle(events[i]));
        // A 0 for a valid handle means the copy failed. A 0 for an invalid handle is accepted and
        // stored, as there was no data to copy.
        if (copy == 0 && song.sysex.valid(sysex_handle(events[i]))) {
            // Only events before i have copies by now; event i and those after it still carry the
            // source's handles, which must not be released.
            for (size_t j = from; j < i; ++j)
                if (events[j].status == SYSEX) song.sysex.release(sysex_handle(events[j]));
            return false;
        }
        set_sysex_handle(events[i], copy);
    }
    return true;
}

} // namespace

Msg copy_track(Song& song, int source, int destination) {
    std::vector<Event> events = song.patinfo[size_t(source)].events;
    // Until this call the duplicated events share their handles with the source track.
    if (!copy_chains(song, events, 0, events.size())) return Msg::out_of_memory;
    const Msg m = replace_track_events(song, destination, std::move(events));
    if (m != Msg::none) return m;
    // The settings follow only after the events are in, so a failed replacement leaves the
    // destination's settings alone.
    song.trkinfo[size_t(destination)] = song.trkinfo[size_t(source)];
    song.trkinfo[size_t(destination)].selected = 0;
    return Msg::none;
}

Msg merge_track(Song& song, int source, int destination) {
    const std::vector<Event>& src = song.patinfo[size_t(source)].events;
    const std::vector<Event>& dst = song.patinfo[size_t(destination)].events;
    if (src.size() <= 1) return Msg::none;
    // Both sizes include an end marker and the result keeps one: 10 and 20 events make 29.
    if (src.size() + dst.size() - 1 > kMaxEvents) return Msg::too_many_events;
    std::vector<Event> added(src.begin(), src.end() - 1);
    // Only the source's events need new copies; the destination's keep their handles, as they stay
    // in the same track.
    if (!copy_chains(song, added, 0, added.size())) return Msg::out_of_memory;
    std::vector<Event> out;
    out.reserve(added.size() + dst.size());
    size_t a = 0, d = 0;
    // d + 1 keeps the destination's end marker out of the loop; it is added last.
    while (a < added.size() || d + 1 < dst.size()) {
        const bool take_source =
            d + 1 >= dst.size() || (a < added.size() && added[a].time <= dst[d].time);
        out.push_back(take_source ? added[a++] : dst[d++]);
    }
    Event end = dst.back();
    // The merged track ends at the later of the two ends, so no event comes after the end marker.
    end.time = std::max(end.time, src.back().time);
    out.push_back(end);
    return replace_track_events(song, destination, std::move(out));
}

bool strip_matches(const Event& e, StripKind kind, int channel) {
    const uint8_t s = e.status, hi = s & 0xF0;
    // This kind takes any status from 0xF0 up, except the end marker, which the track has to keep.
    if (kind == StripKind::sysex) return s >= 0xF0 && s != DATA_END;
    if (s >= 0xF0) return false;
    // The low four bits count channels from 0 and the argument from 1: status 0x92 is channel 3.
    if (channel != 0 && (s & 0x0F) + 1 != channel) return false;
    switch (kind) {
    case StripKind::note:
        // Note-offs go together with note-ons, so none is left without its partner.
        return hi == 0x90 || hi == 0x80;
    case StripKind::channel_aftertouch:
        return hi == 0xD0;
    case StripKind::key_aftertouch:
        return hi == 0xA0;
    case StripKind::pitch_bend:
        return hi == 0xE0;
    case StripKind::control:
        return hi == 0xB0;
    case StripKind::program:
        return hi == 0xC0;
    default:
        return false;
    }
}

uint32_t strip_track(Song& song, int track, StripKind kind, int channel) {
    const std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    std::vector<Event> kept;
    kept.reserve(ev.size());
    for (const Event& e : ev)
        if (!strip_matches(e, kind, channel)) kept.push_back(e);
    // Counted now, because the replacement changes the list that ev refers to.
    const uint32_t removed = uint32_t(ev.size() - kept.size());
    // A return of 0 can mean that nothing matched or that the replacement failed; neither removes
    // an event.
    if (removed == 0) return 0;
    // The chains of removed system-exclusive events are released by the replacement.
    if (replace_track_events(song, track, std::move(kept)) != Msg::none) return 0;
    return removed;
}

void erase_sheet_track(Song& song, int track) {
    erase_track(song, track);
}

void kill_sheet_track(Song& song, int track) {
    erase_track(song, track);
    reset_track(song, track);
}

std::vector<uint8_t> mute_map_bytes(const Song& song) {
    std::vector<uint8_t> out;
    for (const TrkInfo& t : song.trkinfo) {
        out.push_back(t.play_status);
        // The high byte of the little-endian entry is always 0.
        out.push_back(0);
    }
    return out;
}

int apply_mute_map(Song& song, const std::vector<uint8_t>& bytes) {
    // An odd last byte is ignored: 7 bytes set 3 tracks, and the remaining tracks keep their
    // status.
    const int n = int(std::min<size_t>(bytes.size() / 2, kTracks));
    for (int i = 0; i < n; ++i) song.trkinfo[size_t(i)].play_status = bytes[size_t(i) * 2];
    return n;
}

int separate_span(int first) {
    // With 64 tracks, first = 55 leaves 9.
    return std::min(16, kTracks - first);
}

} // namespace virella
