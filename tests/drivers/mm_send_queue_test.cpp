// The built-in synthesizer takes sends into its queue and plays them on its own thread: the
// sender never calls FluidSynth, never waits for it, keeps its order, and hears "not ready"
// when the queue is full. Rendering into a WAV file keeps each message at the time it was sent.
#include "mm_fixture.h"

#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the device's thread delivered, and a gate that holds it (a slow system).
struct Probe {
    // Guards every other field here, as the device's thread writes them while the test's thread
    // reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<uint8_t>> delivered;
    std::vector<std::thread::id> threads;
    bool gate_open = true;
    bool held = false; // a delivery waits at the closed gate
};
// Global because the delivery probe is a plain function with no context argument. SetUp resets it
// for each test.
Probe probe;

// Runs on the device's thread. With the gate closed it reports itself held and sleeps in the wait,
// which releases the mutex so the test can look at the probe or open the gate.
void record_delivery(const char*, const uint8_t* bytes, size_t count) {
    std::unique_lock lock(probe.mutex);
    probe.held = !probe.gate_open;
    probe.changed.notify_all();
    // Bounded, so that a broken queue fails the test instead of hanging it.
    probe.changed.wait_for(lock, 20s, [] { return probe.gate_open; });
    probe.held = false;
    // Recorded only after the gate lets it pass, so a message being held does not count as
    // delivered. The bytes are copied, leaving nothing that depends on the caller's buffer.
    probe.delivered.emplace_back(bytes, bytes + count);
    probe.threads.push_back(std::this_thread::get_id());
    probe.changed.notify_all();
}

// The condition is evaluated with the probe's mutex held, so it may read the fields directly. A
// caller must not hold that mutex already, since it is not recursive.
template <typename Done> bool wait_for(Done done, std::chrono::seconds limit = 10s) {
    std::unique_lock lock(probe.mutex);
    return probe.changed.wait_for(lock, limit, done);
}

void set_gate(bool open) {
    std::lock_guard lock(probe.mutex);
    probe.gate_open = open;
    probe.changed.notify_all();
}

// Spreads i over channel, key and velocity so that a lost or swapped message shows: note(300) is
// 0x9C, 44, 3. Velocity starts at 1 because a note-on with velocity 0 means note-off. Messages
// stay distinct for the first 128 * 127 values of i.
std::vector<uint8_t> note(size_t i) {
    return {uint8_t(0x90 | (i % 16)), uint8_t(i % 128), uint8_t(1 + i / 128 % 127)};
}

// The status goes into the lowest byte, the form midiOutShortMsg takes: {0x90, 60, 110} becomes
// 0x6E3C90. A two-byte message leaves the third byte zero.
uint32_t packed(const std::vector<uint8_t>& m) {
    return m[0] | m[1] << 8 | (m.size() > 2 ? m[2] << 16 : 0);
}

