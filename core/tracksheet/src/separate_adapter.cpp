// A local channel separation until the sheet calls the editing folder's own.
#include "tracksheet/separate_adapter.h"

#include <cstdio>
#include <cstring>

namespace virella {

int separate_channels(Song& song, const std::vector<Event>& events, int first) {
    bool present[16] = {};
    for (const Event& e : events)
        if (e.status != DATA_END) present[e.status & 0x0F] = true;
    int track = first, filled = 0;
    for (int ch = 0; ch < 16 && track < kTracks; ++ch) {
        if (!present[ch]) continue;
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.status != DATA_END && (e.status & 0x0F) == ch) out.push_back(e);
        out.push_back(Event{DATA_END, out.back().time, 0, 0, 0});
        if (replace_track_events(song, track, std::move(out)) != Msg::none) return -1;
        TrkInfo& t = song.trkinfo[size_t(track)];
        std::memset(t.name, 0, sizeof t.name);
        std::snprintf(t.name, sizeof t.name, "Channel %d", ch + 1);
        tidy_track(song, track);
        ++track, ++filled;
    }
    return filled;
}

} // namespace virella
