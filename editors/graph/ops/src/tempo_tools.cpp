/*
 * Edits the tempo points of the song's conductor and measures time through them. The range tools
 * first call protect to pin the tempo at the edges of the stretch, then change or remove the
 * points inside it. Every successful edit ends with regenerate, so that the ramps follow the new
 * points. tempo_fit builds on elapsed_seconds to work out its factor.
 */
#include "graph/tempo_tools.h"

#include "graph/points.h"
#include "model/conductor.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace virella::graph {

TempoLimits tempo_limits(const Song& song) {
    // At least 1, so a song with a limit of 0 never lets a tempo of 0 through.
    return {std::max<int>(song.songinfo.tempo_min, 1), std::max<int>(song.songinfo.tempo_max, 1)};
}

namespace {

void regenerate(Song& song) {
    regenerate_tempo_ramps(song.conductor, song.songinfo.resolution);
}

// The tempo in force outside and at both ends of the stretch becomes points of its own. A
// stretch starting at 0 or ending at the last tick has no outside there.
void protect(Song& song, uint32_t from, uint32_t to) {
    struct Pin {
        uint32_t tick;
        uint16_t tempo;
    };
    // All tempos are read before the first insert, because each insert can change what tempo_at
    // returns. For 960 to 1920 the pins lie at 959, 960, 1920 and 1921: the inner two are edited
    // with the stretch, the outer two hold the surroundings.
    std::vector<Pin> pins;
    if (from > 0) pins.push_back({from - 1, tempo_at(song, from - 1)});
    pins.push_back({from, tempo_at(song, from)});
    if (to != UINT32_MAX) {
        pins.push_back({to, tempo_at(song, to)});
        pins.push_back({to + 1, tempo_at(song, to + 1)});
    }
    for (const Pin& p : pins) song.conductor.insert(p.tick, kTempo, p.tempo);
}

// Sets each tempo point of the stretch to value(old tempo); true when one changed.
bool change_points(Song& song, uint32_t from, uint32_t to, const std::function<int(int)>& value) {
    bool changed = false;
    const auto entries = song.conductor.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ConductorEvent& c = entries[i];
        if (c.kind != kTempo || c.time < from || c.time > to) continue;
        const int v = value(c.value);
        if (v == c.value) continue;
        // Only values change in this loop, not times or the number of entries, so the index i
        // stays good throughout.
        song.conductor.set_value(i, uint16_t(v));
        changed = true;
    }
    return changed;
}

} // namespace

bool insert_tempo_point(Song& song, uint32_t tick, int tempo) {
    const TempoLimits l = tempo_limits(song);
    // A tempo out of bounds is refused here, whereas move_tempo_point pulls it to the nearest
    // bound.
    if (tempo < l.low || tempo > l.high) return false;
    if (!song.conductor.insert(tick, kTempo, uint16_t(tempo))) return false;
    regenerate(song);
    return true;
}

bool remove_tempo_point(Song& song, size_t entry) {
    if (entry >= song.conductor.count() || song.conductor[entry].kind != kTempo) return false;
    if (!song.conductor.remove(entry)) return false;
    regenerate(song);
    return true;
}

bool move_tempo_point(Song& song, size_t entry, uint32_t tick, int tempo) {
    if (entry >= song.conductor.count() || song.conductor[entry].kind != kTempo) return false;
    const TempoLimits l = tempo_limits(song);
    tempo = std::clamp(tempo, l.low, l.high);
    // The moved point goes first, while its index is still valid; removing others before it could
    // shift that index.
    song.conductor.remove(entry);
    // Another point already at that tick gives way to the moved one.
    song.conductor.remove_kind_in_range(kTempo, tick, tick);
    song.conductor.insert(tick, kTempo, uint16_t(tempo));
    regenerate(song);
    return true;
}

bool tempo_shift(Song& song, uint32_t from, uint32_t to, int amount) {
    if (amount == 0) return false;
    const TempoLimits l = tempo_limits(song);
    // With 120 throughout, a shift by 10 over 960 to 1920 leaves 120 at 959 and 1921 and gives 130
    // between them. Without the pins, the tempo after the stretch would move too.
    protect(song, from, to);
    change_points(song, from, to, [&](int v) { return std::clamp(v + amount, l.low, l.high); });
    regenerate(song);
    return true;
}

bool tempo_limit(Song& song, uint32_t from, uint32_t to, int lower, int upper) {
    // std::clamp needs its bounds in order, and a downward drag delivers them reversed.
    if (lower > upper) std::swap(lower, upper);
    protect(song, from, to);
    change_points(song, from, to, [&](int v) { return std::clamp(v, lower, upper); });
    regenerate(song);
    return true;
}

bool tempo_delete(Song& song, uint32_t from, uint32_t to) {
    // The stretch keeps the tempo in force before it; a stretch from 0 keeps the first tempo.
    const uint16_t before = tempo_at(song, from > 0 ? from - 1 : 0);
    protect(song, from, to);
    song.conductor.remove_kind_in_range(kTempo, from, to);
    song.conductor.insert(from, kTempo, before);
    regenerate(song);
    return true;
}

uint32_t elapsed_seconds(const Song& song, uint32_t tick) {
    uint64_t sum = 0; // ticks x 60 / tempo
    uint32_t at = 0;
    uint16_t tempo = tempo_at(song, 0);
    for (const ConductorEvent& c : song.conductor.entries()) {
        if (c.time > tick) break;
        if (c.kind != kTempo && c.kind != kTempoStep) continue;
        // Each run of constant tempo adds ticks x 60 / tempo, and the resolution is divided out
        // once at the end. At resolution 480 and tempo 120, tick 1920 gives 960 and so 2 seconds.
        // The 64-bit product keeps large ticks from overflowing.
        sum += uint64_t(c.time - at) * 60 / std::max<uint16_t>(tempo, 1);
        at = c.time;
        tempo = c.value;
    }
    sum += uint64_t(tick - at) * 60 / std::max<uint16_t>(tempo, 1);
    return uint32_t(sum / std::max<uint16_t>(song.songinfo.resolution, 1));
}

Msg tempo_fit(Song& song, uint32_t from, uint32_t to, uint32_t seconds) {
    if (seconds == 0 || to < from) return Msg::cant_fit_tempo;
    const uint64_t current = elapsed_seconds(song, to) - elapsed_seconds(song, from);
    const TempoLimits l = tempo_limits(song);
    // The new tempo is this quotient plus 1: taking 10 seconds at tempo 120 down to 8 gives 150,
    // so 151 is written. If both ends fall in the same whole second, current is 0 and the fit is
    // refused.
    auto fitted = [&](int tempo) { return int64_t(current * uint64_t(tempo) / seconds); };
    auto possible = [&](int tempo) {
        const int64_t f = fitted(tempo);
        if (f < 7 || f > 32766) return false;
        const int64_t v = f + 1;
        if (v > l.high || v < l.low) return false;
        return !(song.songinfo.resolution == 192 && v >= 180);
    };
    // Every point of the stretch, and the tempo pinned at its start.
    if (!possible(tempo_at(song, from))) return Msg::cant_fit_tempo;
    for (const ConductorEvent& c : song.conductor.entries())
        if ((c.kind == kTempo || c.kind == kTempoStep) && c.time >= from && c.time <= to &&
            !possible(c.value))
            return Msg::cant_fit_tempo;
    protect(song, from, to);
    change_points(song, from, to, [&](int v) { return int(fitted(v) + 1); });
    regenerate(song);
    return Msg::none;
}

} // namespace virella::graph
