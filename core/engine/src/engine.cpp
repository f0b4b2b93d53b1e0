// Song settings sent to the manager, and the transport's play, stop and rewind.
#include "engine/engine.h"

namespace virella {

namespace {
// A whole note is 1920 ticks, so a unit of 8 gives 240. A unit of 0 counts as a quarter note, 480,
// which also avoids dividing by zero.
uint16_t beat_ticks(uint16_t unit) {
    return uint16_t(unit ? 1920 / unit : 480);
}
} // namespace

void Engine::send_song_settings() {
    const SongInfo& si = song_.songinfo;
    if (open_) {
        link_.SETFLAGSMIDI(MS_BPM, si.tempo);
        link_.SETFLAGSMIDI(MS_BEATSPERBAR, si.meter_beats);
        link_.SETFLAGSMIDI(MS_METRODEVICE, si.metro_sound);
        link_.SETFLAGSMIDI(MS_TICKSPERBEAT, beat_ticks(si.meter_unit));
        link_.SETFLAGSMIDI(MS_ACCENT, si.metro_accent);
        link_.SETFLAGSMIDI(MS_COUNTINBEATS, si.leadin_beats);
    }
    // Runs with the manager closed too, since it works on the song alone.
    apply_song_settings(song_);
}

// The limits themselves are accepted; a tempo outside them changes neither the song nor the
// manager.
void Engine::set_tempo(uint16_t tempo) {
    const SongInfo& si = song_.songinfo;
    if (tempo < si.tempo_min || tempo > si.tempo_max) return;
    set_song_tempo(song_, tempo);
    if (open_) link_.SETFLAGSMIDI(MS_BPM, tempo);
}

void Engine::set_meter(uint16_t beats, uint16_t unit) {
    set_song_meter(song_, beats, unit);
    if (!open_) return;
    link_.SETFLAGSMIDI(MS_BEATSPERBAR, beats);
    link_.SETFLAGSMIDI(MS_TICKSPERBEAT, beat_ticks(unit));
}

void Engine::set_metronome(uint16_t accent, uint16_t in_record, uint16_t in_play, uint16_t sound) {
    SongInfo& si = song_.songinfo;
    si.metro_accent = accent;
    si.metro_record = in_record;
    si.metro_play = in_play;
    si.metro_sound = sound;
    if (!open_) return;
    link_.SETFLAGSMIDI(MS_ACCENT, accent);
    link_.SETFLAGSMIDI(MS_METRODEVICE, sound);
    // Recording and play have separate click switches, so one is sent here only for a run in
    // progress. Otherwise arm_run() picks it when play() begins a run.
    if (clock_running()) link_.SETFLAGSMIDI(MS_METRONOME, song_.recording ? in_record : in_play);
}

void Engine::set_leadin(uint16_t beats, uint16_t in_record, uint16_t in_play) {
    SongInfo& si = song_.songinfo;
    si.leadin_beats = beats;
    si.leadin_record = in_record;
    si.leadin_play = in_play;
    if (open_) link_.SETFLAGSMIDI(MS_COUNTINBEATS, beats);
}

void Engine::arm_run(bool recording) {
    if (!open_) return;
    const SongInfo& si = song_.songinfo;
    link_.SETFLAGSMIDI(MS_METRONOME, recording ? si.metro_record : si.metro_play);
    link_.SETFLAGSMIDI(MS_COUNTIN, recording ? si.leadin_record : si.leadin_play);
    link_.SETFLAGSMIDI(MS_COUNTINBEATS, si.leadin_beats);
    // Each change comes back once for each of the two clients.
    ignore_metronome_ = 2;
    ignore_leadin_ = 2;
}

// Also serves as the stop key: with the clock running it stops the run, unless a fast-forward
// value above 1 is in force, which it only returns to normal speed.
void Engine::play() {
    if (!open_ || song_.recording || playback_disabled_) return;
    if (clock_running()) {
        if (link_.INFOMIDI(MS_FASTFORWARD) <= 1)
            stop();
        else
            link_.NORMFORWARDMIDI();
        return;
    }
    arm_run(false);
    start_playback();
}

void Engine::stop() {
    if (!open_) return;
    start_pending_ = false; // a start still waiting for its setup does not happen
    // Worked out before the flags below are cleared. A recording counts as a run even if the clock
    // is not seen running.
    const bool stopping = clock_running() || song_.recording;
    running_known_ = false;
    start_seen_ = false;
    if (stopping) link_.STOPMIDICLOCK();
}

void Engine::rewind() {
    if (!open_) return;
    if (clock_running()) stop();
    refresh_tempo_map();
    pre_playback_setup();
    // With a start point enabled the song goes there and chases to it before the manager is moved.
    // Without one the manager is rewound to the beginning, and only if the clock is at rest.
    if (song_.songinfo.start_enable) {
        song_.song_position = song_.songinfo.start_time;
        chase();
        link_.SETMIDITICKPOSITION(song_.song_position);
    } else if (!clock_running()) {
        prepare();
        link_.REWINDMIDI();
    }
    view_.update(ViewUpdate::transport);
}

// Moves the song at once but leaves the manager for frame_timer(). Each call restarts the count,
// so a quick series of moves reaches the manager as one.
void Engine::set_position(uint32_t ticks) {
    song_.song_position = ticks;
    run_.reposition_pending = true;
    relocation_counter_ = 0;
    view_.relocation_wanted();
}

// The manager is moved on the eighth call after the last set_position(): with moves at frames 0
// and 5, that is frame 13. The count then rests at 8, so nothing is sent again until a new move
// resets it.
void Engine::frame_timer() {
    if (!run_.reposition_pending || relocation_counter_ >= 8) return;
    if (++relocation_counter_ < 8) return;
    if (open_ && !playback_disabled_ && !clock_running()) {
        refresh_tempo_map();
        link_.SETMIDITICKPOSITION(song_.song_position);
    }
}

} // namespace virella
