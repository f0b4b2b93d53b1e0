#include "sysex/sysex_event.h"

#include <algorithm>

namespace virella::sysex {

Msg replace_sysex_event(Song& song, int track, size_t index, const SysexData& data, uint32_t time) {
    if (track < 0 || track >= kTracks) return Msg::out_of_range;
    std::vector<Event> events = song.patinfo[size_t(track)].events;
    if (index != npos) {
        if (index + 1 >= events.size() || events[index].status != SYSEX) return Msg::out_of_range;
        events.erase(events.begin() + std::ptrdiff_t(index));
    } else if (events.size() + 1 > kMaxEvents) {
        return Msg::too_many_events;
    }
    bool ok = false;
    const uint16_t handle = data.store(song.sysex, ok);
    if (!ok) return Msg::out_of_memory;
    Event e{SYSEX, time, 0, 0, 0};
    set_sysex_handle(e, handle);
    // After the events of the same time, before the end marker.
    const auto at = std::upper_bound(events.begin(), events.end() - 1, time,
                                     [](uint32_t t, const Event& x) { return t < x.time; });
    events.insert(at, e);
    if (events.back().time < time) events.back().time = time;
    // The old chain is no longer in the array: replacing the track releases it.
    const Msg m = replace_track_events(song, track, std::move(events));
    if (m != Msg::none) song.sysex.release(handle);
    return m;
}

} // namespace virella::sysex
