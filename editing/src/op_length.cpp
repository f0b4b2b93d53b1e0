#include "op_walk.h"

namespace virella::editing {

namespace {

// Times scale from the start of the song. Integer percent arithmetic keeps every tick exact
// (a single-precision factor would round times past 2^24 even at 100 percent).
uint64_t scaled(uint64_t ticks, uint16_t percent) {
    return ticks * percent / 100;
}

struct Scaled {
    uint64_t on;
    uint64_t off; // meaningful when the note has a note-off
    size_t off_index;
};

Scaled scale_event(const std::vector<Event>& ev, size_t i, const LengthParams& p) {
    Scaled s{scaled(ev[i].time, p.time), 0, editing::matching_note_off(ev, i)};
    if (s.off_index != npos) s.off = s.on + scaled(ev[s.off_index].time - ev[i].time, p.duration);
    return s;
}

bool moves(const Event& e) {
    return !is_note_off(e) && !is_marked(e);
}

} // namespace

Msg length(Song& song, const EditScope& scope, const LengthParams& p) {
    if (p.time > 999 || p.duration > 999) return Msg::out_of_range;
    const std::vector<int> tracks = selected_tracks(song);
    bool too_late = false;
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (!moves(ev[i])) return;
            const Scaled s = scale_event(ev, i, p);
            too_late = too_late || s.on > detail::kLatestTime || s.off > detail::kLatestTime;
        });
    if (too_late) return Msg::out_of_range;
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (!moves(ev[i])) return;
            const Scaled s = scale_event(ev, i, p);
            ev[i].time = uint32_t(s.on);
            if (s.off_index == npos) return;
            ev[s.off_index].time = uint32_t(s.off);
            mark(ev[s.off_index]);
        });
    detail::finish_tracks(song, tracks, true);
    return Msg::none;
}

} // namespace virella::editing
