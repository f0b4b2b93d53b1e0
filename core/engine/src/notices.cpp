// The engine's reactions to the manager's notices.
#include "engine/engine.h"

namespace virella {

int32_t Engine::handle_notice(const ManagerNotice& n) {
    if (!open_) return 0;
    remember_state(n);
    switch (n.msg) {
    case PXM_INPUT:
        if (ready_) drain_input();
        return 0;
    case PXM_CLOCKSTART:
        if (playback_disabled_) return 0;
        if (n.wparam) {
            song_.song_position = 0;
            run_.reposition_pending = true;
            locate_and_fill();
        }
        if (!song_.recording) view_.show_button(button_play);
        return 0;
    case PXM_CLOCKSTOP:
        if (ready_ && !playback_disabled_) on_clock_stopped();
        return 0;
    case PXM_TIME:
        on_position(uint32_t(n.lparam));
        return 0;
    case PXM_COUNTINTIME:
        if (!playback_disabled_) view_.show_count_in(uint32_t(n.lparam));
        return 0;
    case PXM_REWOUND:
        // A rewind's notice read after a start was asked for (under the window the clock
        // starts later, from poll) must not put the play pointers back under a filled ring.
        if (ready_ && !clock_running() && !start_pending_) prepare();
        return 0;
    case PXM_POSITION:
        on_position_set(uint32_t(n.lparam));
        return 0;
    case PXM_RELEASETEMPOMAP:
        virella::release_tempo_map(song_, *this);
        return 1;
    case PXM_SETTING: {
        if (!ready_) return 0;
        int32_t answer = 0;
        view_.write_song([&] { answer = on_setting(n.wparam, n.lparam); });
        return answer;
    }
    default:
        return 0;
    }
}

// Keeps what the displays ask of the manager on every position notice.
void Engine::remember_state(const ManagerNotice& n) {
    if (n.msg == PXM_CLOCKSTART || n.msg == PXM_CLOCKSTOP) {
        sync_mode_ = -1;
        fast_ = -1;
        start_seen_ = n.msg == PXM_CLOCKSTART;
    } else if (n.msg == PXM_SETTING) {
        if (n.wparam == MS_SYNCMODE) sync_mode_ = int32_t(uint16_t(n.lparam));
        if (n.wparam == MS_FASTFORWARD) fast_ = 1;
        if (n.wparam == MS_NORMALSPEED) fast_ = 0;
    }
}

void Engine::on_clock_stopped() {
    if (song_.recording) view_.finish_recording();
    view_.show_button(button_stop);
    relocate(song_, song_.song_position);
    if (song_.songinfo.auto_rewind)
        rewind();
    else
        view_.refresh();
}

// The manager posts position notices only while its clock runs, and in order with its clock
// notices: once the start has been seen, a position notice is of a running clock until the
// stop is asked or its notice read, so it costs no question to the manager.
void Engine::on_position(uint32_t ticks) {
    if (!in_time_handler_ && !playback_disabled_ && (start_seen_ || clock_running())) {
        in_time_handler_ = true;
        const SongInfo& si = song_.songinfo;
        if (si.stop_enable && ticks >= si.stop_time) {
            stop();
        } else {
            // The views this notice updates ask whether the clock runs: it was just asked.
            running_known_ = true;
            song_.song_position = ticks;
            view_.update(ViewUpdate::transport);
            fill();
            for (ViewUpdate v : {ViewUpdate::now_line, ViewUpdate::tempo_window,
                                 ViewUpdate::song_editor, ViewUpdate::other_views}) {
                view_.update(v);
                fill();
            }
        }
        in_time_handler_ = false;
        running_known_ = false;
    }
    link_.CLOCKACKMIDI(seq_client_);
}

void Engine::on_position_set(uint32_t ticks) {
    // Under the window notices arrive late: an older position notice can use up the mark of
    // the start's own, and the start's own then finds the run already going from that place.
    // Filling again there would send its first events a second time.
    const bool already_there = ticks == song_.song_position && !run_.reposition_pending &&
                               (start_pending_ || clock_running());
    if (!suppress_position_ && !playback_disabled_ && !already_there) {
        song_.song_position = ticks;
        run_.reposition_pending = true;
        locate_and_fill();
        relocate(song_, ticks);
        song_.suppress_recompute = false;
        view_.refresh();
    }
    suppress_position_ = false;
}

int32_t Engine::on_setting(uint16_t selector, int64_t value) {
    SongInfo& si = song_.songinfo;
    const uint16_t v = uint16_t(value);
    const uint16_t high = uint16_t(uint64_t(value) >> 16);
    switch (selector) {
    case MS_SYNCMODE:
        view_.setting_changed(selector);
        break;
    case MS_BPM:
        si.tempo = v;
        view_.setting_changed(selector);
        break;
    case MS_BEATSPERBAR:
        si.meter_beats = v;
        view_.setting_changed(selector);
        break;
    case MS_TICKSPERBEAT:
        if (v == 0) break; // no beat unit has a length of 0 ticks
        si.meter_unit = uint16_t(1920 / v);
        view_.setting_changed(selector);
        break;
    case MS_METRONOME:
        if (ignore_metronome_ > 0)
            --ignore_metronome_;
        else
            si.metro_record = si.metro_play = v;
        break;
    case MS_COUNTIN:
        if (ignore_leadin_ > 0)
            --ignore_leadin_;
        else
            si.leadin_record = si.leadin_play = v;
        break;
    case MS_COUNTINBEATS:
        si.leadin_beats = v;
        break;
    case MS_FASTFORWARD:
        view_.show_button(button_ff);
        break;
    case MS_NORMALSPEED:
        view_.show_button(button_play);
        break;
    case PXS_INCHANNEL:
    case PXS_INTHRU: {
        const int t = song_.current_track;
        if (t < 0 || t >= kTracks) break;
        TrkInfo& info = song_.trkinfo[size_t(t)];
        if (selector == PXS_INCHANNEL)
            info.channel = high > 15 ? 0 : uint8_t(high + 1); // 255: no override
        else if (high != 0xFFFF)
            info.port = uint8_t(high);
        else
            break;
        view_.track_row_changed(t);
        break;
    }
    default:
        break;
    }
    return 0;
}

} // namespace virella
