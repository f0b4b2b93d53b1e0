#include "model/conductor_ops.h"

namespace virella {

static uint16_t beat_length(uint16_t unit) {
    return uint16_t(unit ? 1920 / unit : 480);
}

void set_song_tempo(Song& song, uint16_t tempo) {
    if (tempo < song.songinfo.tempo_min || tempo > song.songinfo.tempo_max) return;
    song.songinfo.tempo = tempo;
}

void set_song_meter(Song& song, uint16_t beats, uint16_t unit) {
    song.songinfo.meter_beats = beats;
    song.songinfo.meter_unit = unit;
}

void set_tempo_at_zero(Song& song, uint16_t tempo) {
    if (song.recording) return;
    // The tempo already at tick 0 changes no tempo point and so no ramp: the steps stand,
    // among them those an import placed to hold a file's fractional tempo.
    size_t points = 0;
    bool same = false;
    for (const ConductorEvent& c : song.conductor.entries()) {
        if (c.time != 0) break;
        if (c.kind != kTempo) continue;
        ++points;
        same = c.value == tempo;
    }
    if (points == 1 && same) return;
    place_tempo_at_zero(song, tempo);
}

void place_tempo_at_zero(Song& song, uint16_t tempo) {
    song.conductor.remove_kind_in_range(kTempo, 0, 0);
    song.conductor.insert(0, kTempo, tempo);
    regenerate_tempo_ramps(song.conductor, song.songinfo.resolution);
}

void set_meter_at_zero(Song& song, uint16_t beats, uint16_t unit) {
    song.metermap.entries[0] = MeterEntry{1, beats, unit};
    if (song.recording) return;
    Conductor& c = song.conductor;
    for (size_t i = 0; i + 1 < c.count() && c[i].time == 0; ++i) {
        if (c[i].kind == kBeats) c.set_value(i, beats);
        if (c[i].kind == kBeatTicks) c.set_value(i, beat_length(unit));
    }
}

void kill_tempo_map(Song& song) {
    uint16_t first = song.conductor.first_tempo();
    if (first == 0) first = song.songinfo.tempo;
    song.conductor.remove_kind_in_range(kTempoStep, 0, 0xFFFFFFFF);
    song.conductor.remove_kind_in_range(kTempo, 0, 0xFFFFFFFF);
    set_tempo_at_zero(song, first);
    song.changed = true;
}

// Inserts the pair of meter entries at a tick, or changes nothing when they do not both fit.
static bool insert_meter_pair(Conductor& map, uint32_t tick, uint16_t beats, uint16_t unit) {
    Conductor trial(map);
    if (!trial.insert(tick, kBeats, beats) || !trial.insert(tick, kBeatTicks, beat_length(unit)))
        return false;
    map = trial;
    return true;
}

static void remove_meter_pair(Conductor& map, uint32_t tick, const MeterEntry& m) {
    map.remove_exact(tick, kBeats, m.beats);
    map.remove_exact(tick, kBeatTicks, beat_length(m.unit));
}

// Moves the beats-per-bar and beat-length pair of every meter change after the first from its
// bar's start under `before` to its start under `after`: entries that left the map lose their
// pair, new ones gain theirs. Every old pair leaves before any new one arrives, so a pair
// moving onto another's old tick is not taken for the one already there. False (and the
// conductor as it was) when the new pairs do not fit.
static bool follow_meter_map(Conductor& conductor, const MeterMap& before, const MeterMap& after,
                             uint16_t resolution) {
    Conductor trial(conductor);
    for (size_t i = 1; i < before.count; ++i)
        remove_meter_pair(trial, bar_start(before, resolution, before.entries[i].bar),
                          before.entries[i]);
    for (size_t i = 1; i < after.count; ++i) {
        const MeterEntry& m = after.entries[i];
        if (!insert_meter_pair(trial, bar_start(after, resolution, m.bar), m.beats, m.unit))
            return false;
    }
    conductor = trial;
    return true;
}

// Puts a changed meter map in place with the conductor following it; conductor_full leaves
// both as they were.
static Msg commit_meter_map(Song& song, const MeterMap& changed) {
    if (!follow_meter_map(song.conductor, song.metermap, changed, song.songinfo.resolution))
        return Msg::conductor_full;
    song.metermap = changed;
    song.changed = true;
    return Msg::none;
}

Msg add_meter(Song& song, uint16_t bar, uint16_t beats, uint16_t unit) {
    MeterMap map = song.metermap;
    if (map.count >= kMaxMeters) return Msg::map_full;
    if (bar < 2 || !valid_meter(beats, unit)) return Msg::out_of_range;
    size_t at = 0;
    while (at < map.count && map.entries[at].bar < bar) ++at;
    if (at < map.count && map.entries[at].bar == bar) return Msg::bar_defined;
    for (size_t i = map.count; i > at; --i) map.entries[i] = map.entries[i - 1];
    map.entries[at] = MeterEntry{bar, beats, unit};
    ++map.count;
    return commit_meter_map(song, map);
}

Msg edit_meter(Song& song, int index, uint16_t beats, uint16_t unit) {
    if (index < 0 || index >= song.metermap.count || !valid_meter(beats, unit))
        return Msg::out_of_range;
    MeterMap map = song.metermap;
    map.entries[size_t(index)].beats = beats;
    map.entries[size_t(index)].unit = unit;
    if (index > 0) return commit_meter_map(song, map);
    // The first meter is also the song meter and the pair at tick 0; during a recording only
    // the map's first entry changes.
    if (song.recording) {
        set_meter_at_zero(song, beats, unit);
        set_song_meter(song, beats, unit);
        song.changed = true;
        return Msg::none;
    }
    const Msg m = commit_meter_map(song, map);
    if (m != Msg::none) return m;
    set_song_meter(song, beats, unit);
    set_meter_at_zero(song, beats, unit);
    return Msg::none;
}

Msg delete_meter(Song& song, int index) {
    if (index <= 0 || index >= song.metermap.count) return Msg::out_of_range;
    MeterMap map = song.metermap;
    for (int i = index; i + 1 < map.count; ++i) map.entries[i] = map.entries[i + 1];
    --map.count;
    return commit_meter_map(song, map);
}

void new_meter_map(Song& song) {
    const MeterEntry first = song.metermap.entries[0];
    song.conductor.remove_kind_in_range(kBeats, 0, 0xFFFFFFFF);
    song.conductor.remove_kind_in_range(kBeatTicks, 0, 0xFFFFFFFF);
    song.metermap.reset(first.beats, first.unit);
    set_song_meter(song, first.beats, first.unit);
    insert_meter_pair(song.conductor, 0, first.beats, first.unit);
    song.changed = true;
}

void hand_over_tempo_map(Song& song, TempoMapSink& sink) {
    song.tempo_map_owned = sink.set_tempo_map(song.conductor.buffer());
}

void release_tempo_map(Song& song, TempoMapSink& sink) {
    sink.release_tempo_map();
    song.tempo_map_owned = false;
}

} // namespace virella

namespace virella {
void apply_song_settings(Song& song) {
    set_tempo_at_zero(song, song.songinfo.tempo);
    set_meter_at_zero(song, song.songinfo.meter_beats, song.songinfo.meter_unit);
}
} // namespace virella
