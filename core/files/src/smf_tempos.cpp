#include "smf_tempos.h"

#include "model/conductor_ops.h"

#include <algorithm>

namespace virella {

namespace {

constexpr uint64_t kMinuteUs = 60000000;

// Sets every tempo point at the tick to tempo, or inserts one when there is none. A second
// tempo at one tick is the one in force from there on.
void set_tempo_at(Conductor& c, uint32_t t, uint16_t tempo) {
    const auto entries = c.entries().first(c.count() - 1u); // in time order, the end aside
    auto at = std::lower_bound(entries.begin(), entries.end(), t,
                               [](const ConductorEvent& e, uint32_t x) { return e.time < x; });
    bool replaced = false;
    for (; at != entries.end() && at->time == t; ++at)
        if (at->kind == kTempo) {
            c.set_value(size_t(at - entries.begin()), tempo);
            replaced = true;
        }
    if (!replaced) c.insert(t, kTempo, tempo);
}

} // namespace

uint16_t beat_tempo(uint32_t us, uint16_t beat_ticks, uint16_t resolution) {
    const uint64_t den = uint64_t(us) * beat_ticks;
    if (den == 0) return 0xFFFF;
    const uint64_t bpm = (kMinuteUs * resolution + den / 2) / den;
    return uint16_t(std::clamp<uint64_t>(bpm, 1, 0xFFFF));
}

uint32_t quarter_us(uint16_t bpm, uint16_t beat_ticks, uint16_t resolution) {
    const uint64_t den = uint64_t(bpm) * beat_ticks;
    if (den == 0) return 0xFFFFFF;
    return uint32_t(std::min<uint64_t>(kMinuteUs * resolution / den, 0xFFFFFF));
}

BeatLengths::BeatLengths(const Conductor& map) {
    for (const ConductorEvent& c : map.entries()) {
        if (c.kind == kEnd) break;
        if (c.kind != kBeatTicks || c.value == 0) continue;
        if (!lengths_.empty() && lengths_.back().tick == c.time)
            lengths_.back().ticks = c.value;
        else
            lengths_.push_back({c.time, c.value});
    }
    for (size_t i = 1; i < lengths_.size(); ++i)
        if (lengths_[i].ticks != lengths_[i - 1].ticks) changes_.push_back(lengths_[i].tick);
}

uint16_t BeatLengths::at(uint32_t tick) const {
    auto it = std::upper_bound(lengths_.begin(), lengths_.end(), tick,
                               [](uint32_t t, const Length& l) { return t < l.tick; });
    return it == lengths_.begin() ? 480 : (it - 1)->ticks;
}

void place_file_tempos(Song& song, std::span<const FileTempo> tempos) {
    if (tempos.empty()) return;
    const BeatLengths beats(song.conductor);
    const uint16_t res = song.songinfo.resolution;
    const auto changes = beats.changes();
    auto change = std::upper_bound(changes.begin(), changes.end(), tempos.front().tick);
    uint16_t before = song.songinfo.tempo; // the tempo in force until the file sets one
    uint32_t us = 0;
    size_t next = 0;
    while (next < tempos.size() || change != changes.end()) {
        uint32_t t = 0;
        if (change == changes.end() || (next < tempos.size() && tempos[next].tick <= *change)) {
            t = tempos[next].tick;
            us = tempos[next++].us;
            if (change != changes.end() && *change == t) ++change;
        } else {
            t = *change++;
        }
        uint16_t tempo = beat_tempo(us, beats.at(t), res);
        if (t == 0) {
            // The song tempo and the conductor's first tempo point are one value: the song-file
            // reader sets the point from the song tempo, which keeps to the song's limits.
            tempo = std::clamp<uint16_t>(tempo, song.songinfo.tempo_min, song.songinfo.tempo_max);
            set_tempo_at_zero(song, tempo);
            set_song_tempo(song, tempo);
        } else {
            song.conductor.insert(t - 1, kTempo, before);
            set_tempo_at(song.conductor, t, tempo);
        }
        before = tempo;
    }
}

} // namespace virella
