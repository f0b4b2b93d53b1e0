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
    const uint64_t period_ns = uint64_t(timer_period) * ns_per_ms;
    const uint64_t now = platform::now_ns();
    const uint64_t total = now > timer_base_ns ? (now - timer_base_ns) / period_ns : 0;
    const uint64_t periods = total > timer_periods ? total - timer_periods : 0;
    // A sleep the timer was told to take is time that passes; only what lies beyond it counts
    // as a stall, whose time is skipped.
    const uint64_t planned = planned_periods > timer_periods ? planned_periods - timer_periods : 0;
    const uint64_t allowed =
        planned_periods == UINT64_MAX ? periods : planned + max_elapsed_ns / period_ns;
    const uint64_t taken = std::min(periods, allowed);
    timer_periods = total - taken;
    planned_periods = 0;
    return taken;
}

void ManagerState::advance_clock(uint64_t periods) {
    if (timer_installed) timer_periods += periods;
    clock_ns += periods * uint64_t(timer_period) * ns_per_ms * multiplier;
    clock = uint32_t(clock_ns / ns_per_ms);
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
        if (running && timer_installed) moment.emplace(period_moment(timer_periods));
        serve_period(true);
    } else {
        uint64_t due = next_due_ns();
        for (uint64_t left = periods; left > 0; --left) {
            advance_clock(1);
            const uint64_t at = period_moment(timer_periods);
            if (at < due && left > 1) {
                serve_period(false);
                continue;
            }
            platform::MomentScope moment(at);
            serve_period(true);
            due = next_due_ns();
        }
    }
    in_tick = false;
    defer_timer();
}

// A call or an input between wake-ups first brings the clocks (and what fell due meanwhile) up
// to now, so that it sees the song time an interrupt every period would have given it.
void ManagerState::catch_up() {
    if (!timer_installed || !initialised_ || in_tick) return;
    const uint64_t period_ns = uint64_t(timer_period) * ns_per_ms;
    const uint64_t now = platform::now_ns();
    if (now > timer_base_ns && (now - timer_base_ns) / period_ns > timer_periods) tick();
}

// One period after the clocks have advanced. Without work (nothing is due in it) only the song
// time follows the clock.
void ManagerState::serve_period(bool work) {
    if (running && sync_mode != 2) {
        song_ns = clock_ns;
        song_ms = clock;
        if (sync_mode != 1) {
            if (counting_in) {
                song_ticks = TempoSegment{0, 0, bpm, ticks_per_beat}.ticks_at(song_ns);
                if (song_ticks >= count_in_beat) count_in_beat += ticks_per_beat;
            } else {
                song_ticks = segment.ticks_at(song_ns);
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
            } else if (!c.window || host.try_post_message(c.window, PXM_TIME, uint16_t(c.handle),
                                                          ms ? song_ms : song_ticks)) {
                // A notice that could not be queued leaves the bit clear: the next one is due
                // at the next status time instead of never.
                c.status |= 1;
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
    if (from_zero) {
        song_ms = song_ticks = 0;
        song_ns = 0;
    }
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
    if (timer_installed && !running) advance_clock(elapsed_periods()); // it may have slept
    uint32_t begin = clock;
    start_waiting = true; // the timer counts every period while a start waits
    defer_timer();
    while (timer_installed && initialised_ && uint32_t(clock - begin) < start_delay)
        unlocked([&] { host.yield(); });
    start_waiting = false;
    if (!initialised_ || sync_mode != 0) return 0; // shut down or changed while waiting
    if (!prepare(from_zero != 0)) return 0;
    clock = song_ms;
    clock_ns = song_ns;
    running = true;
    return 1;
}

bool ManagerState::prepare(bool from_zero) {
    counting_in = false;
    if (from_zero) {
        song_ticks = song_ms = clock = 0;
        song_ns = clock_ns = 0;
        segment = TempoSegment{0, 0, bpm, ticks_per_beat};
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
    start_ns = song_ns;
    if (sync_mode == 0 && count_in) {
        counting_in = true;
        song_ms = clock = song_ticks = 0;
        song_ns = clock_ns = 0;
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
    clear_time_code();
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
        set_rate(uint16_t(value), ticks_per_beat);
        broadcast(mask_timed, PXM_SETTING, MS_BPM, bpm);
    }
    return int16_t(bpm);
}

// The segment continues from the current song time (during a count-in, from where the song will
// start), carrying the part of a tick already reached.
void ManagerState::set_rate(uint16_t new_bpm, uint16_t new_tpb) {
    const uint64_t at = counting_in ? start_ns : song_ns;
    segment = segment.from_time(at, new_bpm, new_tpb);
    bpm = new_bpm;
    ticks_per_beat = new_tpb;
    if (running && !counting_in && sync_mode == 0) song_ticks = segment.ticks_at(song_ns);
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
    song_ticks = song_ms = clock = 0;
    song_ns = clock_ns = 0;
    segment = TempoSegment{0, 0, bpm, ticks_per_beat};
    next_clock_tick = next_beat = 0;
    click_off_time = metro_length;
    beat_counter = 0;
    multiplier = 1;
    set_ms_step();
    tempo.set_read(0);
    broadcast(mask_timed, PXM_REWOUND, 0, 0);
    set_tick_position(0);
    return 0;
}

void ManagerState::clock_ack(int16_t handle) {
    if (Client* c = client(handle)) c->status &= uint8_t(~1);
}

} // namespace midiplx
