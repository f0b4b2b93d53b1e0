// The manager's state and its unlocked implementation. Everything here runs with the machine's
// interrupt lock held (the Manager facade and the interrupt entry points take it).
#pragma once
#include "midiplx/core.h"

#include "clients.h"
#include "clock_state.h"
#include "drivers/portdriver.h"
#include "platform/module.h"
#include "platform/portbus.h"
#include "ports.h"
#include "rings.h"
#include "sync_transport.h"
#include "tempo_map.h"
#include "tempo_segment.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace midiplx {

// One input port's message assembly.
struct InPortState {
    uint16_t state = 0; // in_drop, in_collect, in_sysex or in_sync
    uint8_t status = 0; // running status: the last status byte below 0xF8
    uint32_t tick_stamp = 0, ms_stamp = 0;
    uint16_t expected = 0;
    int16_t received = 0; // -1: a message was just completed
    bool notify = false;  // post PXM_INPUT even to a ring that was not empty
    uint8_t data[10] = {};
};
enum : uint16_t { in_drop = 0, in_collect = 1, in_sysex = 2, in_sync = 4 };

// Following MIDI time code.
struct TimeCode {
    uint8_t time[4] = {};   // hours, minutes, seconds, frames from the quarter frames
    uint32_t position = 0;  // in quarter frames; after lock relative to the offset
    uint32_t offset_qf = 0; // the offset in quarter frames
    uint16_t pieces = 0;    // pieces received in order; 255 complete, waiting for the offset
    uint16_t next_piece = 0;
    bool locked = false;
    uint32_t deadline = 0; // free-running clock ms after which the time code counts as lost
    bool dropout_check = true;
    float ms_per_qf = 1000.0f / 120.0f;
};

enum class Take { nothing, sent, end, failed };

// The timer the manager runs on: the emulated interval timer hooked at vector 8, or the
// multimedia timer bound by name from "mmsystem.so".
struct MmTimerApi {
    platform::ModuleHandle module = nullptr;
    void* getdevcaps = nullptr;
    uint32_t (*begin_period)(uint32_t) = nullptr;
    uint32_t (*end_period)(uint32_t) = nullptr;
    uint32_t (*set_event)(uint32_t, uint32_t,
                          void (*)(uint32_t, uint32_t, uintptr_t, uintptr_t, uintptr_t), uintptr_t,
                          uint32_t) = nullptr;
    uint32_t (*kill_event)(uint32_t) = nullptr;
    uint32_t (*defer_event)(uint32_t, uint64_t) = nullptr; // optional
    bool usable() const { return begin_period && end_period && set_event && kill_event; }
};

class ManagerState {
  public:
    explicit ManagerState(Host& host);
    ~ManagerState();

    Host& host;

    // --- frame (frame.cpp) ---
    int16_t open_midi(uint16_t instance, uint16_t window, int16_t flags, RingBlock in,
                      RingBlock out);
    void close_midi(int16_t handle);
    void set_setup_window(uint16_t window);
    int32_t info(int16_t selector);
    void set_flag(int16_t selector, uint16_t value);
    int16_t port_name(char* buffer, int16_t port, int16_t input);
    int16_t dialog_proc(uint16_t message);
    void exit_library();
    Client* client(int16_t handle);
    int open_timed_clients() const;
    // Posts to every open client with a window whose flags share a bit with mask, then to the
    // setup window.
    void broadcast(uint8_t mask, uint16_t msg, uint16_t wparam, int64_t lparam);
    void post_setup(uint16_t msg, uint16_t wparam, int64_t lparam);
    void post_status(uint16_t code, int64_t value);
    void set_sync_mode(uint16_t mode);
    void stripe();

    // --- start-up and drivers (startup.cpp) ---
    bool start_up(uint16_t owner);
    void shut_down();
    bool load_driver(const std::string& file, const std::string& params, int slot);
    void apply_startup_settings();
    bool driver_installed(int16_t slot) const { return ports.driver_installed(slot); }
    bool out_port_usable(int port) const { return ports.out_usable(port); }

    // --- timer (timer.cpp) ---
    void bind_multimedia_timer();
    void free_multimedia_timer();
    int16_t install_timer(int16_t period, uint16_t dialog);
    void remove_timer();
    void system_timer_interrupt();
    // The start-up timer period ("Timing", 1..20 ms, else 6) and fast-forward factor
    // ("FASTTICKS", 2..10, else 2) the preferences program stored.
    int16_t read_timer_settings();
    // The next 8253 count: counts of period x 1.193182 on average, so that interrupts come at the
    // true period.
    uint16_t next_pit_count();

