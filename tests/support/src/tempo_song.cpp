/*
 * Keeps the song's events in one table that also feeds the file, so what is expected and what is
 * played agree; the tempo changes stand apart in the conductor track and must match
 * tempo_song_due_ms.
 */
#include "testing/tempo_song.h"

#include "testing/smf_bytes.h"

namespace virella::test {

const std::vector<PlannedEvent>& tempo_song_plan() {
    static const std::vector<PlannedEvent> p = {
        {0, 0, {0x90, 0x3C, 0x64}},
        {0, 0, {0xC0, 0x05}},
        {48, 0, {0x80, 0x3C, 0x40}},
        {96, 0, {0xB0, 0x07, 0x50}},
        {100, 1, {0x91, 0x30, 0x40}},
        {144, 0, {0x90, 0x40, 0x50}},
        {192, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {240, 0, {0x80, 0x40, 0x00}},
        {384, 0, {0x99, 0x24, 0x64}},
        {432, 0, {0x89, 0x24, 0x00}},
        {480, 0, {0x90, 0x43, 0x60}},
        {500, 1, {0x81, 0x30, 0x00}},
        {576, 0, {0x80, 0x43, 0x00}},
    };
    return p;
}

std::vector<uint8_t> tempo_song_file() {
    std::vector<std::vector<SmfEvent>> tracks(3);
    // 500000 and 750000 microseconds per quarter note.
    tracks[0] = {{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}, {384, {0xFF, 0x51, 0x0B, 0x71, 0xB0}}};
    // Shifted by one because tracks[0] is the conductor: planned track 0 goes to tracks[1].
    for (const PlannedEvent& e : tempo_song_plan())
        tracks[size_t(e.track + 1)].push_back({e.tick, e.bytes});
    return smf_bytes(96, tracks);
}

double tempo_song_due_ms(uint32_t tick96) {
    const double beats = tick96 / 96.0;
    // Tick 480 is beat 5: 2000 + 1 x 750 = 2750 ms. At beat 4 both branches give 2000.
    return beats <= 4 ? beats * 500.0 : 2000.0 + (beats - 4) * 750.0;
}

} // namespace virella::test
