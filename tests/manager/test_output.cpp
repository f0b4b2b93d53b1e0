// The output path: sends, records taken from the rings, hanging notes and the release at stop.
#include "support.h"

namespace midiplx::test {
namespace {

class Output : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        settings_with_fake();
        immediate_ = open_client(6, CF_IMMEDIATE);
        make_setup_window();
    }
    void make_setup_window() { manager_->SETSETUPMIDI(90); }
    Ring& ring_of(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2 + 1]; }
    int16_t immediate_ = 0;
};

TEST_F(Output, RefusedBytesAreReportedDataRetriedStatusGivenUp) {
    host_.clear();
    fake_->refuse_bytes = 2;
    manager_->SENDMIDIBYTE(0x40, 0); // a data byte: asked again until taken
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x40}));
    EXPECT_EQ(host_.notices(90, PXM_STATUS).size(), 2u);
    EXPECT_EQ(manager_->INFOMIDI(MS_LASTERROR), PXST_REFUSED);
    fake_->refuse_bytes = 1;
    manager_->SENDMIDIBYTE(0x90, 0); // a status byte: given up
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x40}));
    // SENDMIDIMESSAGE: nothing sent when the first byte is refused.
    const uint8_t msg[3] = {0x90, 60, 100};
    fake_->refuse_bytes = 1;
    EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, msg, 1), 0);
    fake_->refuse_bytes = 0;
    EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, msg, 1), 1);
    EXPECT_EQ(sent(), (std::vector<uint8_t>{0x40, 0x90, 60, 100}));
    // A driver that never takes a data byte cannot hold the caller forever.
    fake_->refuse_bytes = 1 << 30;
    manager_->SENDMIDIBYTE(0x10, 0);
    EXPECT_EQ(sent().size(), 4u);
}

TEST_F(Output, PortsOutOfRangeAreIgnored) {
    const uint8_t msg[3] = {0x90, 60, 100};
    for (int16_t port : {int16_t(-1), int16_t(2), int16_t(16), int16_t(255), int16_t(-32768)}) {
        manager_->SENDMIDIBYTE(0x40, port);
        EXPECT_EQ(manager_->SENDMIDIMESSAGE(3, msg, port), 1);
    }
    Ring& r = ring_of(immediate_);
    r.put({0x90, 7, 60, 100, 0x45, 0xF0, 200, 1, 2, 0xF7, 200});
    step(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(immediate_), -1); // consumed all the same
}

TEST_F(Output, ImmediateRingRecordsLeaveInOrder) {
    Ring& r = ring_of(immediate_);
    // note, continuation to the last port, system exclusive with its end, song position
    // (consumed, not sent), program change on port 1.
    r.put({0x90, 0, 60, 100, 0x41, 0x42, 0xF0, 1, 0x7E, 0x09, 0xF7, 1, 0xF2, 0, 5, 6, 0xC1, 1, 7});
    step(1);
    std::vector<FakeSent> s = sent_records();
    std::vector<uint8_t> bytes = sent();
    EXPECT_EQ(hex(bytes), "90 3C 64 41 42 F0 7E 09 F7 C1 07");
    ASSERT_EQ(s.size(), 11u);
    EXPECT_EQ(s[4].port, 0); // continuation: the port of the previous record
    EXPECT_EQ(s[5].port, 1);
    EXPECT_EQ(ring_of(immediate_)->last_port, 1);
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(immediate_), -1);
}

TEST_F(Output, RefusedFirstByteLeavesTheRecordForTheNextInterrupt) {
    Ring& r = ring_of(immediate_);
    r.put({0x90, 0, 60, 100, 0x80, 0, 60, 0});
    fake_->refuse_bytes = 1;
    step(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(immediate_), 7);
    step(1);
    EXPECT_EQ(hex(sent()), "90 3C 64 80 3C 00");
}

