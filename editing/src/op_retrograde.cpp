#include "op_walk.h"

#include <algorithm>

namespace virella::editing {

namespace {

// The greatest end-marker time of the tracks: the end of the song for a mirror that has no
// region end of its own.
uint32_t song_end(const Song& song, const std::vector<int>& tracks) {
    uint32_t end = 0;
    for (int t : tracks) end = std::max(end, song.patinfo[size_t(t)].end_time());
    return end;
}

} // namespace

// Each note is mirrored within the region that holds it, keeping its duration. Without a
// region the mirror spans the whole song from 0; a region open to the end of the song ends at
// the song's end.
Msg retrograde(Song& song, const EditScope& scope) {
    const std::vector<int> tracks = selected_tracks(song);
    const RegionList& regions = scope.regions;
    const uint32_t end = song_end(song, tracks);
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (!is_note_on(ev[i])) return;
            const int r = regions.count ? regions.region_of(ev[i].time) : -1;
            const int64_t from = r < 0 ? 0 : regions.start[size_t(r)];
            const uint32_t to = r < 0 ? end : regions.end[size_t(r)];
            const int64_t upto = to == kSongEnd ? std::max(end, uint32_t(from)) : to;
            const int64_t time = ev[i].time;
            const int64_t moved = std::max<int64_t>(0, from + upto - time);
            const size_t off = editing::matching_note_off(ev, i);
            ev[i].time = uint32_t(moved);
            if (off == npos) return;
            const int64_t off_time = int64_t(ev[off].time) + moved - time;
            ev[off].time = uint32_t(std::clamp<int64_t>(off_time, 0, detail::kLatestTime));
            mark(ev[off]);
        });
    detail::finish_tracks(song, tracks, true);
    return Msg::none;
}

} // namespace virella::editing
