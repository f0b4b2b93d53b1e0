#include "op_walk.h"

#include <utility>

namespace virella::editing {

namespace {

bool is_key_after_touch(const Event& e) {
    return (e.status & 0xF0) == 0xA0;
}

// Gives the note-on at i the key, and its note-off the same key (marked as handled).
void set_note_key(std::vector<Event>& ev, size_t i, uint8_t key) {
    const size_t off = editing::matching_note_off(ev, i);
    ev[i].data1 = key;
    if (off == npos) return;
    ev[off].data1 = key;
    mark(ev[off]);
}

// Whether any key in scope would leave 0..127; none changes when one would.
Msg amount_refusal(Song& song, const EditScope& scope, const std::vector<int>& tracks, int amount) {
    Msg found = Msg::none;
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (!is_note_on(ev[i]) && !is_key_after_touch(ev[i])) return;
            const int key = ev[i].data1 + amount;
            if (key > 127)
                found = Msg::note_too_high;
            else if (key < 0 && found == Msg::none)
                found = Msg::note_too_low;
        });
    return found;
}

Msg transpose_by(Song& song, const EditScope& scope, const std::vector<int>& tracks, int amount) {
    if (amount < -127 || amount > 127) return Msg::out_of_range;
    if (const Msg refused = amount_refusal(song, scope, tracks, amount); refused != Msg::none)
        return refused;
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            const uint8_t key = uint8_t(ev[i].data1 + amount);
            if (is_note_on(ev[i]))
                set_note_key(ev, i, key);
            else if (is_key_after_touch(ev[i]))
                ev[i].data1 = key;
        });
    return Msg::none;
}

Msg set_pitch(Song& song, const EditScope& scope, const std::vector<int>& tracks, uint8_t key) {
    if (key > 127) return Msg::out_of_range;
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (is_note_on(ev[i]))
                set_note_key(ev, i, key);
            else if (is_key_after_touch(ev[i]))
                ev[i].data1 = key;
        });
    return Msg::none;
}

// From/To looks at the regions only, not at the event filter. A From range given high to low
// is the same range; a To range given high to low inverts the keys.
Msg map_keys(Song& song, const EditScope& scope, const std::vector<int>& tracks,
             const TransposeParams& p) {
    if (p.from_low > 127 || p.from_high > 127 || p.to_low > 127 || p.to_high > 127)
        return Msg::out_of_range;
    uint32_t low = p.from_low, high = p.from_high;
    if (low > high) std::swap(low, high);
    const EditScope regions_only{scope.regions, scope.filter, false};
    for (int t : tracks)
        detail::for_each_in_scope(song, t, regions_only, [&](std::vector<Event>& ev, size_t i) {
            const uint32_t key = ev[i].data1;
            if (!is_note_on(ev[i]) || key < low || key > high) return;
            set_note_key(ev, i, uint8_t(map_linear(key, low, high, p.to_low, p.to_high)));
        });
    return Msg::none;
}

} // namespace

Msg transpose(Song& song, const EditScope& scope, const TransposeParams& p) {
    const std::vector<int> tracks = selected_tracks(song);
    Msg result = Msg::out_of_range;
    switch (p.mode) {
    case TransposeMode::amount:
        result = transpose_by(song, scope, tracks, p.amount);
        break;
    case TransposeMode::same_pitch:
        result = set_pitch(song, scope, tracks, p.pitch);
        break;
    case TransposeMode::from_to:
        result = map_keys(song, scope, tracks, p);
        break;
    }
    if (result == Msg::none) detail::finish_tracks(song, tracks, false);
    return result;
}

} // namespace virella::editing
