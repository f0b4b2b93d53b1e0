// The manager with the real MPU-401 driver on the MPU-401 model: a client's time-stamped song
// leaves the interface byte for byte, each at the interrupt of its tick.
#include "support.h"

#include "platform/clock.h"
#include "platform/mpu401_model.h"

namespace midiplx::test {
namespace {

#ifdef MIDIPLX_HAVE_PXMPU

// Runs the manager and the MPU-401 driver against a modelled interface and checks the captured
// bytes, their ports and their virtual times. Each test creates the model and writes the settings
// before it opens a client, because opening is what sets the driver up and reports a failure in a
// message box. The song test then stores records, starts the clock and steps it interrupt by
// interrupt.
class Mpu : public ManagerTest {
  protected:
    void store(int16_t handle, std::vector<uint8_t> msg, size_t consumed) {
        // A failed ASSERT leaves only this helper, so the calling test carries on with its next
        // store.
        ASSERT_EQ(size_t(manager_->STOREMIDIOUT(handle, msg.data(), 0, msg.size())), consumed)
            << hex(msg);
    }
    // Records given to STOREMIDIOUT carry no port byte: the status, four bytes of tick, then the
    // data, so a note takes 7 bytes.
    std::vector<uint8_t> timed(uint8_t status, uint32_t tick, std::vector<uint8_t> data) {
        std::vector<uint8_t> m = {status};
        for (uint8_t b : le32(tick)) m.push_back(b);
        m.insert(m.end(), data.begin(), data.end());
        return m;
    }
    platform::Capture capture_;
};

TEST_F(Mpu, SongLeavesTheInterfaceAtItsTicksAndTheClockStopsAtTheEnd) {
    platform::Mpu401Model model(platform::Mpu401Config::plain(0x330, 9), &capture_);
    write_settings("[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n");
    int16_t h = open_client(5, CF_TICKTIME, 16384);
    ASSERT_TRUE(host_.presenter_.boxes.empty());
    ASSERT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 1);
    ASSERT_TRUE(model.uart_mode());

    store(h, timed(0x90, 0, {60, 100}), 7);
    store(h, timed(0x90, 240, {64, 90}), 7);
    store(h, timed(0xB0, 480, {7, 100}), 7);
    store(h, timed(0xF0, 480, {0x7E, 0x7F, 0x09, 0x01, 0xF7}), 10); // the 0xF7 is consumed
    // Two 0xF7 bytes are stored, one ending the record before and one as this record's status, but
    // a single one leaves the interface.
    store(h, timed(0xF7, 480, {}), 5);
    store(h, timed(0x80, 960, {60, 0}), 7);
    store(h, timed(0x80, 960, {64, 0}), 7);
    store(h, {MIDIPLX_DATA_END}, 1);

    ASSERT_EQ(start_clock(), 1);
    // Drops what was sent up to the start, so the capture lines up with the interrupts counted
    // from here.
    capture_.clear();
    // At 6 ms an interrupt, interrupt k is at song tick trunc(5.76 k).
    std::vector<uint64_t> at; // virtual time of each interrupt since the start
    // The limit of 400 ends the loop if the clock never stops; the song needs 167.
    while (manager_->INFOMIDI(MS_RUNNING) && at.size() < 400) {
        step(1);
        at.push_back(platform::now_ns());
    }
    ASSERT_EQ(manager_->INFOMIDI(MS_RUNNING), 0) << "the clock did not stop at the end of data";
    ASSERT_EQ(at.size(), 167u);

    struct Expected {
        size_t interrupt;
        std::vector<uint8_t> bytes;
    };
    // A record leaves at the first interrupt whose tick has reached its own. Interrupt 41 is at
    // tick 236 and 42 at 241, so tick 240 goes out at 42; likewise 480 at 84 (tick 483) and 960 at
    // 167 (tick 961).
    std::vector<Expected> expected = {
        {1, {0x90, 60, 100}},
        {42, {0x90, 64, 90}},
        {84, {0xB0, 7, 100, 0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {167, {0x80, 60, 0, 0x80, 64, 0, 0x99, 37, 0}}, // the note-offs, then the click off at stop
    };
    std::vector<platform::CapturedByte> want;
    for (const Expected& e : expected)
        for (uint8_t b : e.bytes) want.push_back({at[e.interrupt - 1], 0, b});
    std::vector<platform::CapturedByte> got = capture_.bytes();
    ASSERT_EQ(got.size(), want.size()) << hex(capture_.data());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].byte, want[i].byte) << "byte " << i;
        EXPECT_EQ(got[i].time_ns, want[i].time_ns) << "byte " << i;
    }
    // The notice carries the song tick of the stopping interrupt, 961, not the last record's 960.
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTOP),
              (std::vector<Notice>{{5, PXM_CLOCKSTOP, 0, 961, false}}));
}

TEST_F(Mpu, PortSelectionByteGoesOutOnlyWhenThePortChanges) {
    platform::Mpu401Model model(platform::Mpu401Config::multi_port(2, 0x330, 9), &capture_);
    write_settings("[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n");
    open_client(5, CF_IMMEDIATE);
    ASSERT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 2);
    const uint8_t a[3] = {0x90, 60, 100}, b[3] = {0x91, 61, 101};
    EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, a, 1), 1);
    // The selection is a bit mask, 0x02 for port 1 and 0x01 for port 0. It shows only in the
    // model's state, as the capture holds just the six message bytes.
    EXPECT_EQ(model.selected_ports(), 0x02);
    EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, b, 0), 1);
    EXPECT_EQ(model.selected_ports(), 0x01);
    std::vector<platform::CapturedByte> got = capture_.bytes();
    ASSERT_EQ(got.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(got[i].port, i < 3 ? 1 : 0);
    EXPECT_EQ(hex(capture_.data()), "90 3C 64 91 3D 65");
}

TEST_F(Mpu, AnInterfaceThatDoesNotAnswerIsReported) {
    platform::Mpu401Config dead = platform::Mpu401Config::plain(0x330, 9);
    // Has to be set before the model is built from this configuration.
    dead.answers = false;
    platform::Mpu401Model model(dead, &capture_);
    write_settings("[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n");
    open_client(5, CF_TICKTIME);
    ASSERT_EQ(host_.presenter_.boxes.size(), 1u);
    EXPECT_EQ(host_.presenter_.boxes[0].text,
              "Couldn't Setup Port Driver pxmpu.so with parameters 2, 330, 0");
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 0);
}

TEST_F(Mpu, AGarbageParameterStringFindsNoInterface) {
    platform::Mpu401Model model(platform::Mpu401Config::plain(0x330, 9), &capture_);
    write_settings("[MIDIPlx.Ports]\npxmpu.so=garbage\n");
    open_client(5, CF_TICKTIME);
    ASSERT_EQ(host_.presenter_.boxes.size(), 1u);
    EXPECT_EQ(host_.presenter_.boxes[0].text,
              "Couldn't Setup Port Driver pxmpu.so with parameters garbage");
    // The interface itself would answer here; staying out of UART mode shows that the driver did
    // not set it up.
    EXPECT_FALSE(model.uart_mode());
}

#endif

} // namespace
} // namespace midiplx::test
