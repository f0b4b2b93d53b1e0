#include "op_walk.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace virella::editing {

namespace {

bool is_key_after_touch(const Event& e) {
    return (e.status & 0xF0) == 0xA0;
}

// Gives every note-on in scope for which new_key(key) is set the new key, and its note-off the
// same; with aftertouch, a key aftertouch in scope as well. The note-off found for a note-on is
// the one matching_note_off finds; when it lies beyond the next event it only changes once the
// walk reaches it, so that the events after the walk are as they were and a note-off already
// given a new key is never taken for another note's. Processed marks found on the way are
// cleared, as the operations leave none.
template <class NewKey>
void rekey_notes(Song& song, const EditScope& scope, const std::vector<int>& tracks,
                 bool aftertouch, NewKey new_key) {
    detail::IndexSet pending;
    for (int t : tracks) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        pending.reset(ev.size());
        detail::walk_events(song, ev, scope, [&](size_t i, bool in) {
            Event& e = ev[i];
            if (pending.take(i)) {
                e.data1 = uint8_t(new_key(e.data1).value_or(e.data1));
            } else if (in && is_note_on(e)) {
                if (const std::optional<uint8_t> key = new_key(e.data1)) {
                    const size_t off = editing::matching_note_off(ev, i);
                    e.data1 = *key;
                    if (off == i + 1)
                        ev[off].data1 = *key;
                    else if (off != npos)
                        pending.add(off);
                }
            } else if (in && aftertouch && is_key_after_touch(e)) {
                e.data1 = new_key(e.data1).value_or(e.data1);
            }
            e.status |= 0x80;
        });
        // The last event is never in scope, but may be the note-off of a note that is.
        if (ev.empty()) continue;
        if (pending.take(ev.size() - 1))
            ev.back().data1 = new_key(ev.back().data1).value_or(ev.back().data1);
        ev.back().status |= 0x80;
    }
}

// Whether any key in scope would leave 0..127; none changes when one would.
Msg amount_refusal(Song& song, const EditScope& scope, const std::vector<int>& tracks, int amount) {
    int low = 127, high = 0;
    for (int t : tracks) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        detail::walk_events(song, ev, scope, [&](size_t i, bool in) {
            const Event& e = ev[i];
            if (in && (is_note_on(e) || is_key_after_touch(e))) {
                low = std::min<int>(low, e.data1);
                high = std::max<int>(high, e.data1);
            }
        });
    }
    if (high + amount > 127) return Msg::note_too_high;
    if (low + amount < 0) return Msg::note_too_low;
    return Msg::none;
}

Msg transpose_by(Song& song, const EditScope& scope, const std::vector<int>& tracks, int amount) {
    if (amount < -127 || amount > 127) return Msg::out_of_range;
    if (const Msg refused = amount_refusal(song, scope, tracks, amount); refused != Msg::none)
        return refused;
    rekey_notes(song, scope, tracks, true,
                [amount](uint8_t key) { return std::optional<uint8_t>(uint8_t(key + amount)); });
    return Msg::none;
}

Msg set_pitch(Song& song, const EditScope& scope, const std::vector<int>& tracks, uint8_t key) {
    if (key > 127) return Msg::out_of_range;
    rekey_notes(song, scope, tracks, true, [key](uint8_t) { return std::optional<uint8_t>(key); });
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
    rekey_notes(song, regions_only, tracks, false, [&](uint8_t key) -> std::optional<uint8_t> {
        if (key < low || key > high) return std::nullopt;
        return uint8_t(map_linear(key, low, high, p.to_low, p.to_high));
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
    if (result == Msg::none && !tracks.empty()) song.changed = true;
    return result;
}

} // namespace virella::editing
