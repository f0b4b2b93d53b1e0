#include "meter_change.h"

#include "model/conductor_ops.h"

#include <vector>

namespace virella {

namespace {

uint16_t beat_length(uint16_t unit) {
    return uint16_t(unit ? 1920 / unit : 480);
}

std::vector<uint32_t> later_bar_starts(const Song& song) {
    std::vector<uint32_t> ticks;
    for (size_t i = 1; i < song.metermap.count; ++i)
        ticks.push_back(
            bar_start(song.metermap, song.songinfo.resolution, song.metermap.entries[i].bar));
    return ticks;
}

} // namespace

void change_first_meter(Song& song, uint16_t beats, uint16_t unit) {
    const std::vector<uint32_t> before = later_bar_starts(song);
    set_song_meter(song, beats, unit);
    set_meter_at_zero(song, beats, unit);
    if (song.recording) return;
    const std::vector<uint32_t> after = later_bar_starts(song);
    // Every pair leaves its old tick before any arrives, so that a pair moving onto another's
    // old place is not taken for the one already there.
    Conductor moved(song.conductor);
    for (size_t i = 0; i < before.size(); ++i) {
        const MeterEntry& m = song.metermap.entries[i + 1];
        moved.remove_exact(before[i], kBeats, m.beats);
        moved.remove_exact(before[i], kBeatTicks, beat_length(m.unit));
    }
    for (size_t i = 0; i < after.size(); ++i) {
        const MeterEntry& m = song.metermap.entries[i + 1];
        moved.insert(after[i], kBeats, m.beats);
        moved.insert(after[i], kBeatTicks, beat_length(m.unit));
    }
    song.conductor = moved;
}

} // namespace virella
