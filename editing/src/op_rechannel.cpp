#include "op_walk.h"

namespace virella::editing {

// A note moves as a whole: the note-on takes its note-off along wherever that lies, and a
// note-off whose note-on stays behind keeps its channel, so that no note is left sounding.
Msg rechannel(Song& song, const EditScope& scope, uint8_t channel) {
    if (channel < 1 || channel > 16) return Msg::out_of_range;
    const uint8_t nibble = uint8_t(channel - 1);
    const std::vector<int> tracks = selected_tracks(song);
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            Event& e = ev[i];
            if (!is_channel_message(e.status) || is_note_off(e)) return;
            const size_t off = is_note_on(e) ? editing::matching_note_off(ev, i) : npos;
            e.status = detail::with_channel(e.status, nibble);
            if (off == npos) return;
            ev[off].status = detail::with_channel(ev[off].status, nibble);
            mark(ev[off]);
        });
    detail::finish_tracks(song, tracks, false);
    return Msg::none;
}

} // namespace virella::editing
