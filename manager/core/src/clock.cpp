// The tick routine and the clock: start, stop, rewind, fast forward, tempo and meter.
#include "state.h"

#include "platform/clock.h"

#include <algorithm>
#include <optional>

namespace midiplx {

namespace {
constexpr uint8_t mask_timed = CF_TICKTIME | CF_MSECTIME;
constexpr uint32_t clock_ticks = 20; // 24 MIDI clocks per 480-tick quarter note
// A longer gap between interrupts (a debugger, a suspended machine) is not played through at
// once: the song pauses for the rest of it.
constexpr uint64_t max_elapsed_ns = 200 * ns_per_ms;
} // namespace

// The clocks count the timer periods that have passed on the machine's time base since the
// timer was installed, not the interrupts that arrived: a late, merged or missed interrupt costs
// no time, and each period is the true one on both timers. Without an installed timer each call
// stands for one period.
uint64_t ManagerState::elapsed_periods() {
    if (!timer_installed) return 1;
    return clock.take_elapsed(platform::now_ns(), max_elapsed_ns);
}

void ManagerState::advance_clock(uint64_t periods) {
    clock.advance(periods, timer_installed);
}

// While the clock runs, the periods the timer slept through are gone through in turn: those in
// which nothing falls due only move song time on, each other one is served with its own moment,
// so a record due in it is stamped where it was due. Stopped, the time passes at once.
void ManagerState::tick() {
    // A nested interrupt finds the outer one going through the periods: the time it would add
    // is counted by the next.
    if (in_tick) return;
    in_tick = true;
    const uint64_t periods = elapsed_periods();
    if (!running || periods <= 1 || !timer_installed) {
        advance_clock(periods);
        std::optional<platform::MomentScope> moment;
        if (running && timer_installed) moment.emplace(clock.served_moment());
        serve_period(true);
        in_tick = false;
        defer_timer();
    } else {
        // The last period is always served, and the time it leaves due is what the timer is
        // told: nothing changes between.
        uint64_t due = next_due_ns();
        for (uint64_t left = periods; left > 0; --left) {
            advance_clock(1);
            const uint64_t at = clock.served_moment();
            if (at < due && left > 1) {
                serve_period(false);
                continue;
            }
            platform::MomentScope moment(at);
            serve_period(true);
            due = next_due_ns();
        }
        in_tick = false;
        defer_timer(due);
    }
}

// A call or an input between wake-ups first brings the clocks (and what fell due meanwhile) up
// to now, so that it sees the song time an interrupt every period would have given it.
void ManagerState::catch_up() {
    if (!timer_installed || !initialised_ || in_tick) return;
    if (clock.behind(platform::now_ns())) tick();
}

// One period after the clocks have advanced. Without work (nothing is due in it) only the song
// time follows the clock.
void ManagerState::serve_period(bool work) {
    if (running && sync_mode != 2) {
        clock.follow_clock();
        if (sync_mode != 1) {
            if (cue.counting_in) {
                clock.count_in_ticks();
                if (clock.ticks() >= cue.count_in_beat)
                    cue.count_in_beat = add_clamped(cue.count_in_beat, clock.ticks_per_beat());
            } else {
                clock.count_ticks();
                // Entries due now take effect at their own tick before anything uses the ticks.
                if (work) apply_due_tempo_entries();
            }
        }
    }
    if (!work) return;
    if (running && !in_status) {
        in_status = true;
        status_section();
        in_status = false;
    }
    sync_tick();
    if (!in_output) {
        in_output = true;
        output_loop();
        in_output = false;
    }
}

void ManagerState::status_section() {
    if (send_clock && !cue.counting_in && clock.ticks() >= cue.next_clock_tick) {
        cue.next_clock_tick = add_clamped(cue.next_clock_tick, clock_ticks);
        send_to_ports_byte(0xF8);
    }
    if (clock.song_ms() > cue.next_status_time) {
        post_setup(PXM_STATUS, PXST_SONGMS, clock.song_ms());
        post_setup(PXM_STATUS, PXST_SONGTICKS, clock.ticks());
        for (Client& c : clients) {
            if (!c.open() || !c.timed() || (c.status & 1)) continue;
            bool ms = !(c.flags & CF_TICKTIME) && (c.flags & CF_MSECTIME);
            if (cue.counting_in) {
                if (c.window)
                    host.post_message(c.window, PXM_COUNTINTIME, uint16_t(c.handle),
                                      ms ? start.ms : start.ticks);
            } else if (!c.window || host.try_post_message(c.window, PXM_TIME, uint16_t(c.handle),
                                                          ms ? clock.song_ms() : clock.ticks())) {
                // A notice that could not be queued leaves the bit clear: the next one is due
                // at the next status time instead of never.
                c.status |= 1;
            }
        }
        cue.next_status_time = add_clamped(clock.song_ms(), 200);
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
    if (from_zero) clock.zero_song();
    for (int slot = 0; slot < MIDIPLX_MAX_CLIENTS; ++slot) {
        Client& c = clients[slot];
        if (!c.open() || !c.timed() || !c.window) continue;
        bool ms = !(c.flags & CF_TICKTIME) && (c.flags & CF_MSECTIME);
        uint16_t window = c.window;
        int64_t when = ms ? clock.song_ms() : clock.ticks();
        unlocked([&] { host.send_message(window, PXM_CLOCKSTART, from_zero ? 1 : 0, when); });
    }
    if (setup_window) {
        uint16_t window = setup_window;
        int64_t when = clock.song_ms();
        unlocked([&] { host.send_message(window, PXM_CLOCKSTART, from_zero ? 1 : 0, when); });
    }
    // Without a timer the clock never advances: there is nothing to wait for.
    if (timer_installed && !running) advance_clock(elapsed_periods()); // it may have slept
    const uint32_t begin = clock.free_ms();
    start_waiting = true; // the timer counts every period while a start waits
    defer_timer();
    while (timer_installed && initialised_ && uint32_t(clock.free_ms() - begin) < start_delay)
        unlocked([&] { host.yield(); });
    start_waiting = false;
    if (!initialised_ || sync_mode != 0) return 0; // shut down or changed while waiting
    if (!prepare(from_zero != 0)) return 0;
    clock.clock_from_song();
    running = true;
    return 1;
}

bool ManagerState::prepare(bool from_zero) {
    cue.counting_in = false;
    if (from_zero) {
        clock.zero_clocks();
        clock.restart_segment();
        cue.restart(metro_length);
        clock.set_multiplier(1);
    }
    if (send_clock) {
        if (!from_zero && clock.song_ms() != 0) {
            uint32_t s = clock.ticks() / 120;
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
    start = StartPoint{clock.ticks(), clock.song_ms(), clock.song_ns()};
    if (sync_mode == 0 && count_in) {
        cue.counting_in = true;
        clock.zero_clocks();
        cue.restart(metro_length);
        cue.count_in_beat = 0;
    }
    cue.next_status_time = 0;
    return true;
}

int16_t ManagerState::stop_clock() {
    running = false;
    external_start_pending = false;
    clear_time_code();
    clock.set_multiplier(1);
    if (send_clock) send_to_ports_byte(0xFC);
    click(false, accent && cue.beat_counter == 0);
    release_hanging_notes();
    if (reset_on_stop) reset_controllers();
    broadcast(CF_MSECTIME, PXM_CLOCKSTOP, 0, clock.song_ms());
    broadcast(CF_TICKTIME, PXM_CLOCKSTOP, 0, clock.ticks());
    return 1;
}

int16_t ManagerState::set_bpm(int16_t value) {
    if (value != 0) {
        set_rate(uint16_t(value), clock.ticks_per_beat());
        broadcast(mask_timed, PXM_SETTING, MS_BPM, clock.bpm());
    }
    return int16_t(clock.bpm());
}

// The segment continues from the current song time (during a count-in, from where the song will
// start), carrying the part of a tick already reached.
void ManagerState::set_rate(uint16_t new_bpm, uint16_t new_tpb) {
    const uint64_t at = cue.counting_in ? start.ns : clock.song_ns();
    clock.set_rate(new_bpm, new_tpb, at, running && !cue.counting_in && sync_mode == 0);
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
        clock.set_multiplier(ff_multiplier);
        broadcast(mask_timed, PXM_SETTING, MS_FASTFORWARD, 0);
    }
    return 1;
}

int16_t ManagerState::normal_forward() {
    clock.set_multiplier(1);
    broadcast(mask_timed, PXM_SETTING, MS_NORMALSPEED, 0);
    return 1;
}

int16_t ManagerState::rewind() {
    if (running) return 0;
    clock.zero_clocks();
    clock.restart_segment();
    cue.restart(metro_length);
    clock.set_multiplier(1);
    tempo.set_read(0);
    broadcast(mask_timed, PXM_REWOUND, 0, 0);
    set_tick_position(0);
    return 0;
}

void ManagerState::clock_ack(int16_t handle) {
    if (Client* c = client(handle)) c->status &= uint8_t(~1);
}

} // namespace midiplx
