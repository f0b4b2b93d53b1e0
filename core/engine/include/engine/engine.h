// The playback engine: opens the manager with its two clients, turns the song's 64 tracks into
// one time-ordered stream in the sequencer client's output ring ahead of the clock, sends the
// pre-playback setup and the immediate messages, and reacts to the manager's notices. Every
// function runs on the program's one thread (the message loop); the manager drains the rings
// concurrently, and the ring indices are the only state shared with it.
#pragma once
#include "engine/bank_select.h"
#include "engine/engine_messages.h"
#include "engine/manager_link.h"
#include "engine/run_state.h"
#include "model/conductor_ops.h"
#include "model/song.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace virella {

class Recorder;

// Track settings read by the engine.
enum PlayStatus : uint8_t { play_status_play = 1, play_status_mute = 2 };
enum TrackMode : uint8_t { mode_linear = 0, mode_loop = 1, mode_link = 2, mode_setup = 3 };

// Transport buttons the engine asks to show down.
enum ShownButton : int { button_record = 0, button_play = 1, button_ff = 3, button_stop = 4 };

// The views the position notice updates, in order, with a fill after each.
enum class ViewUpdate { transport, now_line, tempo_window, song_editor, other_views };

// Window commands the engine sends.
enum EngineCommand : uint16_t {
    cmd_note_on = 1200,
    cmd_controller = 1201,
    cmd_program = 1202,
    cmd_note_off = 1203,
    cmd_run_relocated = 2004,
};

// What the engine asks of the program around it. Every function has a default that does
// nothing, so a headless player or a test overrides only what it shows.
class EngineView {
  public:
    virtual ~EngineView() = default;
    virtual void show_message(EngineMsg) {}
    virtual void beep() {}
    virtual void show_button(ShownButton) {}
    virtual void reset_beat_display() {}
    virtual void show_count_in(uint32_t /*position*/) {}
    virtual void update(ViewUpdate) {}
    // After a stop or a relocation: the song editor, the other views and the transport.
    virtual void refresh() {}
    // Command 2004 to every open Faders window.
    virtual void run_relocated() {}
    // Commands 1200..1203 to the active window.
    virtual void midi_command(uint16_t /*command*/, uint32_t /*lparam*/) {}
    // Redraw the display of a manager setting (3 sync, 8 tempo, 9 and 33 meter).
    virtual void setting_changed(uint16_t /*selector*/) {}
    virtual void track_row_changed(int /*track*/) {}
    virtual void finish_recording() {}
    // The note preview's 500 ms timer; when it fires the program calls preview_timer().
    virtual void start_preview_timer(uint32_t /*ms*/) {}
    virtual void kill_preview_timer() {}
    // The engine's own writes to the song (settings taken from the manager's notices) go
    // through here, so that a program can route them through its song document.
    virtual void write_song(const std::function<void()>& change) { change(); }
    // Without waits (EngineConfig::waits false): the engine has work left for poll(); the
    // program calls poll() again within a few milliseconds until pending() is false.
    virtual void poll_soon() {}
    // A position waits for the frame timer: the program calls frame_timer() every 100 ms
    // while relocation_waiting() is true, and need not run that timer otherwise.
    virtual void relocation_wanted() {}
};

// What opening the manager made, carried from the thread that opened it to the engine's.
struct ManagerConnection {
    EngineMsg msg = EngineMsg::none; // the failing step; none when the manager is open
    bool library_loaded = false;
    RINGBUF *seq_in = nullptr, *seq_out = nullptr, *imm_in = nullptr, *imm_out = nullptr;
    int16_t seq_client = 0, imm_client = 0;
    TempoBuffer* tempo = nullptr;
    bool thru = false;
    // The song settings the manager holds: what a new song starts from.
    ManagerDefaults defaults;
};

// The manager's current tempo, meter, lead-in and metronome: the start-up song settings.
ManagerDefaults read_manager_defaults(ManagerLink& link);
// The start-up song: default_songinfo from the manager's values, copied into songinfo with
// fresh tracks and maps, as the program's first song. Not a change of the user's.
void start_song_from(Song& song, const ManagerDefaults& defaults);

