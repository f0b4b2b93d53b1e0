// A staff's clef, key and time, and its metric grid.
#include "key_tables.h"

#include "score/glyphs.h"
#include "score/score_model.h"

namespace virella::score {

Staff make_staff(StaffKind kind, uint8_t key, uint16_t beats, uint16_t unit) {
    Staff s;
    s.kind = kind;
    const bool treble = kind == StaffKind::treble;
    s.id = treble ? ClassId::gStaff : ClassId::fStaff;
    s.middle_pitch = treble ? 71 : 50;
    s.clef = treble ? Clef{ClassId::gClef, glyph::g_clef} : Clef{ClassId::fClef, glyph::f_clef};
    s.key = make_key_signature(key_table_of(key), kind);
    s.time = TimeSig{beats, unit};
    return s;
}

// Per slot, the longest value that may start there: value k (resolution * 2^k) on every slot
// at a multiple of 2^k from which it fits before the measure's end, up to the value of a
// whole measure.
static void build_grid(Staff& s, uint16_t ppq) {
    const uint32_t measure = uint32_t(s.slots_per_measure) * s.resolution;
    const uint8_t measure_type = duration_value(measure, ppq).type;
    s.grid.assign(s.slots, 0);
    for (uint32_t k = 0; (1u << k) <= s.slots_per_measure; ++k) {
        const uint32_t span = 1u << k;
        const uint8_t type = duration_value(s.resolution * span, ppq).type;
        for (uint32_t i = 0; i < s.slots; ++i) {
            const uint32_t offset = i % s.slots_per_measure;
            if (offset % span == 0 && offset + span <= s.slots_per_measure) s.grid[i] = type;
        }
        if (type >= measure_type) break;
    }
}

LineError set_measures(Staff& s, uint16_t slots, uint32_t start_tick, uint32_t resolution,
                       uint16_t slots_per_measure, uint32_t first_measure, uint16_t ppq) {
    if (!s.enabled) return LineError::none;
    if (resolution == 0) {
        s.enabled = false;
        return LineError::zero_resolution;
    }
    if (slots > kMaxSlots || slots_per_measure == 0) {
        s.enabled = false;
        return LineError::too_many_slots;
    }
    s.slots = slots;
    s.start_tick = start_tick;
    s.resolution = resolution;
    s.slots_per_measure = slots_per_measure;
    s.first_measure = first_measure;
    build_grid(s, ppq);
    return LineError::none;
}

} // namespace virella::score