TEST_F(Output, HangingNotesAreReleasedAtStop) {
    Ring& r = ring_of(immediate_);
    r.put({0x90, 0, 60, 100, 0x90, 0, 60, 90, 0x91, 1, 61, 0, 0x92, 0, 62, 1, 0x82, 0, 62, 0});
    step(1);
    clear_sent();
    manager_->STOPMIDICLOCK();
    // Key 60 twice on: one key pressure 0 and two zero-velocity note-ons. Key 61 was only a
    // velocity-0 note-on (count stays 0); key 62 was answered by its note-off. The metronome's
    // click off comes first.
    EXPECT_EQ(hex(sent()), "99 25 00 A0 3C 00 90 3C 00 90 3C 00");
    clear_sent();
    manager_->STOPMIDICLOCK();
    EXPECT_EQ(hex(sent()), "99 25 00");
}

TEST_F(Output, ReleasingOneClientsNotesLeavesTheOthersSounding) {
    int16_t other = open_client(0, CF_IMMEDIATE);
    ring_of(immediate_).put({0x90, 0, 60, 100, 0x90, 0, 60, 90, 0x90, 0, 64, 100, 0x80, 0, 64, 0});
    ring_of(other).put({0x90, 0, 60, 80, 0x91, 0, 67, 80});
    step(1);
    clear_sent();
    manager_->release_client_notes(immediate_);
    EXPECT_EQ(hex(sent()), "90 3C 00 90 3C 00") << "its key 60 twice; key 64 had ended";
    clear_sent();
    manager_->release_client_notes(immediate_);
    EXPECT_EQ(hex(sent()), "");
    clear_sent();
    manager_->STOPMIDICLOCK();
    EXPECT_EQ(hex(sent()), "99 25 00 A0 3C 00 90 3C 00 A1 43 00 91 43 00")
        << "the other client's notes are still counted, once each";
}

TEST_F(Output, ResetOnStopSendsControllerResetsToEveryPortAndChannel) {
    manager_->SETFLAGSMIDI(MS_RESETONSTOP, 1);
    clear_sent();
    manager_->STOPMIDICLOCK();
    std::vector<FakeSent> s = sent_records();
    ASSERT_EQ(s.size(), 3u + 2u * 16u * (7u * 3u + 2u + 3u));
    std::vector<uint8_t> bytes = sent();
    EXPECT_EQ(hex(std::vector<uint8_t>(bytes.begin() + 3, bytes.begin() + 3 + 26)),
              "B0 01 00 B0 02 00 B0 40 00 B0 07 7F B0 0A 40 B0 79 00 B0 7B 00 D0 00 E0 00 40");
    EXPECT_EQ(s.back().port, 1);
}

TEST_F(Output, KeyAndProgramMapsRewriteOutgoingMessages) {
    const uint8_t drum[3] = {36, 9, 255};
    manager_->SETKEYMAPDATA(0, 60, drum);
    manager_->SETKEYMAP(0, 0, 0);
    manager_->SETPROGMAPDATA(2, 0, 24);
    manager_->SETPROGMAP(0, 0, 2);
    const uint8_t elsewhere[3] = {50, 255, 1};
    manager_->SETKEYMAPDATA(0, 61, elsewhere);
    Ring& r = ring_of(immediate_);
    r.put({0x90, 0, 60, 100, 0xC0, 0, 0, 0x90, 0, 61, 99, 0x91, 0, 60, 100, 0xB0, 0, 60, 1});
    step(1);
    EXPECT_EQ(hex(sent()), "99 24 64 C0 18 90 32 63 91 3C 64 B0 3C 01");
    EXPECT_EQ(sent_records()[7].port, 1); // entry 61 moves the note to port 1
    // Hanging notes are counted where the notes went: released there at stop.
    clear_sent();
    manager_->STOPMIDICLOCK();
    std::vector<FakeSent> s = sent_records();
    EXPECT_EQ(hex(sent()), "99 25 00 A1 3C 00 91 3C 00 A9 24 00 99 24 00 A0 32 00 90 32 00");
    EXPECT_EQ(s[15].port, 1);
}

} // namespace
} // namespace midiplx::test