struct EngineConfig {
    uint16_t instance = 1;
    uint16_t window = 1; // the frame window the manager posts to
    // Bounds of the two waits for the immediate ring (milliseconds of the manager's time).
    uint32_t start_wait_ms = 2000;     // until the pre-playback setup has left, at Start
    uint32_t immediate_wait_ms = 1000; // for room for one immediate message
    // true: those waits loop here (the headless player). false: the engine never loops; a
    // start waiting for the setup to leave and immediate messages waiting for room become
    // states that poll() advances (a window whose event loop must keep turning).
    bool waits = true;
    // Bytes of immediate messages kept while the ring has no room (waits false).
    size_t queue_bytes = 0x4000;
};

class Engine : private TempoMapSink {
  public:
    Engine(Song& song, ManagerLink& link, EngineView& view, EngineConfig config = {});
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Opening and closing the manager. open_manager shows the failing step's message through
    // the view and returns it; EngineMsg::none when the manager is open.
    EngineMsg open_manager();
    // Opening in three steps, so that a program whose event loop must keep turning makes the
    // manager calls of the opening on another thread: load_manager on the engine's thread (the
    // link's library and notice path), connect_manager on any thread the link allows,
    // finish_open back on the engine's thread (it shows a failing step's message).
    ManagerConnection load_manager();
    static void connect_manager(ManagerLink& link, const EngineConfig& config,
                                ManagerConnection& c);
    EngineMsg finish_open(ManagerConnection& c);
    // Closes and frees what an opening made that no engine took.
    static void give_back(ManagerLink& link, ManagerConnection& c);
    // The song settings the manager held when it was opened (the built-in ones before that).
    const ManagerDefaults& manager_defaults() const { return defaults_; }
    const EngineConfig& config() const { return config_; }
    void close_manager();
    bool manager_open() const { return open_; }
    void set_ready(bool ready) { ready_ = ready; }
    bool ready() const { return ready_; }
    void set_playback_disabled(bool disabled) { playback_disabled_ = disabled; }
    bool playback_disabled() const { return playback_disabled_; }
    void set_bank_methods(const BankMethodList* methods) { methods_ = methods; }
    // The track a recording being prepared writes to (0-based), -1 for none.
    void set_record_track(int track) { record_track_ = track; }
    // Where the input drain puts what it reads while a take runs; null drops it.
    void set_recorder(Recorder* recorder) { recorder_ = recorder; }

    // Tempo map hand-over and release (SETMIDITEMPOMAP).
    void hand_over_tempo_map();
    // The manager plays the copy of the map taken at the hand-over: a map this program owns is
    // handed over again before the manager walks it or plays it, so that edits since reach it.
    void refresh_tempo_map();

    // Song settings to the manager.
    void send_song_settings();
    void set_tempo(uint16_t tempo);
    void set_meter(uint16_t beats, uint16_t unit);
    void set_metronome(uint16_t accent, uint16_t in_record, uint16_t in_play, uint16_t sound);
    void set_leadin(uint16_t beats, uint16_t in_record, uint16_t in_play);
    void arm_run(bool recording);

    // After New, an open or an import: the song's settings and tempo map to the manager, and,
    // when asked, the run prepared and the manager rewound with the pre-playback setup.
    void begin_song(bool rewind_manager);

    // Scheduling.
    void prepare(bool for_recording = false);
    void locate();
    void fill();
    void locate_and_fill();
    // Start playback; false when nothing was started.
    bool start_playback();
    void pre_playback_setup();
    void chase();

    // The transport's play, stop and rewind keys.
    void play();
    void stop();
    void rewind();
    // A position chosen while stopped: sent to the manager by the frame timer.
    void set_position(uint32_t ticks);

    // Notices and the 100 ms frame timer. handle_notice returns the answer to a sent notice.
    int32_t handle_notice(const ManagerNotice& notice);
    void frame_timer();
    // A position is pending and the frame timer has not yet counted its eight ticks for it:
    // only then does frame_timer() do anything.
    bool relocation_waiting() const { return run_.reposition_pending && relocation_counter_ < 8; }

    // Without waits: moves queued immediate messages into the ring as room appears, and
    // starts the clock once the setup has left; gives up on either after its bound.
    void poll();
    // A start or queued messages are waiting for poll().
    bool pending() const { return start_pending_ || !queued_.empty(); }
    bool start_pending() const { return start_pending_; }