class SendQueueTest : public drivers_test::MmFixture {
  protected:
    void SetUp() override {
        MmFixture::SetUp();
        platform::test_clock::enable();
        {
            std::lock_guard lock(probe.mutex);
            probe.delivered.clear();
            probe.threads.clear();
            probe.gate_open = true;
        }
        // Set before the device opens, so that no delivery is missed. The base SetUp has turned
        // the synthesizer off, so it is turned on below and the lists are read again before device
        // 0 is opened.
        mmsystem::set_delivery_probe(record_delivery);
        wav = (home / "queue.wav").string();
        mm_setting("Synthesizer", "1");
        mm_setting("SynthWave", wav);
        ASSERT_TRUE(mmsystem::refresh_devices());
        MIDIOUTCAPS caps{};
        ASSERT_EQ(midiOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
        ASSERT_STREQ(caps.name, mmsystem::synth_name);
        ASSERT_EQ(midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR)
            << testing::PrintToString(mmsystem::messages());
    }
    void TearDown() override {
        // A test that stopped at a failed assertion may have left the gate closed, and a delivery
        // would then sit there for up to 20 seconds while the device closes.
        set_gate(true);
        // Tests that close the device themselves set this to null, which keeps it from being
        // closed twice. The close comes before the base TearDown deletes the directory holding the
        // WAV file.
        if (out) {
            EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
        }
        mmsystem::set_delivery_probe(nullptr);
        MmFixture::TearDown();
        platform::test_clock::disable();
    }
    HMIDIOUT out = nullptr;
    std::string wav;
};

TEST_F(SendQueueTest, MessagesLeaveOnTheDevicesThreadInTheirOrder) {
    std::vector<uint8_t> sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}; // General MIDI on
    MIDIHDR header{};
    header.data = sysex.data();
    header.buffer_length = uint32_t(sysex.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    std::vector<std::vector<uint8_t>> sent;
    for (size_t i = 0; i < 300; ++i) {
        // The long message goes between short ones 149 and 150, so the comparison at the end also
        // proves that both kinds share one order.
        if (i == 150) {
            ASSERT_EQ(midiOutLongMsg(out, &header, sizeof header), MMSYSERR_NOERROR);
            sent.push_back(sysex);
        }
        // Every third message is a two-byte program change, for instance 0xC3, 3 for i = 3. It
        // must be delivered as two bytes, without the padding that packed() leaves.
        const std::vector<uint8_t> m =
            i % 3 ? note(i) : std::vector<uint8_t>{uint8_t(0xC0 | i % 16), uint8_t(i % 128)};
        ASSERT_EQ(midiOutShortMsg(out, packed(m)), MMSYSERR_NOERROR);
        sent.push_back(m);
    }
    ASSERT_TRUE(wait_for([&] { return probe.delivered.size() >= sent.size(); }));
    std::lock_guard lock(probe.mutex);
    EXPECT_EQ(probe.delivered, sent);
    for (const std::thread::id& id : probe.threads) ASSERT_NE(id, std::this_thread::get_id());
    // By now the thread has delivered the 150 short messages sent after the exclusive, so it must
    // be finished with this header.
    EXPECT_TRUE(header.flags & MHDR_DONE);
    EXPECT_FALSE(header.flags & MHDR_INQUEUE);
}

TEST_F(SendQueueTest, ASlowSystemDoesNotHoldTheSenderAndAFullQueueIsRefusedNotOverwritten) {
    set_gate(false);
    ASSERT_EQ(midiOutShortMsg(out, packed(note(0))), MMSYSERR_NOERROR);
    // Once the thread is stuck at the gate it takes nothing more from the queue, so the sends
    // below can only fill it.
    ASSERT_TRUE(wait_for([] { return probe.held; })) << "the device's thread takes the first";
    std::vector<std::vector<uint8_t>> accepted = {note(0)};
    MMRESULT refused = MMSYSERR_NOERROR;
    for (size_t i = 1; i < 5000 && refused == MMSYSERR_NOERROR; ++i) {
        refused = midiOutShortMsg(out, packed(note(i)));
        // The refused note is left out, so the last comparison fails if it was queued after all or
        // took the place of an accepted one. The limit of 5000 merely ends the loop if the queue
        // never fills.
        if (refused == MMSYSERR_NOERROR) accepted.push_back(note(i));
    }
    EXPECT_EQ(refused, MIDIERR_NOTREADY);
    std::vector<uint8_t> sysex = {0xF0, 0x41, 0x10, 0x42, 0xF7};
    MIDIHDR header{};
    header.data = sysex.data();
    header.buffer_length = uint32_t(sysex.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutLongMsg(out, &header, sizeof header), MIDIERR_NOTREADY);
    EXPECT_FALSE(header.flags & MHDR_INQUEUE) << "a refused long message is not in the queue";
    {
        std::lock_guard lock(probe.mutex);
        EXPECT_TRUE(probe.held && probe.delivered.empty())
            << "all of it happened while the system was held";
    }
    set_gate(true);
    ASSERT_TRUE(wait_for([&] { return probe.delivered.size() >= accepted.size(); }));
    std::lock_guard lock(probe.mutex);
    EXPECT_EQ(probe.delivered, accepted);
}

TEST_F(SendQueueTest, ResetReturnsOnlyWhenEveryQueuedLongMessageIsDone) {
    constexpr size_t count = 40;
    // Both vectors get their full size at once, because the queue is handed pointers into them and
    // a reallocation would leave those dangling.
    std::vector<std::vector<uint8_t>> data(count);
    std::vector<MIDIHDR> headers(count);
    set_gate(false);
    for (size_t i = 0; i < count; ++i) {
        data[i] = {0xF0, 0x43, 0x10, uint8_t(i), 0xF7};
        headers[i].data = data[i].data();
        headers[i].buffer_length = uint32_t(data[i].size());
        ASSERT_EQ(midiOutPrepareHeader(out, &headers[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(midiOutLongMsg(out, &headers[i], sizeof(MIDIHDR)), MMSYSERR_NOERROR);
    }
    ASSERT_TRUE(wait_for([] { return probe.held; }));
    // Opening the gate is left to a second thread, as this one is busy in midiOutReset while a
    // delivery is still held.
    std::thread opener([] {
        // Lets the device go on only once the reset is under way on the test's thread.
        std::this_thread::yield();
        set_gate(true);
    });
    EXPECT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
    // Counted before the join, right after the reset returns, so that messages completed later are
    // less likely to pass as done in time.
    size_t done = 0;
    for (const MIDIHDR& h : headers) done += (h.flags & MHDR_DONE) ? 1 : 0;
    opener.join();
    EXPECT_EQ(done, count);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    out = nullptr;
}

// Peak level of the stereo frames in [from_ms, to_ms) of our writer's file.
int peak(const std::string& path, double from_ms, double to_ms) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44) return -1;
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    // Samples are 16-bit with left and right interleaved, so a time becomes a frame at 44.1 per
    // millisecond and then an index twice that: 100 ms is frame 4410, index 8820. An end beyond
    // the file is cut off by the loop.
    const size_t a = size_t(from_ms * 44.1) * 2, b = size_t(to_ms * 44.1) * 2;
    int p = 0;
    for (size_t i = a; i < b && i < s.size(); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

TEST_F(SendQueueTest, AWaveFileKeepsEachNoteAtItsSendTimeHoweverLateTheThreadPlaysIt) {
    // Puts 100 ms of silence in front of the note, against which its start can be measured.
    platform::test_clock::advance_ms(100);
    set_gate(false);
    ASSERT_EQ(midiOutShortMsg(out, packed({0x90, 60, 110})), MMSYSERR_NOERROR);
    ASSERT_TRUE(wait_for([] { return probe.held; }));
    platform::test_clock::advance_ms(900); // the thread plays it only at 1000 ms
    ASSERT_EQ(midiOutShortMsg(out, packed({0x80, 60, 0})), MMSYSERR_NOERROR);
    set_gate(true);
    platform::test_clock::advance_ms(500);
    // The file is read only after the close. The clock has moved 100 + 900 + 500 ms since the
    // device opened, which gives the 1.5 seconds checked at the end.
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    out = nullptr;
    EXPECT_LE(peak(wav, 0, 100), 2) << "silence before the note";
    EXPECT_GT(peak(wav, 100, 105), 200) << "sound within 5 ms of when it was sent";
    std::ifstream in(wav, std::ios::binary | std::ios::ate);
    // Opened at its end, the stream's position is the file size. Without the 44 header bytes, at 4
    // bytes a stereo frame, it must come to 66150 frames.
    EXPECT_EQ((size_t(in.tellg()) - 44) / 4, size_t(1.5 * 44100)) << "frames up to the close";
}

} // namespace
