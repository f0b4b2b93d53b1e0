// Beams per beat: stems of eighths and shorter that follow each other within a beat are joined,
// first the down stems, then the up stems, and every stem of a beamed group ends on one line.
#include "score/score_model.h"

#include <algorithm>

namespace virella::score {

namespace {

bool beamable(const Stem& st) {
    return st.type <= eighth;
}

// A stem turned to the pass's direction: both ends move 7 steps that way, and it moves across
// its heads unless the slot holds heads moved right for a second.
void turn(Stem& st, bool down) {
    const int16_t by = down ? -7 : 7;
    st.top = int16_t(st.top + by);
    st.bottom = int16_t(st.bottom + by);
    st.down = down;
    if (!st.slot_has_seconds) st.heads = int8_t(st.heads + (down ? -1 : 1));
}

struct Pass {
    Staff& s;
    uint16_t ppq;
    uint32_t first, end; // the beat's slots
    bool down;

    bool further_out(int16_t a, int16_t b) const { return down ? a < b : a > b; }

    // Index of the partner stem in slot, or -1.
    int partner_in(uint32_t slot) const {
        std::vector<size_t> found;
        for (size_t i = 0; i < s.stems.size(); ++i)
            if (s.stems[i].slot == slot && !s.stems[i].beamed && beamable(s.stems[i]))
                found.push_back(i);
        if (found.size() == 1) return int(found[0]);
        for (size_t i : found)
            if (s.stems[i].down == down) return int(i);
        return -1;
    }

    void run() {
        const size_t beams_before = s.beams.size();
        int16_t line = 0;
        bool made = false;
        uint32_t slot = first;
        while (slot < end) {
            uint32_t step = 1;
            for (size_t i = 0; i < s.stems.size(); ++i) {
                Stem& st = s.stems[i];
                if (st.slot != slot || st.down != down || !beamable(st)) continue;
                if (!made) line = st.free_end();
                const uint32_t n = value_ticks(NoteValue{st.type, st.dotted}, ppq) / s.resolution;
                step = std::max(n, 1u);
                if (n == 0 || slot + n >= end) continue;
                const int p = partner_in(slot + n);
                if (p < 0) continue;
                Stem& partner = s.stems[size_t(p)];
                if (partner.down != down) turn(partner, down);
                Beam b;
                b.slot = uint16_t(slot);
                b.from = uint32_t(i);
                b.to = uint32_t(p);
                b.line = st.free_end();
                b.down = down;
                b.start_type = st.type;
                b.end_type = partner.type;
                s.beams.push_back(b);
                s.stems[i].beamed = true;
                partner.beamed = true;
                if (further_out(partner.free_end(), line)) line = partner.free_end();
                made = true;
            }
            slot += step;
        }
        if (!made) return;
        for (Stem& st : s.stems) {
            if (st.slot < first || st.slot >= end || !st.beamed || st.down != down) continue;
            (down ? st.bottom : st.top) = line;
        }
        for (size_t b = beams_before; b < s.beams.size(); ++b) {
            s.beams[b].line = line;
            s.beams[b].partial_start = b == beams_before;
            s.beams[b].partial_end = b + 1 == s.beams.size();
        }
    }
};

} // namespace

void add_beams(Staff& s, uint16_t beat_slots, uint16_t ppq) {
    if (!s.enabled || s.slots == 0) return;
    const uint32_t beat = std::max<uint32_t>(beat_slots, 1);
    for (uint32_t first = 0; first < s.slots; first += beat) {
        const uint32_t end = std::min<uint32_t>(first + beat, s.slots);
        Pass{s, ppq, first, end, true}.run();
        Pass{s, ppq, first, end, false}.run();
    }
}

} // namespace virella::score
