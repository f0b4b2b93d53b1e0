// The engine's test fixture: a temporary Windows directory whose settings name pxmpu.so, the
// test clock, an MPU-401 model whose wire ends in a capture, an in-process manager reached
// through the engine's in-process link, and a view that records what the engine asks of it.
#pragma once
#include "engine/engine.h"
#include "engine/inprocess_link.h"
#include "testing/mpu401_home.h"
#include "testing/smf_bytes.h"

#include <platform/midi_wire.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace virella::test {

class RecordingView : public EngineView {
  public:
    void show_message(EngineMsg m) override { messages.push_back(m); }
    void beep() override { ++beeps; }
    void show_button(ShownButton b) override { buttons.push_back(b); }
    void update(ViewUpdate v) override { updates.push_back(v); }
    void refresh() override { ++refreshes; }
    void run_relocated() override { ++relocated; }
    void midi_command(uint16_t command, uint32_t lparam) override {
        commands.push_back({command, lparam});
    }
    void setting_changed(uint16_t selector) override { settings.push_back(selector); }
    void track_row_changed(int track) override { rows.push_back(track); }
    void start_preview_timer(uint32_t ms) override { timers.push_back(int(ms)); }
    void kill_preview_timer() override { timers.push_back(0); }
    void relocation_wanted() override { ++relocations_wanted; }

    std::vector<EngineMsg> messages;
    int beeps = 0, refreshes = 0, relocated = 0, relocations_wanted = 0;
    std::vector<ShownButton> buttons;
    std::vector<ViewUpdate> updates;
    std::vector<std::pair<uint16_t, uint32_t>> commands;
    std::vector<uint16_t> settings;
    std::vector<int> rows;
    std::vector<int> timers; // 500 started, 0 killed
};

// The in-process link, counting the calls the tests check.
class TestLink : public InProcessLink {
  public:
    void CLOCKACKMIDI(int16_t handle) override {
        ++acks;
        InProcessLink::CLOCKACKMIDI(handle);
    }
    int16_t STOPMIDICLOCK() override {
        ++stops;
        return InProcessLink::STOPMIDICLOCK();
    }
    uint32_t SETMIDITICKPOSITION(uint32_t ticks) override {
        positions.push_back(ticks);
        return InProcessLink::SETMIDITICKPOSITION(ticks);
    }
    int32_t INFOMIDI(int16_t selector) override {
        ++asked[selector];
        return InProcessLink::INFOMIDI(selector);
    }
    int acks = 0, stops = 0;
    std::vector<uint32_t> positions;
    std::map<int16_t, int> asked; // INFOMIDI calls by selector
};

// A message on the wire with the virtual time it left since the clock started.
struct WireMessage {
    std::string text; // "90 3C 64"
    uint64_t ns;
};

// Events of a track written as a list; DATA_END at `end` is added.
std::vector<Event> track_of(std::initializer_list<Event> events, uint32_t end);
Event ev(uint8_t status, uint32_t time, uint8_t d1 = 0, uint8_t d2 = 0);
std::string hex(const std::vector<uint8_t>& bytes);

// The records of a sequencer output ring from its read index, one text each:
// "90@480 p0 3C 64", "F0@10 p0 7E 7F", "F7@0 p0", "FC".
std::vector<std::string> timed_records(RINGBUF* ring);

// Splits bytes into messages by status (system exclusive runs to its 0xF7).
std::vector<std::string> split_messages(const std::vector<uint8_t>& bytes);

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the manager as start-up does and takes the notices that follow.
    void open();
    // Takes and handles every posted notice.
    void pump();
    void set_track(int track, std::vector<Event> events);
    // Relocates to the position and fills, as a relocation while stopped does.
    void locate_fill(uint32_t position = 0);
    // Starts playback from the position and runs the manager until the clock has stopped (or
    // max_ms of virtual time have passed). Returns whether it stopped.
    bool play(uint32_t position = 0, uint32_t max_ms = 120000);
    // The messages the interface sent after the clock started, with their times, and the ones
    // sent before it (the pre-playback setup).
    std::vector<WireMessage> played() const;
    std::vector<std::string> before_start() const;
    std::vector<std::string> played_texts() const;

    std::string dir_;
    platform::Capture capture_;
    Mpu401Home home_; // after the capture, which its model writes to
    std::unique_ptr<TestLink> link_;
    Song song_;
    RecordingView view_;
    std::unique_ptr<Engine> engine_;
    uint64_t start_ns_ = 0;
    size_t start_index_ = 0; // capture index at the clock's start
};

} // namespace virella::test
