// What the transport bar needs from the rest of the program: the song position and the run
// state to show, the maps to turn ticks into text, and the commands its buttons, keys and fields
// give. The frame implements it on the song document and the engine; the bar holds a reference
// and calls nothing else. Every function is called on the GUI thread and must return at once
// (no waiting for the manager).
#pragma once
#include "model/conductor.h"
#include "model/metermap.h"

#include <cstdint>

namespace virella {

// How the manager's clock runs: fast is a fast-forward multiplier above 1.
enum class ClockState { stopped, running, fast };

// The manager's synchronisation mode (0, 1, 2).
enum class SyncMode { internal = 0, midi = 1, time_code = 2 };

struct Meter {
    uint16_t beats = 4; // 1..32
    uint16_t unit = 4;  // 1, 2, 4, 8, 16, 32
    bool operator==(const Meter&) const = default;
};

struct TempoRange {
    uint16_t minimum = 1;
    uint16_t maximum = 300;
};

class TransportHost {
  public:
    virtual ~TransportHost() = default;

    // ---- What the bar shows

    virtual uint32_t song_position() const = 0; // ticks
    virtual ClockState clock_state() const = 0;
    // A recording is armed or running (it stays true while it is paused).
    virtual bool recording() const = 0;
    virtual bool playback_disabled() const = 0;
    virtual SyncMode sync_mode() const = 0;
    // The manager is open. Until it is, the sync field stays empty: the bar shows the
    // connection when it is there.
    virtual bool connected() const { return true; }
    // The manager's time-code frame count under time-code sync: absolute or relative.
    virtual uint32_t time_code_frames(bool absolute) const = 0;
    // The frame rate of the received time code (24, 25, 29 for 30 drop-frame, or 30).
    virtual int time_code_fps() const { return 30; }
    // The song meter (the meter map's first entry), which the bar's meter field edits.
    virtual Meter meter() const = 0;
    // The tempo in force (beats per minute) and the limits of the tempo field.
    virtual uint16_t tempo() const = 0;
    virtual TempoRange tempo_range() const = 0;
    // The maps the position and SMPTE texts are computed from.
    virtual const MeterMap& meter_map() const = 0;
    virtual const Conductor& conductor() const = 0;
    virtual uint16_t resolution() const = 0; // ticks per quarter note
    // The largest DATA_END time of all tracks, and of one track (0-based).
    virtual uint32_t song_end() const = 0;
    virtual uint32_t track_end(int track) const = 0;

    // ---- The pause of a recording (Space while recording). The recording code reads it too:
    // a clock stopped for a pause must not end the recording.

    virtual bool record_paused() const = 0;
    virtual void set_record_paused(bool paused) = 0;

    // ---- Run commands. The bar decides which to give from the state above.

    // Arm the run for playback and start playback; nothing when it already plays.
    virtual void start_playback() = 0;
    // Arm the run for recording and start recording, with tempo recording prepared when the
    // song asks for it (the host reports its own failures).
    virtual void start_recording() = 0;
    virtual void stop_clock() = 0;   // STOPMIDICLOCK
    virtual void resume_clock() = 0; // STARTMIDICLOCK(0), after a pause
    virtual void fast_forward() = 0; // FASTFORWARDMIDI
    virtual void normal_speed() = 0; // NORMFORWARDMIDI
    // The rewind key after the clock was stopped: pre-playback setup, then the start time
    // (chased and sent) when it is enabled, else prepare the run and rewind the manager.
    virtual void rewind() = 0;
    // Goto Start: prepare the run and rewind the manager.
    virtual void go_to_start() = 0;

    // ---- Position, tempo and meter changes

    // Sets song_position and marks reposition pending; with send_now the manager is told at
    // once (SETMIDITICKPOSITION) instead of by the next relocation.
    virtual void set_position(uint32_t ticks, bool send_now) = 0;
    // SETMIDIMSECPOSITION, then song_position = the manager's tick position (returned), with
    // reposition pending marked as set_position does.
    virtual uint32_t set_msec_position(uint32_t milliseconds) = 0;
    // Within tempo_range(): sets the song tempo, replaces the conductor's tempo point at tick 0,
    // marks the song changed and redraws the tempo views. Allowed while the clock runs.
    virtual void set_tempo(uint16_t tempo) = 0;
    // Sets the song meter and the meter map's first entry, writes the conductor's beats and beat
    // length entries at tick 0, and moves the beats-per-bar and beat-length entries of every
    // later meter change to the first tick of its bar under the new meter, so that the
    // conductor and the meter map agree. Then redraws the views and marks the song changed.
    // The bar sends it only while the clock is stopped.
    virtual void set_meter(Meter meter) = 0;

    virtual void beep() = 0;
};

} // namespace virella
