/*
 * Pairs a note-on with its note-off by scanning forward on the same key and channel, and derives
 * the note's length from that pair.
 */
#include "editing/track_ops.h"

namespace virella::editing {

size_t detail::search_note_off(std::span<const Event> ev, size_t on) {
    if (on >= ev.size() || !is_note_on(ev[on])) return npos;
    const uint8_t status = ev[on].status;
    const uint8_t key = ev[on].data1;
    const uint8_t channel = status & 0x0F;
    // Overlapping notes pair from the inside out: with ons at 0 and 10 and offs at 20 and 30, the
    // first note ends at 30.
    int nested = 0;
    for (size_t i = on + 1; i < ev.size() && ev[i].status != DATA_END; ++i) {
        const Event& e = ev[i];
        if (e.data1 != key) continue;
        if (e.status == status && e.data2 > 0) {
            ++nested;
        } else if (is_note_off(e) && (e.status & 0x0F) == channel) {
            if (nested == 0) return i;
            --nested;
        }
    }
    return npos;
}

std::optional<uint32_t> note_duration(std::span<const Event> ev, size_t on) {
    const size_t off = matching_note_off(ev, on);
    if (off == npos) return std::nullopt;
    return ev[off].time - ev[on].time;
}

} // namespace virella::editing