    // --- clock (clock.cpp) ---
    void tick();
    // The timer periods elapsed since the clocks last advanced (one without an installed
    // timer); a stall's periods beyond a planned sleep are skipped.
    uint64_t elapsed_periods();
    // Advances the clocks (and the period count) by that many periods, times the multiplier.
    void advance_clock(uint64_t periods);
    // One period's song time and, with work, its status, output and tempo entries.
    void serve_period(bool work);
    // Before a call or an input: the periods elapsed since the last interrupt, served.
    void catch_up();
    // A new tempo or beat length from the current song time on, without a jump in ticks.
    void set_rate(uint16_t new_bpm, uint16_t new_tpb);
    void status_section();
    int16_t start_clock(int16_t from_zero);
    bool prepare(bool from_zero);
    int16_t stop_clock();
    int16_t set_bpm(int16_t bpm);
    int16_t set_beats(int16_t beats);
    int16_t fast_forward();
    int16_t normal_forward();
    int16_t rewind();
    void clock_ack(int16_t handle);
    void send_to_ports_byte(uint8_t byte);
    void send_to_ports_message(const uint8_t* bytes, int16_t length);

    // --- when the timer is next needed (next_due.cpp) ---
    // The machine time (platform::now_ns) at which the tick next has work: 0 at the next
    // period, UINT64_MAX not until a call or an input.
    uint64_t next_due_ns() const;
    // Tells the installed timer to sleep until then (or until a due time just computed).
    void defer_timer();
    void defer_timer(uint64_t due);
    uint64_t song_time_due(uint64_t song_time_ns) const;
    // The machine time a timed record due at `due` (ticks, or ms for CF_MSECTIME) stands for,
    // within the period being served: where song time reached it between two interrupts.
    uint64_t due_moment(uint8_t flags, uint32_t due) const;
    uint64_t tick_due(uint32_t tick) const;

    // --- tempo map and positions (position.cpp) ---
    int16_t set_tempo_map(int16_t handle, RingBlock buffer);
    void apply_due_tempo_entries();
    uint32_t set_tick_position(uint32_t target);
    uint32_t set_ms_position(uint32_t target);
    void empty_timed_output_rings();
    // Takes over a walk's result as the position: song time, ticks and the tempo in force.
    void settle_position(const TempoSegment& walked, uint16_t beats, int16_t accent_now,
                         uint64_t ns, uint32_t ticks);
    void finish_position(uint32_t ticks);

    // --- metronome (metronome.cpp) ---
    void metronome_step();
    void click(bool on, bool accented);

    // --- output (output.cpp) ---
    void send_byte(int16_t byte, int16_t port);
    int16_t send_message(int16_t length, const uint8_t* bytes, int16_t port);
    Take take_record(const RingView& view, uint8_t flags, Client* owner = nullptr);
    void output_loop();
    void release_hanging_notes();
    void release_client_notes(Client& client);
    void reset_controllers();
    int16_t store_out(int16_t handle, const uint8_t* message, int16_t port, size_t length);
    int16_t out_buffer_status(int16_t handle);
    // Writes the setup program's settings into "MIDIPlx.Settings"; 1 when all were written.
    int16_t store_setup_file();
    // Takes back what store_setup_file wrote, values out of range left at their start-up ones.
    void restore_setup_file();

    // --- maps (maps.cpp) ---
    void default_key_maps();
    void default_prog_maps();
    int16_t load_key_map_file();
    int16_t load_prog_map_file();
    void clear_assignments();

    // --- input exports (input.cpp) ---
    int16_t in_buffer_status(int16_t handle);
    void store_in_byte(int16_t byte, int16_t port);
    void set_thru(int16_t on);
    int16_t in_message_length(int16_t handle);
    int16_t in_message(int16_t handle, uint8_t* buffer, int16_t size);
    void set_in_filters(int16_t port, uint16_t bits);
    void set_in_channel(int16_t port, int16_t channel);
    int16_t get_in_filters(int16_t port);
    int16_t get_in_channel(int16_t port);
    int16_t activate_input(int16_t port, int16_t on);
    int16_t input_active(int16_t port);
    int16_t set_in_thru(int16_t in_port, int16_t out_port);
    int16_t get_in_thru(int16_t in_port);
    void reset_input_ports();
    int8_t default_thru() const;
    void store_status_byte(InPortState& s, uint8_t b, int16_t port);
    void store_data_byte(InPortState& s, uint8_t b, int16_t port);
    void deliver(InPortState& s, int16_t port);
    void stamp(InPortState& s) const;
    // Appends bytes to a client's input ring as one record, or nothing when it does not fit.
    bool append_input(Client& c, const uint8_t* bytes, int n, bool notify);
    void append_sysex_byte(uint8_t b);
    uint8_t override_status(uint8_t status, int16_t port) const;

