// The tick routine and the clock: start, stop, rewind, fast forward, tempo and meter.
#include "state.h"

#include <cmath>

namespace midiplx {

namespace {
constexpr uint8_t mask_timed = CF_TICKTIME | CF_MSECTIME;
constexpr uint32_t clock_ticks = 20; // 24 MIDI clocks per 480-tick quarter note
} // namespace

void ManagerState::tick() {
    clock += ms_step;
    if (running && sync_mode != 2) {
        song_ms = clock;
        if (sync_mode != 1) {
            if (counting_in) {
                song_ticks = uint32_t(std::trunc(double(ticks_per_beat) * song_ms / ms_per_beat));
                if (song_ticks >= count_in_beat)
                    count_in_beat = uint16_t(count_in_beat + ticks_per_beat);
            } else {
                double elapsed = double(uint32_t(song_ms - ms_base));
                song_ticks =
                    tick_base + uint32_t(std::trunc(elapsed * ticks_per_beat / ms_per_beat));
            }
        }
    }
    if (running && !in_status) {
        in_status = true;
        status_section();
        in_status = false;
    }
    if (!in_output) {
        in_output = true;
        output_loop();
        in_output = false;
    }
}

void ManagerState::status_section() {
    if (send_clock && !counting_in && song_ticks >= next_clock_tick) {
        next_clock_tick += clock_ticks;
        send_to_ports_byte(0xF8);
    }
    if (song_ms > next_status_time) {
        post_setup(PXM_STATUS, PXST_SONGMS, song_ms);
        post_setup(PXM_STATUS, PXST_SONGTICKS, song_ticks);
        for (Client& c : clients) {
            if (!c.open() || !c.timed() || (c.status & 1)) continue;
            bool ms = !(c.flags & CF_TICKTIME) && (c.flags & CF_MSECTIME);
            if (counting_in) {
                if (c.window)
                    host.post_message(c.window, PXM_COUNTINTIME, uint16_t(c.handle),
                                      ms ? start_ms : start_ticks);
            } else {
                c.status |= 1;
                if (c.window)
                    host.post_message(c.window, PXM_TIME, uint16_t(c.handle),
                                      ms ? song_ms : song_ticks);
            }
        }
        next_status_time = song_ms + 200;
    }
}

// Sends to output ports 0, 1, ... up to the first whose driver is not installed.
void ManagerState::send_to_ports_byte(uint8_t byte) {
    for (int16_t port = 0; out_port_usable(port); ++port) send_byte(byte, port);
}

void ManagerState::send_to_ports_message(const uint8_t* bytes, int16_t length) {
    for (int16_t port = 0; out_port_usable(port); ++port)
        for (int i = 0; i < send_retry_limit && !send_message(length, bytes, port); ++i) {
        }
}

int16_t ManagerState::start_clock(int16_t from_zero) {
    if (sync_mode != 0) return 0;
    if (from_zero) song_ms = song_ticks = 0;
    for (int slot = 0; slot < MIDIPLX_MAX_CLIENTS; ++slot) {
        Client& c = clients[slot];
        if (!c.open() || !c.timed() || !c.window) continue;
        bool ms = !(c.flags & CF_TICKTIME) && (c.flags & CF_MSECTIME);
        uint16_t window = c.window;
        int64_t when = ms ? song_ms : song_ticks;
        unlocked([&] { host.send_message(window, PXM_CLOCKSTART, from_zero ? 1 : 0, when); });
    }
    if (setup_window) {
        uint16_t window = setup_window;
        int64_t when = song_ms;
        unlocked([&] { host.send_message(window, PXM_CLOCKSTART, from_zero ? 1 : 0, when); });
    }
    // Without a timer the clock never advances: there is nothing to wait for.
    uint32_t begin = clock;
    while (timer_installed && initialised_ && uint32_t(clock - begin) < start_delay)
        unlocked([&] { host.yield(); });
    if (!initialised_ || sync_mode != 0) return 0; // shut down or changed while waiting
    if (!prepare(from_zero != 0)) return 0;
    clock = song_ms;
    running = true;
    return 1;
}

bool ManagerState::prepare(bool from_zero) {
    counting_in = false;
    if (from_zero) {
        tick_base = ms_base = song_ticks = song_ms = clock = 0;
        next_clock_tick = next_beat = 0;
        click_off_time = metro_length;
        beat_counter = 0;
        multiplier = 1;
        ms_step = timer_period;
    }
    if (send_clock) {
        if (!from_zero && song_ms != 0) {
            uint32_t s = song_ticks / 120;
            uint8_t spp[4] = {0xF2, uint8_t(s % 128), uint8_t((s / 128) & 0xFF), 0xFB};
            send_to_ports_message(spp, 4);
        } else {
            send_to_ports_byte(0xFA);
        }
    }
    int timed = 0;
    for (Client& c : clients)
        if (c.open() && c.timed()) {
            c.status &= uint8_t(~1);
            ++timed;
        }
    if (!timed) return false;
    start_ticks = song_ticks;
    start_ms = song_ms;
    if (sync_mode == 0 && count_in) {
        counting_in = true;
        song_ms = clock = song_ticks = 0;
        next_clock_tick = next_beat = 0;
        count_in_beat = 0;
        beat_counter = 0;
        click_off_time = metro_length;
    }
    next_status_time = 0;
    return true;
}

int16_t ManagerState::stop_clock() {
    running = false;
    external_start_pending = false;
    multiplier = 1;
    set_ms_step();
    if (send_clock) send_to_ports_byte(0xFC);
    click(false, accent && beat_counter == 0);
    release_hanging_notes();
    if (reset_on_stop) reset_controllers();
    broadcast(CF_MSECTIME, PXM_CLOCKSTOP, 0, song_ms);
    broadcast(CF_TICKTIME, PXM_CLOCKSTOP, 0, song_ticks);
    return 1;
}

int16_t ManagerState::set_bpm(int16_t value) {
    if (value != 0) {
        tick_base = song_ticks;
        ms_base = song_ms;
        ms_per_beat = float(60000.0 / double(uint16_t(value)));
        bpm = uint16_t(value);
        broadcast(mask_timed, PXM_SETTING, MS_BPM, bpm);
    }
    return int16_t(bpm);
}

int16_t ManagerState::set_beats(int16_t beats) {
    if (beats != 0) {
        beats_per_bar = uint16_t(beats);
        broadcast(mask_timed, PXM_SETTING, MS_BEATSPERBAR, beats_per_bar);
    }
    return int16_t(beats_per_bar);
}

int16_t ManagerState::fast_forward() {
    if (sync_mode == 0) {
        multiplier = ff_multiplier;
        set_ms_step();
        broadcast(mask_timed, PXM_SETTING, MS_FASTFORWARD, 0);
    }
    return 1;
}

int16_t ManagerState::normal_forward() {
    multiplier = 1;
    set_ms_step();
    broadcast(mask_timed, PXM_SETTING, MS_NORMALSPEED, 0);
    return 1;
}

int16_t ManagerState::rewind() {
    if (running) return 0;
    tick_base = ms_base = song_ticks = song_ms = clock = 0;
    next_clock_tick = next_beat = 0;
    click_off_time = metro_length;
    beat_counter = 0;
    multiplier = 1;
    set_ms_step();
    if (tempo.ring) ring::store_read(tempo.ring, 0);
    broadcast(mask_timed, PXM_REWOUND, 0, 0);
    set_tick_position(0);
    return 0;
}

void ManagerState::clock_ack(int16_t handle) {
    if (Client* c = client(handle)) c->status &= uint8_t(~1);
}

} // namespace midiplx
