// The run state of the scheduler: where each track is in its events and how far it is shifted.
#pragma once
#include "model/tables.h"

#include <array>
#include <cstdint>

namespace virella {

// A play pointer: the track whose events are walked (a Link track walks other tracks) and the
// index of the next event; source -1 is the empty placeholder track.
struct PlayPointer {
    int16_t source = -1;
    uint32_t index = 0;
};

// A system-exclusive message started in the output ring whose bytes have not all fitted.
struct PendingSysex {
    uint16_t block = 0;  // handle of the block holding the next data byte, 0 when all are written
    uint16_t offset = 0; // next data byte within the block
    uint8_t port = 0;
};

struct RunState {
    std::array<PlayPointer, kTracks> play_ptr{};
    std::array<uint32_t, kTracks> time_base{};
    std::array<bool, kTracks> loop_started{};
    std::array<bool, kTracks> track_done{};
    int last_play_track = -1;
    bool song_done = false;
    bool reposition_pending = false;
    bool sysex_pending = false;
    PendingSysex sysex;
    bool end_marker_stored = false; // the run's end-of-song marker is in the ring
};

} // namespace virella
