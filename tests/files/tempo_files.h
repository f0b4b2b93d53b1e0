// Files of fractional tempos for the import tests, and their meaning in exact arithmetic: the
// time a file gives each tick, and the time a conductor plays it at.
#pragma once
#include "model/conductor.h"

#include <cstdint>
#include <vector>

namespace virella::test {

// From tick on (division 480), a quarter note lasts us microseconds.
struct TempoAt {
    uint32_t tick;
    uint32_t us;
};

// A format-1 file at division 480: a conductor track of these tempos, and a track of an eighth
// note every 240 ticks up to end.
std::vector<uint8_t> tempo_file(const std::vector<TempoAt>& tempos, uint32_t end);

// From tick on, a time signature of numerator / 2^power.
struct MeterAt {
    uint32_t tick;
    uint8_t numerator, power;
};

// The same file with time signatures, in the conductor track or (meter_track 2) in a track of
// their own after the music, and the tempos in the conductor track or (tempo_track 2) in a
// track of their own after that: a reader meets them in any order.
std::vector<uint8_t> meter_file(const std::vector<TempoAt>& tempos,
                                const std::vector<MeterAt>& meters, uint32_t end,
                                int meter_track = 0, int tempo_track = 0);

// The tempos changing every four beats through a list, from tick 0 to end.
std::vector<TempoAt> cycle(const std::vector<uint32_t>& us, uint32_t end);

// The file's time of tick k in nanoseconds times 480 (whole: a tick at division 480 lasts
// us / 480 microseconds).
class FileTime {
  public:
    explicit FileTime(std::vector<TempoAt> tempos);
    int64_t ns480(uint32_t k) const;
    long double ns(uint32_t k) const { return (long double)ns480(k) / 480; }

  private:
    std::vector<TempoAt> tempos_;
    std::vector<int64_t> starts_; // ns480 at each tempo's tick
};

// Song time less file time at every tick where either changes rate, up to end: the largest
// distance in nanoseconds, and the distance at end. The conductor plays each entry from its
// own tick, a tick lasting 60 s / (BPM x ticks per beat).
struct Distance {
    long double worst = 0, at_end = 0;
};
Distance distance(const Conductor& map, const FileTime& file, const std::vector<TempoAt>& tempos,
                  uint32_t end);

} // namespace virella::test