    // --- synchronisation (sync.cpp, sync_mtc.cpp) ---
    void sync_realtime(uint8_t b);
    void sync_message(InPortState& s);
    bool external_start(bool from_zero);
    void song_position(uint32_t beats16);
    void quarter_frame(uint8_t d);
    void mtc_piece(uint8_t d);
    void mtc_lose(bool stop, uint16_t notice, uint16_t code);
    void sync_tick();
    void clear_time_code();
    int32_t mtc_frames(bool raw) const;

    // --- frame state ---
    ClientTable clients;
    uint16_t setup_window = 0;
    bool initialised_ = false;
    bool starting = false;
    bool dialog_open = false;

    PortTable ports;
    std::array<InPortState, MIDIPLX_MAX_PORTS> in_states{};
    TimeCode mtc;
    TransportLink transport;

    OwnedRing thru; // echoed input on its way to the thru destinations

    // --- settings ---
    uint16_t sync_mode = 0, sync_port = 0;
    int16_t thru_on = 1;
    int16_t metronome = 0, send_clock = 0, follow_start_stop = 0;
    uint16_t metro_channel = 9, metro_note = 37, metro_velocity = 80;
    uint16_t accent_note = 37, accent_velocity = 127;
    int16_t accent = 0, mtc_thru = 0;
    uint16_t frame_rate = 0, preroll = 0;
    uint8_t offset[4] = {0, 0, 0, 0};
    uint16_t metro_port = 0;
    int16_t count_in = 0;
    uint32_t count_in_length = 0;
    uint16_t metro_length = 20;
    uint32_t ff_multiplier = 2;
    int16_t metro_device = 1;
    int16_t last_error = 0;
    int16_t reset_on_stop = 0;
    uint32_t lookahead_qf = 120;

    // --- clock ---
    SongClock clock;
    ClockCues cue;
    StartPoint start;
    // A start waits for its delay (the clock must then count every period).
    bool start_waiting = false;
    uint16_t beats_per_bar = 4;
    bool running = false;
    uint32_t start_delay = 1000;
    int16_t tempo_owner = 0;
    TempoMap tempo;
    bool external_start_pending = false;
    bool in_status = false, in_output = false, in_tick = false;

    // --- timer ---
    bool timer_installed = false;
    bool use_multimedia = false;
    MmTimerApi mm;
    uint32_t mm_event = 0;
    bool hooked = false;
    platform::InterruptHandler saved_int8 = nullptr;
    uint8_t chain_reload = 54, chain_count = 54;
    uint32_t pit_surplus = 0;  // thousandths of an input clock the counts so far ran ahead
    uint16_t pit_register = 0; // the count last written to channel 0

    // --- output ---
    uint8_t hanging[MIDIPLX_MAX_PORTS][16][128] = {};

    // --- maps ---
    uint8_t key_assign[MIDIPLX_MAX_PORTS][16];
    uint8_t prog_assign[MIDIPLX_MAX_PORTS][16];
    KeyMapEntry key_maps[MIDIPLX_MAP_COUNT][128];
    uint8_t prog_maps[MIDIPLX_MAP_COUNT][128];
};

// A key-map entry or new program number as stored: values that are no note, program, channel
// or port are replaced by "unchanged".
KeyMapEntry checked_key_entry(int key, const uint8_t* values);
uint8_t checked_program(int program, int value);

// The facade's lock around a call or an input: taken, the clocks are brought up to now; on
// release the timer is told when it is next needed, since the call may have made something
// due sooner.
struct CallGuard {
    platform::InterruptGuard lock;
    CallGuard();
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
};

// Runs f with the interrupt lock released (for calls that may block), then takes it again.
struct InterruptUnlock {
    InterruptUnlock();
    ~InterruptUnlock();
    InterruptUnlock(const InterruptUnlock&) = delete;
    InterruptUnlock& operator=(const InterruptUnlock&) = delete;
};
template <class F> auto unlocked(F&& f) {
    InterruptUnlock scope;
    return f();
}

// The one started manager, reached by the drivers' byte callback and the timer interrupt.
ManagerState* active_manager();
bool claim_active(ManagerState* state);
void release_active(ManagerState* state);
// The byte callback handed to drivers (SetInCallBack).
extern "C" void midiplx_store_in_bytes(int16_t byte, int16_t port);

// A driver refusing a data byte is asked again this many times before the byte is given up,
// so that a dead interface cannot hold the interrupt path forever.
constexpr int send_retry_limit = 16;

} // namespace midiplx
