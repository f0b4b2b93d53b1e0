// PXMPC against a real JACK server started here (dummy back end) and a JACK MIDI client we did
// not write, jack_midi_dump, which receives what PXMPC sends.
#include "child_process.h"
#include "midiplx/core.h"
#include "midiplx/recording_host.h"
#include "mm_fixture.h"
#include "testing/jack_peer.h"
#include "testing/wait.h"

#include <fstream>
#include <mutex>

namespace {

using drivers_test::ChildProcess;

constexpr const char* monitor_port = "midi-monitor:input";

class PxmpcJackTest : public drivers_test::MmFixture {
  protected:
    void SetUp() override {
        MmFixture::SetUp();
        mm_setting("JACK", "1");
        std::string error;
        ASSERT_TRUE(
            jackd.start("virella-drivers-" + std::to_string(::getpid()), home.string(), error))
            << error;
    }
    void TearDown() override {
        MmFixture::TearDown();
        monitor.stop();
        jackd.stop();
        ::unsetenv("JACK_DEFAULT_SERVER");
        ::unsetenv("JACK_NO_START_SERVER");
    }
    // The output device id of a JACK port, once the port has appeared.
    int device_of(const std::string& port) {
        int found = -1;
        virella::test::wait_until(
            [&] {
                mmsystem::refresh_devices();
                const uint32_t n = midiOutGetNumDevs();
                for (uint32_t id = 0; id < n; ++id) {
                    MIDIOUTCAPS caps;
                    if (midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                        port.compare(0, MAXPNAMELEN - 1, caps.name) == 0)
                        found = int(id);
                }
                return found >= 0;
            },
            std::chrono::seconds(5));
        return found;
    }
    // Every event jack_midi_dump printed.
    std::vector<std::vector<uint8_t>> dumped() {
        return virella::test::dumped_messages((home / "dump.log").string());
    }

