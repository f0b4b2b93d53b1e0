// A small song with a tempo change, played by the end-to-end tests and the lateness benchmark:
// division 96, tempo 120 from the start and 80 from beat 4, notes, a program change, a
// controller and a system exclusive on two tracks.
#pragma once
#include <cstdint>
#include <vector>

namespace virella::test {

struct PlannedEvent {
    uint32_t tick; // at 96 per quarter note
    int track;
    std::vector<uint8_t> bytes;
};

// The song's events in the order they must leave the interface.
const std::vector<PlannedEvent>& tempo_song_plan();
// The song as a Standard MIDI File (a conductor track, then the two tracks).
std::vector<uint8_t> tempo_song_file();
// When a tick falls in the song's time, in milliseconds from its start.
double tempo_song_due_ms(uint32_t tick96);

} // namespace virella::test
