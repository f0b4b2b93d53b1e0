// PXMPC against a real JACK server started here (dummy back end) and a JACK MIDI client we did
// not write, jack_midi_dump, which receives what PXMPC sends.
#include "child_process.h"
#include "mm_fixture.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

using drivers_test::ChildProcess;

constexpr const char* monitor_port = "midi-monitor:input";

class PxmpcJackTest : public drivers_test::MmFixture {
  protected:
    void SetUp() override {
        MmFixture::SetUp();
        server = "virella-drivers-" + std::to_string(::getpid());
        ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        mm_setting("JACK", "1");
        ASSERT_TRUE(jackd.start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                                (home / "jackd.log").string()));
        ChildProcess waiter;
        ASSERT_TRUE(waiter.start({"jack_wait", "-w", "-t", "10"}, (home / "wait.log").string()));
        ASSERT_EQ(waiter.wait(std::chrono::seconds(15)), 0) << "the JACK server did not start";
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
        for (int attempt = 0; attempt < 100; ++attempt) {
            mmsystem::refresh_devices();
            const uint32_t n = midiOutGetNumDevs();
            for (uint32_t id = 0; id < n; ++id) {
                MIDIOUTCAPS caps;
                if (midiOutGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                    port.compare(0, MAXPNAMELEN - 1, caps.name) == 0)
                    return int(id);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    // Every event jack_midi_dump printed: "time: hex bytes description".
    std::vector<std::vector<uint8_t>> dumped() {
        std::ifstream in(home / "dump.log");
        std::vector<std::vector<uint8_t>> events;
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::istringstream words(line.substr(colon + 1));
            std::vector<uint8_t> bytes;
            std::string word;
            while (words >> word && word.size() == 2 && std::isxdigit(uint8_t(word[0])) &&
                   std::isxdigit(uint8_t(word[1])))
                bytes.push_back(uint8_t(std::stoul(word, nullptr, 16)));
            if (!bytes.empty()) events.push_back(bytes);
        }
        return events;
    }

    std::string server;
    ChildProcess jackd;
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
    for (int i = 0; i < 100 && events.size() < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        events = dumped();
    }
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

std::mutex jack_received_mutex;
std::vector<drivers_test::Received> jack_received;
void store_from_jack(int16_t byte, int16_t port) {
    std::lock_guard lock(jack_received_mutex);
    jack_received.push_back({byte, port});
}

TEST_F(PxmpcJackTest, InputFromAJackPortReachesTheManager) {
    // jack_midiseq loops a note 60 of 8000 frames every 24000 frames on "midi-seq:out".
    ASSERT_TRUE(monitor.start({"jack_midiseq", "midi-seq", "24000", "0", "60", "8000"},
                              (home / "seq.log").string()));
    int device = -1;
    for (int attempt = 0; attempt < 100 && device < 0; ++attempt) {
        mmsystem::refresh_devices();
        for (uint32_t id = 0; id < midiInGetNumDevs(); ++id) {
            MIDIINCAPS caps;
            if (midiInGetDevCaps(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                std::string(caps.name) == "midi-seq:out")
                device = int(id);
        }
        if (device < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(device, 0);
    ASSERT_EQ(install(), 1) << testing::PrintToString(mmsystem::messages());
    driver.set_in_callback(store_from_jack, 7, int16_t(device));
    if (device != 0) driver.set_in_callback(store_from_jack, 6, 0);
    driver.activate_in(7, 1);
    std::vector<drivers_test::Received> got;
    for (int i = 0; i < 150 && got.size() < 9; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(jack_received_mutex);
        got = jack_received;
    }
    driver.remove();
    driver.remove = nullptr;
    ASSERT_GE(got.size(), 6u);
    // Whole messages in order, whichever phase of the loop the first one caught.
    const size_t start = got[0].byte == 0x90 ? 0 : 3;
    ASSERT_GE(got.size(), start + 6);
    const std::vector<int16_t> on = {0x90, 60, 64}, off = {0x80, 60, 64};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(got[start + i].byte, on[i]);
        EXPECT_EQ(got[start + 3 + i].byte, off[i]);
        EXPECT_EQ(got[start + i].port, 7);
    }
}

} // namespace

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>

namespace {

// A JACK client of the test's own that notes the frame time of every message it receives.
struct FrameRecorder {
    struct Got {
        jack_nframes_t frame;
        uint8_t key;
    };
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::array<Got, 64> got{};
    std::atomic<size_t> count{0};
    static int process(jack_nframes_t frames, void* self) {
        auto* r = static_cast<FrameRecorder*>(self);
        void* buffer = jack_port_get_buffer(r->port, frames);
        const jack_nframes_t start = jack_last_frame_time(r->client);
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) != 0 || e.size != 3) continue;
            const size_t at = r->count.load();
            if (at < r->got.size()) {
                r->got[at] = {start + e.time, e.buffer[1]};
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

// Each message leaves at the frame it reached the driver, one period later, whatever moment of
// the cycle that was; and the port says so in its latency.
TEST_F(PxmpcJackTest, EachMessageLeavesOnePeriodAfterItArrived) {
    FrameRecorder recorder;
    ASSERT_TRUE(recorder.open());
    const int id = device_of("frame-recorder:in");
    ASSERT_GE(id, 0) << testing::PrintToString(mmsystem::messages());
    ASSERT_EQ(install(), 1) << testing::PrintToString(mmsystem::messages());
    const jack_nframes_t period = jack_get_buffer_size(recorder.client);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Eight notes at moments spread over the phases of the cycle.
    std::vector<std::pair<jack_nframes_t, jack_nframes_t>> sent; // frame times around each send
    jack_nframes_t next = jack_frame_time(recorder.client) + 2 * period;
    for (uint8_t i = 0; i < 8; ++i) {
        while (int32_t(jack_frame_time(recorder.client) - next) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        const jack_nframes_t before = jack_frame_time(recorder.client);
        send(int16_t(id), {0x90, uint8_t(60 + i), 100});
        sent.push_back({before, jack_frame_time(recorder.client)});
        next += period + period * 3 / 8 + 7;
    }
    while (recorder.count.load() < sent.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(recorder.count.load(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(recorder.got[i].key, 60 + i);
        const int32_t after_before = int32_t(recorder.got[i].frame - period - sent[i].first);
        const int32_t after_after = int32_t(recorder.got[i].frame - period - sent[i].second);
        EXPECT_TRUE(after_before >= 0 && after_after <= 1)
            << "note " << i << " came " << after_before << " frames after the send began and "
            << after_after << " after it ended, one period later";
    }
    jack_latency_range_t range{};
    jack_port_get_latency_range(recorder.port, JackCaptureLatency, &range);
    EXPECT_EQ(range.min, period);
    EXPECT_EQ(range.max, period);
}

} // namespace
