/*
 * Converts a song time to three dialog numbers and back. The field limits come from the meter in
 * songinfo, the positions from the meter map.
 */
#include "region_dialogs/bbt_fields.h"

#include "timefmt/timefmt.h"

#include <algorithm>

namespace virella::region_dialogs {

namespace {
BbtLimits limits_of(const Song& song) {
    const SongInfo& si = song.songinfo;
    return bbt_limits(si.meter_beats, si.meter_unit, si.resolution);
}
} // namespace

void add_bbt_fields(DialogTable& table, int16_t first, BbtFields& f, const Song& song,
                    const char* caption) {
    const BbtLimits l = limits_of(song);
    // The table is given pointers into f, so f must live until the dialog has finished.
    table.integer(first, &f.bar, l.bar.minimum, l.bar.maximum, 3, caption);
    table.integer(int16_t(first + 1), &f.beat, l.beat.minimum, l.beat.maximum, 2);
    table.integer(int16_t(first + 2), &f.tick, l.tick.minimum, l.tick.maximum, 4);
    table.look().joins.push_back(int16_t(first + 1));
    table.look().joins.push_back(int16_t(first + 2));
}

BbtFields bbt_fields_of(const Song& song, uint32_t ticks) {
    const BbtLimits l = limits_of(song);
    const Bbt p = ticks_to_bbt(song.metermap, song.songinfo.resolution, ticks);
    // Past the last bar all three fields show their maximum together, not a clamped bar beside an
    // unrelated beat and tick.
    if (p.bar > uint32_t(l.bar.maximum)) return {l.bar.maximum, l.beat.maximum, l.tick.maximum};
    return {int16_t(p.bar), int16_t(std::min<uint32_t>(p.beat, 0x7FFF)),
            int16_t(std::min<uint32_t>(p.tick, 0x7FFF))};
}

uint32_t ticks_of(const Song& song, const BbtFields& f) {
    // Lifting each field to its floor before the cast keeps a negative number from becoming a huge
    // unsigned one: 0, 0, -5 becomes 1, 1, 0.
    return bbt_to_ticks(song.metermap, song.songinfo.resolution,
                        Bbt{uint32_t(std::max<int16_t>(f.bar, 1)),
                            uint32_t(std::max<int16_t>(f.beat, 1)),
                            uint32_t(std::max<int16_t>(f.tick, 0))});
}

} // namespace virella::region_dialogs
