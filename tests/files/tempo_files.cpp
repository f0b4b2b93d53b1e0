/*
 * Writes small MIDI files from lists of tempos and meters, and measures how far an imported
 * conductor drifts from them. FileTime keeps the file's side in whole numbers, nanoseconds times
 * 480, so nothing is rounded there. distance walks the conductor's entries and compares both times
 * wherever either one changes rate.
 */
#include "tempo_files.h"

#include "testing/smf_bytes.h"

#include <algorithm>
#include <cmath>

namespace virella::test {

std::vector<uint8_t> tempo_file(const std::vector<TempoAt>& tempos, uint32_t end) {
    std::vector<SmfEvent> conductor;
    // A tempo is stored as three bytes, highest first, so it must be below 2^24: 631000 becomes 09
    // A0 D8.
    for (const TempoAt& t : tempos)
        conductor.push_back(
            {t.tick, {0xFF, 0x51, uint8_t(t.us >> 16), uint8_t(t.us >> 8), uint8_t(t.us)}});
    std::vector<SmfEvent> music;
    // Only whole eighths are written: an end of 500 gives notes at 0 and 240. Neighbouring notes
    // differ in key, so a release never meets a new note of its own key on the same tick.
    for (uint32_t t = 0; t + 240 <= end; t += 240) {
        const uint8_t key = uint8_t(50 + (t / 240 * 7) % 30);
        music.push_back({t, {0x90, key, 80}});
        music.push_back({t + 240, {0x80, key, 0}});
    }
    return smf_bytes(480, {conductor, music});
}

std::vector<uint8_t> meter_file(const std::vector<TempoAt>& tempos,
                                const std::vector<MeterAt>& meters, uint32_t end, int meter_track,
                                int tempo_track) {
    // Slot 0 is the conductor, 1 the music, 2 separate meters and 3 separate tempos.
    std::vector<std::vector<SmfEvent>> tracks(4);
    for (const MeterAt& m : meters)
        tracks[size_t(meter_track)].push_back({m.tick, {0xFF, 0x58, m.numerator, m.power, 24, 8}});
    for (const TempoAt& t : tempos)
        tracks[size_t(tempo_track == 0 ? 0 : 3)].push_back(
            {t.tick, {0xFF, 0x51, uint8_t(t.us >> 16), uint8_t(t.us >> 8), uint8_t(t.us)}});
    // Events of one tick in the order they were given; the tracks in tick order.
    for (auto& t : tracks)
        std::stable_sort(t.begin(), t.end(),
                         [](const SmfEvent& a, const SmfEvent& b) { return a.tick < b.tick; });
    for (uint32_t t = 0; t + 240 <= end; t += 240) {
        const uint8_t key = uint8_t(50 + (t / 240 * 7) % 30);
        tracks[1].push_back({t, {0x90, key, 80}});
        tracks[1].push_back({t + 240, {0x80, key, 0}});
    }
    // The first two tracks stay even when empty; an unused slot 2 or 3 is dropped, so separate
    // tempos move up when there are no separate meters.
    tracks.erase(std::remove_if(tracks.begin() + 2, tracks.end(),
                                [](const std::vector<SmfEvent>& t) { return t.empty(); }),
                 tracks.end());
    return smf_bytes(480, tracks);
}

// 1920 ticks are four beats at 480. An end of 7680 gives changes at 0, 1920, 3840 and 5760, none
// at end itself. The list must not be empty, as its size is the divisor.
std::vector<TempoAt> cycle(const std::vector<uint32_t>& us, uint32_t end) {
    std::vector<TempoAt> out;
    for (uint32_t t = 0, i = 0; t < end; t += 1920, ++i) out.push_back({t, us[i % us.size()]});
    return out;
}

// The tempos must be in tick order, as the differences are unsigned. With 500000 from tick 0 and
// 600000 from 960, the second start is 960 * 500000 * 1000, which is one second times 480.
FileTime::FileTime(std::vector<TempoAt> tempos) : tempos_(std::move(tempos)) {
    int64_t at = 0;
    for (size_t i = 0; i < tempos_.size(); ++i) {
        if (i > 0) at += int64_t(tempos_[i].tick - tempos_[i - 1].tick) * tempos_[i - 1].us * 1000;
        starts_.push_back(at);
    }
}

int64_t FileTime::ns480(uint32_t k) const {
    size_t i = 0;
    // The last tempo at or before k (the files here start with a tempo at tick 0).
    auto it = std::upper_bound(tempos_.begin(), tempos_.end(), k,
                               [](uint32_t t, const TempoAt& x) { return t < x.tick; });
    // Where tempos share a tick, the last of them is chosen.
    i = size_t(it - tempos_.begin()) - 1;
    return starts_[i] + int64_t(k - tempos_[i].tick) * tempos_[i].us * 1000;
}

Distance distance(const Conductor& map, const FileTime& file, const std::vector<TempoAt>& tempos,
                  uint32_t end) {
    // Both times run in straight lines between these ticks, so the largest gap must fall on one of
    // them. Including end makes the last gap measured the one at end.
    std::vector<uint32_t> ticks = {end};
    for (const TempoAt& t : tempos) ticks.push_back(t.tick);
    for (const ConductorEvent& c : map.entries()) ticks.push_back(c.time);
    std::sort(ticks.begin(), ticks.end());
    Distance d;
    long double song = 0;
    uint32_t at = 0;
    uint16_t bpm = 120, tpb = 480;
    size_t next = 0;
    const auto entries = map.entries();
    for (uint32_t k : ticks) {
        if (k > end) break;
        // The stretch up to k is timed at the old tempo before the entries at k take effect. A
        // repeated tick adds nothing.
        song += (long double)(k - at) * 60e9L / ((long double)bpm * tpb);
        at = k;
        for (; next < entries.size() && entries[next].kind != kEnd && entries[next].time <= k;
             ++next) {
            const ConductorEvent& c = entries[next];
            if (c.kind == kTempo || c.kind == kTempoStep) bpm = c.value;
            if (c.kind == kBeatTicks) tpb = c.value;
        }
        // Positive when the song runs late: one beat at 95 BPM against 631000 microseconds gives
        // about 578947 ns.
        const long double gap = song - file.ns(k);
        d.worst = std::max(d.worst, std::fabs(gap));
        d.at_end = gap;
    }
    return d;
}

} // namespace virella::test
