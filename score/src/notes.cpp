// Notes on the metric grid: a note that does not fit the grid at its slot is written as tied
// pieces of the grid's values.
#include "score/score_model.h"

namespace virella::score {

namespace {

// Inserts before the first note of a later slot or of the same slot and a higher pitch, so a
// slot's notes stand in ascending pitch; ties keep pointing at the same notes.
uint32_t insert_note(Staff& s, const Note& n) {
    size_t pos = s.notes.size();
    for (size_t i = 0; i < s.notes.size(); ++i) {
        const Note& o = s.notes[i];
        if (o.slot > n.slot || (o.slot == n.slot && n.pitch < o.pitch)) {
            pos = i;
            break;
        }
    }
    s.notes.insert(s.notes.begin() + std::ptrdiff_t(pos), n);
    for (Tie& t : s.ties) {
        if (t.from != Tie::kLineEdge && t.from >= pos) ++t.from;
        if (t.to != Tie::kLineEdge && t.to >= pos) ++t.to;
    }
    return uint32_t(pos);
}

} // namespace

void add_note(Staff& s, std::span<const Event> events, uint32_t on, uint32_t off_tick,
              uint16_t ppq) {
    if (!s.enabled || s.resolution == 0 || s.slots == 0 || on >= events.size()) return;
    const Event& e = events[on];
    const uint32_t res = s.resolution;
    const uint32_t end_tick = s.start_tick + uint32_t(s.slots) * res;
    if (off_tick <= e.time || e.time >= end_tick) return;

    // A note starting less than half a slot before the line rounds onto its first slot; one
    // starting earlier continues into the line, tied from its edge.
    const bool rounds_in = e.time < s.start_tick && s.start_tick - e.time < res - res / 2;
    const bool continues = e.time < s.start_tick && !rounds_in;
    if (continues && off_tick <= s.start_tick) return;
    uint32_t slot = 0;
    uint32_t d = off_tick - e.time;
    if (continues) {
        d = off_tick - s.start_tick;
        if (s.limit_to_resolution && d < res) return; // a last piece shorter than a slot
    } else if (!rounds_in) {
        const uint32_t offset = e.time - s.start_tick;
        slot = offset / res + (offset % res > res / 2 ? 1 : 0);
    }
    if (slot >= s.slots) return;
    if (s.limit_to_resolution && d < res) d = res;

    Note n;
    n.event = on;
    n.on_tick = e.time;
    n.duration = off_tick - e.time;
    n.pitch = e.data1;
    n.channel = uint8_t(e.status & 0x0F);
    n.spelling = spell(n.pitch, s.key.key);
    n.position = staff_position(s.kind, n.spelling.diatonic);
    n.stem_down = n.pitch > s.middle_pitch;

    uint32_t previous = Tie::kLineEdge;
    bool first = true;
    auto place = [&](NoteValue v) {
        Note piece = n;
        piece.slot = uint16_t(slot);
        piece.value = v;
        piece.tie_in = !first || continues;
        const uint32_t at = insert_note(s, piece);
        if (previous != Tie::kLineEdge) {
            s.notes[previous].tie_out = true;
            s.ties.push_back(Tie{previous, at, s.notes[previous].stem_down});
        } else if (continues) {
            s.ties.push_back(Tie{Tie::kLineEdge, at, piece.stem_down});
        }
        previous = at;
        first = false;
    };

    for (;;) {
        const NoteValue v = duration_value(d, ppq);
        const uint8_t g = s.grid[slot];
        if (g > v.type || (g == v.type && !v.dotted)) {
            // The last piece; with the limit on, one shorter than a slot is left out.
            if (!first && s.limit_to_resolution && d < res) return;
            place(v);
            return;
        }
        const NoteValue piece{g, false};
        place(piece);
        const uint32_t ticks = value_ticks(piece, ppq);
        d = d > ticks ? d - ticks : 0;
        slot += ticks / res > 0 ? ticks / res : 1;
        if (d == 0) return;
        if (slot >= s.slots) {
            s.notes[previous].tie_out = true;
            s.ties.push_back(Tie{previous, Tie::kLineEdge, s.notes[previous].stem_down});
            return;
        }
    }
}

int find_note_of_event(const Staff& s, uint32_t event) {
    for (size_t i = 0; i < s.notes.size(); ++i)
        if (s.notes[i].event == event) return int(i);
    return -1;
}

} // namespace virella::score
