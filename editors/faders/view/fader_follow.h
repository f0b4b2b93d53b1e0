// What the sixteen faders show: per channel the value of one controller on one output port, taken
// from the tracks that play there, followed forward from each track's resume point as the song
// position moves, or rescanned from the start of every track.
#pragma once
#include "model/song.h"

#include <array>
#include <cstdint>

namespace virella {

inline constexpr int kFaderCount = 16;
inline constexpr int kFaderMax = 127;

class FaderFollow {
  public:
    // The value a fader shows (0..127); a fader's scroll position is 127 minus it.
    int value(int channel) const { return values_[size_t(channel)]; }
    void set_value(int channel, int value) { values_[size_t(channel)] = value; }
    uint32_t resume(int track) const { return resume_[size_t(track)]; }
    uint32_t position() const { return position_; }

    // From the start of every track: the track settings first (volume, pan), then the
    // controller's changes up to the song position, those at it included. Returns the channels
    // whose value changed as a bit mask.
    uint16_t rescan(const Song& song, int port, int controller);
    // From each track's resume point up to the song position. A backward move changes nothing.
    uint16_t follow(const Song& song, int port, int controller);

  private:
    bool plays_here(const Song& song, int track, int port) const;
    uint32_t checked_resume(const Track& track, int index) const;
    void scan_track(const Song& song, int track, int controller, bool from_start,
                    uint16_t& changed);
    void show(int channel, int value, uint16_t& changed);

    std::array<int, kFaderCount> values_{};
    std::array<uint32_t, kTracks> resume_{};
    uint32_t position_ = 0; // the song position the resume points stand for
};

} // namespace virella
