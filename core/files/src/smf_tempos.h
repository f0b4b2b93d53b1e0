// A Standard MIDI File's tempos are microseconds per quarter note; the song's are beats of the
// meter's unit per minute (a beat of L ticks at `resolution` ticks per quarter note). These
// turn one into the other, and place a file's tempos in the conductor by the beat length in
// force at each tick.
#pragma once
#include "model/song.h"
#include "tempo_dither.h"

#include <cstdint>
#include <span>

namespace virella {

// The nearest whole beat tempo to a quarter note of us microseconds, at least 1, at most
// 0xFFFF.
uint16_t beat_tempo(uint32_t us, uint16_t beat_ticks, uint16_t resolution);
// Microseconds per quarter note of a beat tempo, truncated, at most 0xFFFFFF.
uint32_t quarter_us(uint16_t bpm, uint16_t beat_ticks, uint16_t resolution);

// The beat length (0xF3 value) in force at each tick of a conductor map.
class BeatLengths {
  public:
    explicit BeatLengths(const Conductor& map);
    uint16_t at(uint32_t tick) const;
    // The ticks where the beat length becomes another than the one before.
    std::span<const uint32_t> changes() const { return changes_; }

  private:
    struct Length {
        uint32_t tick;
        uint16_t ticks;
    };
    std::vector<Length> lengths_; // in time order, the last of a tick in force
    std::vector<uint32_t> changes_;
};

// Places the file's tempos (sorted by tick, one per tick) in the song's conductor, each
// converted with the beat length at its tick. Where the beat length changes after the first
// of them and the file sets no tempo there, the file's quarter tempo still holds: it is
// placed again in the new beat. A tempo at tick 0 is also the song tempo, kept to the song's
// limits. Each tempo after tick 0 steps: an entry one tick before holds the tempo before.
void place_file_tempos(Song& song, std::span<const FileTempo> tempos);

} // namespace virella