    virella::test::JackServer jackd;
    ChildProcess monitor;
};

TEST_F(PxmpcJackTest, JackMidiMonitorReceivesWhatPxmpcSends) {
    ASSERT_TRUE(monitor.start({"jack_midi_dump", "midi-monitor"}, (home / "dump.log").string()));
    const int id = device_of(monitor_port);
    ASSERT_GE(id, 0) << "the monitor's port never appeared";
    ASSERT_EQ(install(), 1) << testing::PrintToString(mmsystem::messages());
    const int16_t port = int16_t(id); // nothing excluded: device order is port order
    send(port, {0x90, 60, 100, 64, 90});
    send(port, {0xB0, 7, 100});
    send(port, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    send(port, {0x80, 60, 0});
    std::vector<std::vector<uint8_t>> events;
    virella::test::wait_until(
        [&] {
            events = dumped();
            return events.size() >= 5;
        },
        std::chrono::seconds(2));
    driver.remove();
    driver.remove = nullptr;
    const std::vector<std::vector<uint8_t>> expected = {{0x90, 60, 100},
                                                        {0x90, 64, 90},
                                                        {0xB0, 7, 100},
                                                        {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                                        {0x80, 60, 0}};
    EXPECT_EQ(events, expected) << std::ifstream(home / "dump.log").rdbuf();
}

} // namespace

namespace {

// The manager loads PXMPC from its settings and every client's input ring hears the notes
// jack_midiseq plays into PXMPC's JACK input.
TEST_F(PxmpcJackTest, InputFromAJackPortReachesTheManager) {
    // jack_midiseq loops a note 60 of 8000 frames every 24000 frames on "midi-seq:out".
    ASSERT_TRUE(monitor.start({"jack_midiseq", "midi-seq", "24000", "0", "60", "8000"},
                              (home / "seq.log").string()));
    const bool seen = virella::test::wait_until(
        [] {
            mmsystem::refresh_devices();
            for (uint32_t id = 0; id < midiInGetNumDevs(); ++id) {
                MIDIINCAPS caps;
                if (midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                    std::string(caps.name) == "midi-seq:out")
                    return true;
            }
            return false;
        },
        std::chrono::seconds(5));
    ASSERT_TRUE(seen);
    std::ofstream(home / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    midiplx::RecordingHost host;
    midiplx::Manager manager(host);
    std::vector<uint16_t> blocks[4];
    RINGBUF* rings[4];
    for (int i = 0; i < 4; ++i) {
        blocks[i].assign((RINGBUF_BLOCK_SIZE(800) + 1) / 2, 0);
        rings[i] = reinterpret_cast<RINGBUF*>(blocks[i].data());
        rings[i]->size = 800;
    }
    const int16_t timed = manager.OPENMIDI(1, 5, CF_TICKTIME, rings[0], rings[1]);
    const int16_t now = manager.OPENMIDI(2, 6, CF_IMMEDIATE, rings[2], rings[3]);
    ASSERT_GT(timed, 0);
    ASSERT_GT(now, 0);
    ASSERT_GT(manager.INFOMIDI(MS_INPORTCOUNT), 0);
    // Each client's records, until both have a note-on and its note-off.
    std::vector<std::vector<uint8_t>> got[2];
    auto complete = [&](const std::vector<std::vector<uint8_t>>& records) {
        bool on = false, off = false;
        for (const auto& r : records) {
            const size_t data = r.size() - 2;
            on = on || (r[0] == 0x90 && r[data] == 60 && r[data + 1] == 64);
            off = off || (r[0] == 0x80 && r[data] == 60);
        }
        return on && off;
    };
    virella::test::wait_until(
        [&] {
            for (int c = 0; c < 2; ++c) {
                const int16_t handle = c == 0 ? timed : now;
                uint8_t buffer[64];
                while (const int16_t n = manager.GETMIDIMESSAGEIN(handle, buffer, sizeof buffer))
                    got[c].emplace_back(buffer, buffer + n);
            }
            return complete(got[0]) && complete(got[1]);
        },
        std::chrono::seconds(5));
    manager.CLOSEMIDI(timed);
    manager.CLOSEMIDI(now);
    EXPECT_TRUE(complete(got[0])) << got[0].size();
    EXPECT_TRUE(complete(got[1])) << got[1].size();
    for (const auto& r : got[0]) EXPECT_EQ(r.size(), 8u); // status, port, time, two data bytes
    for (const auto& r : got[1]) EXPECT_EQ(r.size(), 4u);
    EXPECT_FALSE(host.notices(5, PXM_INPUT).empty());
    EXPECT_FALSE(host.notices(6, PXM_INPUT).empty());
}

} // namespace

#include <jack/jack.h>
#include <jack/midiport.h>

#include "platform/clock.h"

#include <array>
#include <atomic>
#include <optional>

namespace {

// A JACK client of the test's own that notes the frame time of every message it receives.
struct FrameRecorder {
    struct Got {
        jack_nframes_t frame;
        uint8_t key;
        uint8_t velocity;
    };
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::vector<Got> got;
    std::atomic<size_t> count{0};
    explicit FrameRecorder(size_t capacity = 64) : got(capacity) {}
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<FrameRecorder*>(self);
        void* buffer = jack_port_get_buffer(r->port, frames);
        const jack_nframes_t start = jack_last_frame_time(r->client);
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) continue;
            const size_t at = r->count.load();
            if (at < r->got.size()) {
                r->got[at] = {start + e.time, e.buffer[1], e.buffer[2]};
                r->count.store(at + 1);
            }
        }
        return 0;
    }
    bool open() {
        client = jack_client_open("frame-recorder", JackNoStartServer, nullptr);
        if (!client) return false;
        port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, process, this);
        return port && jack_activate(client) == 0;
    }
    ~FrameRecorder() {
        if (client) jack_client_close(client);
    }
};

