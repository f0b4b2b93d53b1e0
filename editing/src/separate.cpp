#include "editing/track_ops.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace virella::editing {

std::vector<int> separate_channels(Song& song, std::span<const Event> source, int first_track) {
    // A copy first: the destination range may hold the source itself.
    std::vector<Event> events;
    events.reserve(source.size());
    for (const Event& e : source)
        if (e.status != DATA_END) events.push_back(e);
    std::array<bool, 16> used{};
    for (const Event& e : events) used[e.status & 0x0F] = true;
    // Chains that the source's events own move with them; only chains of the destinations'
    // old events that the source does not hold are released.
    std::vector<bool> moving(0x10000, false);
    for (const Event& e : events)
        if (e.status == SYSEX) moving[sysex_handle(e)] = true;
    std::vector<int> filled;
    int track = first_track;
    for (uint8_t ch = 0; ch < 16 && track < kTracks; ++ch) {
        if (!used[ch]) continue;
        std::vector<Event> part;
        for (const Event& e : events)
            if ((e.status & 0x0F) == ch) part.push_back(e);
        const uint32_t end = part.back().time;
        part.push_back(Event{DATA_END, end, 0, 0, 0});
        std::vector<Event>& old = song.patinfo[size_t(track)].events;
        for (const Event& e : old)
            if (e.status == SYSEX && !moving[sysex_handle(e)]) song.sysex.release(sysex_handle(e));
        old = std::move(part);
        song.patinfo[size_t(track)].current = 0;
        song.changed = true;
        TrkInfo& info = song.trkinfo[size_t(track)];
        std::memset(info.name, 0, sizeof info.name);
        std::snprintf(info.name, sizeof info.name, "Channel %d", ch + 1);
        editing::tidy_track(song, track);
        filled.push_back(track);
        ++track;
    }
    return filled;
}

} // namespace virella::editing
