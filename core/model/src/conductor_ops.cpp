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

Msg add_meter(Song& song, uint16_t bar, uint16_t beats, uint16_t unit) {
    MeterMap& map = song.metermap;
    if (map.count >= kMaxMeters) return Msg::map_full;
    if (bar < 2 || !valid_meter(beats, unit)) return Msg::out_of_range;
    size_t at = 0;
    while (at < map.count && map.entries[at].bar < bar) ++at;
    if (at < map.count && map.entries[at].bar == bar) return Msg::bar_defined;
    const uint32_t tick = bar_start(map, song.songinfo.resolution, bar);
    if (!insert_meter_pair(song.conductor, tick, beats, unit)) return Msg::conductor_full;
    for (size_t i = map.count; i > at; --i) map.entries[i] = map.entries[i - 1];
    map.entries[at] = MeterEntry{bar, beats, unit};
    ++map.count;
    song.changed = true;
    return Msg::none;
}

Msg edit_meter(Song& song, int index, uint16_t beats, uint16_t unit) {
    MeterMap& map = song.metermap;
    if (index < 0 || index >= map.count || !valid_meter(beats, unit)) return Msg::out_of_range;
    if (index == 0) {
        set_song_meter(song, beats, unit);
        set_meter_at_zero(song, beats, unit);
        song.changed = true;
        return Msg::none;
    }
    MeterEntry& m = map.entries[index];
    const uint32_t tick = bar_start(map, song.songinfo.resolution, m.bar);
    Conductor trial(song.conductor);
    remove_meter_pair(trial, tick, m);
    if (!insert_meter_pair(trial, tick, beats, unit)) return Msg::conductor_full;
    song.conductor = trial;
    m.beats = beats;
    m.unit = unit;
    song.changed = true;
    return Msg::none;
}

Msg delete_meter(Song& song, int index) {
    MeterMap& map = song.metermap;
    if (index <= 0 || index >= map.count) return Msg::out_of_range;
    const MeterEntry m = map.entries[index];
    remove_meter_pair(song.conductor, bar_start(map, song.songinfo.resolution, m.bar), m);
    for (int i = index; i + 1 < map.count; ++i) map.entries[i] = map.entries[i + 1];
    --map.count;
    song.changed = true;
    return Msg::none;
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