// A burst larger than the JACK output's ring: what the device cannot take now is refused
// (MIDIERR_NOTREADY, for the sender to try again), and everything it took reaches the peer in
// order, so no message is ever lost while reported sent.
TEST_F(PxmpcJackTest, ABurstBeyondTheRingIsRefusedNotDropped) {
    constexpr int burst = 60000;
    FrameRecorder recorder(burst);
    ASSERT_TRUE(recorder.open());
    const int id = device_of("frame-recorder:in");
    ASSERT_GE(id, 0) << testing::PrintToString(mmsystem::messages());
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, uint32_t(id), 0, 0, 0), MMSYSERR_NOERROR);
    std::vector<std::pair<uint8_t, uint8_t>> accepted;
    int refused = 0;
    for (int i = 0; i < burst; ++i) {
        const uint8_t key = uint8_t(i % 128), velocity = uint8_t(1 + (i / 128) % 127);
        const MMRESULT r =
            midiOutShortMsg(out, 0x90u | uint32_t(key) << 8 | uint32_t(velocity) << 16);
        ASSERT_TRUE(r == MMSYSERR_NOERROR || r == MIDIERR_NOTREADY) << r;
        if (r == MMSYSERR_NOERROR)
            accepted.emplace_back(key, velocity);
        else
            ++refused;
    }
    virella::test::wait_until([&] { return recorder.count.load() >= accepted.size(); },
                              std::chrono::seconds(10));
    midiOutClose(out);
    ASSERT_EQ(recorder.count.load(), accepted.size()) << refused << " refused";
    for (size_t i = 0; i < accepted.size(); ++i) {
        ASSERT_EQ(recorder.got[i].key, accepted[i].first) << i;
        ASSERT_EQ(recorder.got[i].velocity, accepted[i].second) << i;
    }
}

// Each message leaves at the frame of the moment it stands for (the send itself, or a timer
// period it was due in and served later), a constant latency later, whatever moment of the
// cycle that was; and the port says so in its latency: one period and the timer's coalescing.
TEST_F(PxmpcJackTest, EachMessageLeavesTheReportedLatencyAfterItsMoment) {
    FrameRecorder recorder;
    ASSERT_TRUE(recorder.open());
    const int id = device_of("frame-recorder:in");
    ASSERT_GE(id, 0) << testing::PrintToString(mmsystem::messages());
    ASSERT_EQ(install(), 1) << testing::PrintToString(mmsystem::messages());
    const jack_nframes_t period = jack_get_buffer_size(recorder.client);
    const uint64_t rate = jack_get_sample_rate(recorder.client);
    const jack_nframes_t latency =
        period + jack_nframes_t(platform::timer_coalescing_ns * rate / 1000000000u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Notes at moments spread over the phases of the cycle, each standing for a moment this
    // far back (0: the send's own), never more than the coalescing the latency covers.
    const uint64_t back_ns[] = {0, 0, 2000000, 5500000, 0, 5000000, 1000000, 0, 3000000};
    struct Sent {
        jack_nframes_t before, after, back;
    };
    std::vector<Sent> sent;
    jack_nframes_t next = jack_frame_time(recorder.client) + 2 * period;
    for (uint8_t i = 0; i < std::size(back_ns); ++i) {
        while (int32_t(jack_frame_time(recorder.client) - next) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const jack_nframes_t before = jack_frame_time(recorder.client);
        {
            std::optional<platform::MomentScope> moment;
            if (back_ns[i]) moment.emplace(platform::now_ns() - back_ns[i]);
            send(int16_t(id), {0x90, uint8_t(60 + i), 100});
        }
        sent.push_back({before, jack_frame_time(recorder.client),
                        jack_nframes_t(back_ns[i] * rate / 1000000000u)});
        next += period + period * 3 / 8 + 7;
    }
    while (recorder.count.load() < sent.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(recorder.count.load(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(recorder.got[i].key, 60 + i);
        const jack_nframes_t at = recorder.got[i].frame - latency + sent[i].back;
        const int32_t after_before = int32_t(at - sent[i].before);
        const int32_t after_after = int32_t(at - sent[i].after);
        EXPECT_TRUE(after_before >= -1 && after_after <= 1)
            << "note " << i << " came " << after_before << " frames after the send began and "
            << after_after << " after it ended, the latency after its moment " << sent[i].back
            << " frames back";
    }
    jack_latency_range_t range{};
    jack_port_get_latency_range(recorder.port, JackCaptureLatency, &range);
    EXPECT_EQ(range.min, latency);
    EXPECT_EQ(range.max, latency);
}

} // namespace
