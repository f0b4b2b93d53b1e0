#include "tempo_walk.h"

namespace midiplx {

namespace {

// Entries that would divide by zero (tempo 0, no ticks per beat, no beats per bar) are skipped.
bool usable(const TempoEntry& e) {
    switch (e.kind) {
    case CONDUCTOR_TEMPO:
    case CONDUCTOR_TEMPOSTEP:
    case CONDUCTOR_BEATTICKS:
        return e.value != 0;
    case CONDUCTOR_BEATS:
        return (e.value & 0xFF) != 0;
    default:
        return true;
    }
}

// Walks the map from its start while go(entry, state before it) holds. Returns the offset of
// the entry it stopped at (or of the end).
template <class Go> uint32_t walk(const TempoMap& map, WalkState& w, Go go) {
    uint32_t at = 0;
    TempoEntry e;
    while (map.entry(at, e) && go(e, w)) {
        apply_entry(w, e);
        at += CONDUCTOR_EVENT_SIZE;
    }
    return at;
}

} // namespace

uint8_t apply_entry(WalkState& w, const TempoEntry& e, uint64_t late_at) {
    if (!usable(e)) return 0;
    auto restart = [&](uint16_t bpm, uint16_t tpb) {
        w.segment = e.time < w.segment.tick && late_at != UINT64_MAX
                        ? w.segment.from_time(late_at, bpm, tpb)
                        : w.segment.from_tick(e.time, bpm, tpb);
    };
    switch (e.kind) {
    case CONDUCTOR_TEMPO:
    case CONDUCTOR_TEMPOSTEP:
        restart(e.value, w.segment.tpb);
        return e.kind;
    case CONDUCTOR_BEATTICKS:
        restart(w.segment.bpm, e.value);
        return e.kind;
    case CONDUCTOR_BEATS:
        w.beats = uint16_t(e.value & 0xFF);
        return e.kind;
    case CONDUCTOR_ACCENT:
        w.accent = int16_t(e.value & 0xFF);
        return e.kind;
    default:
        return 0;
    }
}

uint32_t walk_to_tick(const TempoMap& map, WalkState& w, uint32_t target) {
    return walk(map, w, [&](const TempoEntry& e, const WalkState&) { return e.time <= target; });
}

uint32_t walk_to_time(const TempoMap& map, WalkState& w, uint64_t target_ns,
                      uint64_t& examined_ns) {
    return walk(map, w, [&](const TempoEntry& e, const WalkState& now) {
        examined_ns = now.segment.ns_of(e.time);
        return examined_ns < target_ns;
    });
}

} // namespace midiplx
