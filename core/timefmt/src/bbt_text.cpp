/*
 * Converts between tick counts and bar:beat:tick fields. Positions are resolved through the meter
 * map, while a length is divided by the single meter of its start bar, even if it runs past a
 * meter change. Both directions of the length conversion derive beat and bar sizes alike, so they
 * agree up to the bar cap.
 */
#include "timefmt/timefmt.h"

#include <algorithm>
#include <cstdio>

namespace virella {

uint32_t ticks_per_beat(uint16_t resolution, uint16_t unit) {
    // Unit 0 counts as 1, and the floor of 1 lets callers divide by the result; resolution 480
    // with unit 8 gives 1920 / 8 = 240.
    return std::max<uint32_t>(1, 4u * resolution / std::max<uint16_t>(1, unit));
}

static std::string three_fields(uint32_t a, uint32_t b, uint32_t c) {
    char text[40];
    std::snprintf(text, sizeof text, "%3u:%02u:%03u", a, b, c);
    return text;
}

std::string bbt_text(const Bbt& p) {
    if (p.bar > kMaxShownBar) return "888:88:888";
    return three_fields(p.bar, p.beat, p.tick);
}

std::string position_text(const MeterMap& map, uint16_t resolution, uint32_t ticks) {
    return bbt_text(ticks_to_bbt(map, resolution, ticks));
}

BbtLength length_parts(const MeterMap& map, uint16_t resolution, uint32_t start, uint32_t d) {
    const uint32_t bar = ticks_to_bbt(map, resolution, start).bar;
    const MeterEntry& m = meter_at_bar(map, bar);
    const uint32_t beat = ticks_per_beat(resolution, m.unit);
    const uint32_t whole_bar = beat * std::max<uint16_t>(1, m.beats);
    // A bar is a whole number of beats, so d % beat is already the tick remainder: in 4/4 at 480,
    // 2500 gives 1, 1 and 100. Capping bars leaves beats and ticks unchanged.
    return BbtLength{std::min(d / whole_bar, kMaxShownBar), d % whole_bar / beat, d % beat};
}

std::string length_text(const MeterMap& map, uint16_t resolution, uint32_t start, uint32_t d) {
    if (start == kNoStart) return "*****:**:***";
    const BbtLength l = length_parts(map, resolution, start, d);
    return three_fields(l.bars, l.beats, l.ticks);
}

uint32_t length_ticks(const MeterMap& map, uint16_t resolution, uint32_t bar, const BbtLength& l) {
    const MeterEntry& m = meter_at_bar(map, bar);
    const uint32_t beat = ticks_per_beat(resolution, m.unit);
    const uint32_t whole_bar = beat * std::max<uint16_t>(1, m.beats);
    return l.bars * whole_bar + l.beats * beat + l.ticks;
}

BbtLimits bbt_limits(uint16_t beats, uint16_t unit, uint16_t resolution) {
    BbtLimits limits;
    limits.beat.maximum = int16_t(std::clamp<int>(beats, 1, 0x7FFF));
    // A beat has at least 1 tick, so the subtraction cannot wrap.
    limits.tick.maximum = int16_t(std::min<uint32_t>(ticks_per_beat(resolution, unit) - 1, 0x7FFF));
    return limits;
}

std::string count_in_text(uint32_t ticks, uint32_t beat_ticks) {
    char text[24];
    std::snprintf(text, sizeof text, "%-10u", ticks / std::max<uint32_t>(1, beat_ticks) + 1);
    return text;
}

} // namespace virella
