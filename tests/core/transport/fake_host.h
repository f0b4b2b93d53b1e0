// A host of the transport bar for tests: plain state the test sets, and a log of every command
// the bar gives, in order. Position and meter commands also change the state, as the program
// would, so that the bar's next texts follow.
#pragma once
#include "transport/transport_host.h"

#include <string>
#include <vector>

namespace virella::test {

// Answers the bar's queries straight from public fields that a test writes, and turns its commands
// into words in log. Pausing, recording, position, tempo and meter commands also write back to the
// fields, so the bar's next query sees their effect. The commands that start, stop or speed up the
// clock are logged without touching clock, so a test that needs another run state sets it by hand.
class FakeHost : public TransportHost {
  public:
    // The map and the conductor both start in 4/4, and the conductor's 120 agrees with the default
    // of song_tempo.
    FakeHost() {
        map.reset(4, 4);
        tempo_map.reset(120, 4, 4);
    }

    uint32_t song_position() const override { return position; }
    ClockState clock_state() const override { return clock; }
    bool recording() const override { return is_recording; }
    bool playback_disabled() const override { return disabled; }
    SyncMode sync_mode() const override { return sync; }
    // The two counts are independent fields; neither is worked out from position.
    uint32_t time_code_frames(bool absolute) const override {
        return absolute ? absolute_frames : relative_frames;
    }
    int time_code_fps() const override { return code_fps; }
    // Reports the first entry whatever the position is, so a test with a meter change later in the
    // map still gets the opening meter here.
    Meter meter() const override { return Meter{map.entries[0].beats, map.entries[0].unit}; }
    uint16_t tempo() const override { return song_tempo; }
    TempoRange tempo_range() const override { return range; }
    const MeterMap& meter_map() const override { return map; }
    const Conductor& conductor() const override { return tempo_map; }
    uint16_t resolution() const override { return ticks_per_quarter; }
    uint32_t song_end() const override { return end; }
    // Grows with the track number so that tracks can be told apart: track 3 ends at 3000, track 0
    // at 0.
    uint32_t track_end(int track) const override { return uint32_t(track) * 1000u; }

    bool record_paused() const override { return paused; }
    void set_record_paused(bool p) override {
        paused = p;
        log.push_back(p ? "pause" : "unpause");
    }

    void start_playback() override { log.push_back("start_playback"); }
    // The clock field stays as it was and no command here clears is_recording, so a test resets
    // both itself between runs.
    void start_recording() override {
        log.push_back("start_recording");
        is_recording = true;
    }
    void stop_clock() override { log.push_back("stop_clock"); }
    void resume_clock() override { log.push_back("resume_clock"); }
    void fast_forward() override { log.push_back("fast_forward"); }
    void normal_speed() override { log.push_back("normal_speed"); }
    void rewind() override { log.push_back("rewind"); }
    void go_to_start() override { log.push_back("go_to_start"); }

    // send_now shows up only in the logged word: "send_position 1920" when true, "position 1920"
    // when false.
    void set_position(uint32_t ticks, bool send_now) override {
        position = ticks;
        log.push_back((send_now ? "send_position " : "position ") + std::to_string(ticks));
    }
    // Milliseconds are recorded but not converted, so the position returned is the old one.
    uint32_t set_msec_position(uint32_t ms) override {
        msec_sent.push_back(ms);
        log.push_back("msec " + std::to_string(ms));
        return position;
    }
    // Leaves tempo_map alone: SMPTE times worked out through the conductor keep the old tempo
    // until a test resets it.
    void set_tempo(uint16_t t) override {
        song_tempo = t;
        log.push_back("tempo " + std::to_string(t));
    }
    // Rewrites the first entry in place; later entries and the count stay as they are.
    void set_meter(Meter m) override {
        meters_sent.push_back(m);
        map.entries[0].beats = m.beats;
        map.entries[0].unit = m.unit;
        log.push_back("meter " + std::to_string(m.beats) + "/" + std::to_string(m.unit));
    }
    void beep() override { log.push_back("beep"); }

    uint32_t position = 0;
    ClockState clock = ClockState::stopped;
    bool is_recording = false;
    bool disabled = false;
    bool paused = false;
    SyncMode sync = SyncMode::internal;
    uint32_t absolute_frames = 0, relative_frames = 0;
    int code_fps = 30;
    uint16_t song_tempo = 120;
    TempoRange range{};
    MeterMap map;
    Conductor tempo_map;
    uint16_t ticks_per_quarter = 480;
    uint32_t end = 0;

    // The three records grow until a test clears them, so a test that loops over cases clears what
    // it compares.
    std::vector<std::string> log;
    std::vector<Meter> meters_sent;
    std::vector<uint32_t> msec_sent;
};

} // namespace virella::test
