// Starting a run: the pre-playback setup and chase through the immediate client, the locate
// and fill of the sequencer client's ring, and the clock's start.
#include "ring_io.h"
#include "walk.h"

namespace virella {

void Engine::locate_and_fill() {
    if (!open_ || !run_.reposition_pending) return;
    locate();
    ring_io::reset(seq_out_);
    fill();
    run_.reposition_pending = false;
    relocation_counter_ = 0;
    view_.run_relocated();
}

bool Engine::start_playback() {
    if (!open_ || start_pending_ || clock_running()) return false;
    refresh_tempo_map();
    pre_playback_setup();
    if (run_.reposition_pending) {
        suppress_position_ = true;
        link_.SETMIDITICKPOSITION(song_.song_position);
        locate_and_fill();
    }
    view_.reset_beat_display();
    if (!config_.waits) {
        // The clock starts from poll() once the setup has left the ring.
        start_pending_ = true;
        start_asked_ = link_.now_ms();
        poll();
        return true;
    }
    // The setup must have left before the song starts; a manager that stops draining must not
    // hold the program here.
    const uint32_t start = link_.now_ms();
    while (!ring_io::empty(imm_out_)) {
        if (link_.now_ms() - start >= config_.start_wait_ms) {
            view_.beep();
            return false;
        }
        link_.idle();
    }
    return start_clock();
}

bool Engine::start_clock() {
    if (song_.recording) skip_input();
    if (!link_.STARTMIDICLOCK(0)) {
        view_.beep();
        return false;
    }
    start_seen_ = true;
    return true;
}

void Engine::pre_playback_setup() {
    if (!open_) return;
    const SongInfo& si = song_.songinfo;
    if (si.zero_controllers) {
        const int ports = int(link_.INFOMIDI(MS_OUTPORTCOUNT));
        for (int port = 0; port < ports && port < MIDIPLX_MAX_PORTS; ++port)
            for (uint8_t ch = 0; ch < 16; ++ch) {
                const uint8_t cc = uint8_t(0xB0 | ch), p = uint8_t(port);
                send_channel(p, cc, 121, 0);
                send_channel(p, cc, 1, 0);
                send_channel(p, uint8_t(0xE0 | ch), 0, 64);
                send_channel(p, cc, 8, 64);
                send_channel(p, cc, 10, 64);
                send_channel(p, cc, 7, 127);
            }
    }
    auto plays = [&](const TrkInfo& t) { return t.play_status == play_status_play && t.channel; };
    if (si.send_programs)
        for (int t = 0; t < kTracks; ++t) {
            const TrkInfo& info = song_.trkinfo[size_t(t)];
            if (!plays(info)) continue;
            if (info.bank) send_bank_select(info.port, info.channel, info.bank, info.bank_method);
            send_program(t);
        }
    if (si.send_volume)
        for (int t = 0; t < kTracks; ++t)
            if (plays(song_.trkinfo[size_t(t)])) send_volume(t);
    if (si.send_pan)
        for (int t = 0; t < kTracks; ++t)
            if (plays(song_.trkinfo[size_t(t)])) send_pan(t);
    if (si.chase_controllers) chase();
}

void Engine::chase() {
    if (!open_) return;
    for (int t = 0; t < kTracks; ++t) {
        const TrkInfo& info = song_.trkinfo[size_t(t)];
        if (info.play_status == play_status_play && info.mode != mode_setup) chase_track(t);
    }
}

// Every program and control change from the track's start up to and including the song
// position, in order, as the run would have played them.
void Engine::chase_track(int track) {
    const TrkInfo& info = song_.trkinfo[size_t(track)];
    const uint32_t position = song_.song_position;
    PlayPointer p{int16_t(track), 0};
    if (info.mode == mode_link) p.source = int16_t(walk::link_source(info, 0));
    if (p.source < 0) return;
    uint32_t base = 0;
    uint8_t link_index = 0;
    for (;;) {
        const Event& e = walk::event_at(song_, p);
        if (base + e.time > position) return;
        if (e.status == DATA_END) {
            if (info.mode == mode_link) {
                if (!walk::next_link(song_, info, p, base, link_index)) return;
            } else if (info.mode == mode_loop) {
                if (walk::only_end(song_, track) || !walk::next_loop(song_, track, p, base)) return;
            } else {
                return;
            }
            continue;
        }
        const uint8_t kind = e.status & 0xF0;
        if (kind == 0xB0 || kind == 0xC0) {
            const uint8_t ch =
                info.channel ? uint8_t((info.channel - 1) & 0x0F) : (e.status & 0x0F);
            send_channel(info.port, uint8_t(kind | ch), e.data1, e.data2);
        }
        ++p.index;
    }
}

} // namespace virella