    // Immediate sends to a track's port. Each waits, within its bound, for room in the ring;
    // false when the message could not be stored.
    bool send_immediate(std::span<const uint8_t> message, uint8_t port);
    bool send_program(int track);
    bool send_volume(int track);
    bool send_pan(int track);
    bool send_bank_select(uint8_t port, uint8_t channel, uint16_t stored_bank, uint8_t method);
    void preview_note(const Event& event, int track);
    void preview_timer();

    // Echo routing for the current track, and the Midi Echo command.
    void route_echo();
    void toggle_echo();
    // Drains the sequencer client's input ring (notice 0x1110).
    void drain_input();
    // Drops what the input ring holds, by its reader's index: a take starts with what is
    // played from the clock's start on.
    void skip_input();

    // State for the program's displays and for tests.
    const RunState& run() const { return run_; }
    bool end_marker_stored() const { return run_.end_marker_stored; }
    int16_t sequencer_client() const { return seq_client_; }
    int16_t immediate_client() const { return imm_client_; }
    RINGBUF* sequencer_out() const { return seq_out_; }
    RINGBUF* sequencer_in() const { return seq_in_; }
    RINGBUF* immediate_out() const { return imm_out_; }
    bool clock_running();
    // The manager's sync mode and whether it fast-forwards, asked once and then kept from its
    // setting notices (a clock start or stop asks again, so a lost notice does not last).
    int32_t sync_mode();
    bool fast_forwarding();
    uint16_t relocation_counter() const { return relocation_counter_; }

  private:
    bool set_tempo_map(TempoBuffer* buffer) override;
    void release_tempo_map() override;

    static EngineMsg open_client(ManagerLink& link, const EngineConfig& config, int16_t flags,
                                 RINGBUF*& in, RINGBUF*& out, int16_t& handle);
    static void undo_connection(ManagerLink& link, ManagerConnection& c);
    void remember_state(const ManagerNotice& n);
    void free_blocks();
    bool wait_for_room(RINGBUF* ring, size_t bytes);
    // Stores a whole message in the immediate ring, record by record.
    bool store_whole(std::span<const uint8_t> message, uint8_t port);
    bool write_immediate(std::span<const uint8_t> records);
    void chase_track(int track);
    void on_clock_stopped();
    void on_position(uint32_t ticks);
    void on_position_set(uint32_t ticks);
    int32_t on_setting(uint16_t selector, int64_t value);
    bool send_channel(uint8_t port, uint8_t status, uint8_t d1, uint8_t d2);
    // Without waits: a message that found no room, kept in order for poll().
    struct Queued {
        bool record = false; // bytes are ring records (written as they are), else a message
        uint8_t port = 0;
        std::vector<uint8_t> bytes;
    };
    bool enqueue(bool record, std::span<const uint8_t> bytes, uint8_t port);
    bool flush_queue();
    bool start_clock();

    Song& song_;
    ManagerLink& link_;
    EngineView& view_;
    EngineConfig config_;
    const BankMethodList* methods_ = nullptr;
    RunState run_;

    bool open_ = false;
    bool library_loaded_ = false;
    bool ready_ = false;
    bool playback_disabled_ = false;
    int record_track_ = -1;
    Recorder* recorder_ = nullptr;
    int16_t seq_client_ = 0, imm_client_ = 0;
    RINGBUF *seq_in_ = nullptr, *seq_out_ = nullptr, *imm_in_ = nullptr, *imm_out_ = nullptr;
    TempoBuffer* tempo_ = nullptr;
    ManagerDefaults defaults_;

    bool suppress_position_ = false;
    bool in_time_handler_ = false;
    bool running_known_ = false; // within a position notice's updates: the clock runs
    // The clock was seen to start (its start call or notice) and not yet to stop (a stop
    // asked here, its notice, the close): a position notice then needs no question.
    bool start_seen_ = false;
    int32_t sync_mode_ = -1; // -1: not known
    int fast_ = -1;          // -1: not known, else 0 or 1
    bool immediate_stalled_ = false;
    std::deque<Queued> queued_;
    size_t queued_bytes_ = 0;
    uint32_t queued_since_ = 0;
    bool start_pending_ = false;
    uint32_t start_asked_ = 0;
    int ignore_metronome_ = 0, ignore_leadin_ = 0;
    uint16_t relocation_counter_ = 0;

    bool preview_sounding_ = false;
    uint8_t preview_status_ = 0, preview_key_ = 0, preview_port_ = 0;
};

} // namespace virella
