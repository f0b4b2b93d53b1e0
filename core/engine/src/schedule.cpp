// Prepare and Locate: every play pointer back to its track's start, then forward to the song
// position.
#include "walk.h"

namespace virella {

// Puts the whole run state back to the start of the song: position 0, time bases 0, one play
// pointer per track at index 0. A caller that wants another position must save it first, as
// locate() does.
void Engine::prepare(bool for_recording) {
    run_.song_done = false;
    run_.sysex_pending = false;
    run_.sysex = {};
    run_.end_marker_stored = false;
    song_.song_position = 0;
    run_.last_play_track = -1;
    // True only when recording with neither overdub nor punch; just then does the record track get
    // a default pointer in place of one to its own events.
    const bool replace_record =
        for_recording && !song_.songinfo.overdub && !song_.songinfo.punch_enable;
    for (int t = 0; t < kTracks; ++t) {
        TrkInfo& info = song_.trkinfo[size_t(t)];
        info.link_index = 0;
        run_.time_base[size_t(t)] = 0;
        run_.loop_started[size_t(t)] = false;
        PlayPointer& p = run_.play_ptr[size_t(t)];
        if (replace_record && t == record_track_)
            p = PlayPointer{};
        else if (info.mode == mode_link)
            p = PlayPointer{int16_t(walk::link_source(info, 0)), 0};
        else
            p = PlayPointer{int16_t(t), 0};
        // A Setup track never reaches the scheduler.
        const bool done = info.play_status != play_status_play || info.mode == mode_setup ||
                          walk::event_at(song_, p).status == DATA_END;
        run_.track_done[size_t(t)] = done;
        // Tracks are visited in rising order, so the highest one still playing wins; -1 stays when
        // none is.
        if (!done) run_.last_play_track = t;
    }
}

void Engine::locate() {
    const uint32_t position = song_.song_position;
    // prepare() zeroes song_position, hence the copy taken before it and put back after.
    prepare(song_.recording);
    song_.song_position = position;
    for (int t = 0; t < kTracks; ++t) {
        TrkInfo& info = song_.trkinfo[size_t(t)];
        if (info.mode == mode_loop) continue;
        bool& done = run_.track_done[size_t(t)];
        if (info.mode == mode_setup) {
            done = true;
            continue;
        }
        PlayPointer& p = run_.play_ptr[size_t(t)];
        uint32_t& base = run_.time_base[size_t(t)];
        // The strict comparison leaves an event exactly at the position still to be played: with
        // base 0, events at 480 and 960 and position 960, the pointer stops on the second. At a
        // Link pattern's end next_link() raises base, so after a pattern ending at 1920 an event
        // at 100 counts as 2020.
        while (!done && base + walk::event_at(song_, p).time < position) {
            if (info.play_status == play_status_mute)
                done = true;
            else if (walk::event_at(song_, p).status != DATA_END)
                ++p.index;
            else if (info.mode != mode_link)
                done = true;
            else
                done = !walk::next_link(song_, info, p, base, info.link_index);
        }
    }
    for (int t = 0; t < kTracks; ++t) {
        TrkInfo& info = song_.trkinfo[size_t(t)];
        if (info.mode != mode_loop) continue;
        bool& done = run_.track_done[size_t(t)];
        PlayPointer& p = run_.play_ptr[size_t(t)];
        uint32_t& base = run_.time_base[size_t(t)];
        // Each pass through the loop adds its end time to base. With an end at 1920 and position
        // 5000, base goes 1920, then 3840, and the pointer stops at the first event at 1160 or
        // later. next_loop() refuses a zero shift, which keeps a loop of length 0 from spinning
        // here forever.
        while (!done && base + walk::event_at(song_, p).time < position) {
            if (info.play_status == play_status_mute || walk::only_end(song_, t))
                done = true;
            else if (walk::event_at(song_, p).status != DATA_END)
                ++p.index;
            else
                done = !walk::next_loop(song_, t, p, base);
        }
    }
    // Tracks that ended while locating no longer count towards the last playing one.
    run_.last_play_track = -1;
    for (int t = 0; t < kTracks; ++t)
        if (!run_.track_done[size_t(t)]) run_.last_play_track = t;
}

} // namespace virella
