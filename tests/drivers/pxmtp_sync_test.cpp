// The manager following time code that a tape plays into the MIDI Time Piece's reader: the
// manager core in-process loads PXMTP from its settings file, the interface is the device model
// on the emulated port bus, and everything runs under the test clock.
#include "platform/bios_data.h"
#include "platform/clock.h"
#include "platform/driver_dialog.h"
#include "platform/midi_wire.h"
#include "platform/mtp_model.h"
#include "platform/portbus.h"

#include "midiplx/core.h"
#include "midiplx/recording_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using Notices = std::vector<midiplx::Notice>;

constexpr uint16_t sequencer = 5; // the timed client's window
constexpr uint16_t setup = 90;    // the setup window
constexpr int16_t sync_cable = 5;
constexpr uint64_t ms = 1000000;
// The tape: 25 fps from 0:59:59:20, one quarter frame every 10 ms; the song starts at 1:00:00:00.
constexpr platform::TimeCode tape_start{0, 59, 59, 20};
constexpr int rate_25 = 1;
constexpr int32_t start_frames = 25 * (59 * 60 + 59) + 20;
constexpr uint64_t quarter_frame_ns = 10 * ms;

class PxmtpSync : public testing::Test {
  protected:
    void SetUp() override {
        platform::reset_machine();
        platform::reset_bios_data();
        platform::test_clock::enable();
        home_ = std::filesystem::temp_directory_path() /
                ("virella-mtp-sync-" + std::to_string(getpid()));
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        setenv("VIRELLA_HOME", home_.c_str(), 1);
        std::ofstream(home_ / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmtp.so=7, 340, 0\n";
        platform::set_driver_ui(&ui_);
        model_ = std::make_unique<platform::MtpModel>(platform::MtpConfig{}, &capture_);
        for (auto& block : blocks_) {
            block.assign((RINGBUF_BLOCK_SIZE(800) + 1) / 2, 0);
            reinterpret_cast<RINGBUF*>(block.data())->size = 800;
        }
        manager_ = std::make_unique<midiplx::Manager>(host_);
        client_ = manager_->OPENMIDI(1, sequencer, CF_TICKTIME, ring(0), ring(1));
        ASSERT_GT(client_, 0);
        ASSERT_EQ(manager_->INFOMIDI(MS_INPORTCOUNT), 8);
        manager_->SETSETUPMIDI(setup);
        manager_->MIDIREMOVETIMER();
        ASSERT_EQ(manager_->MIDIINSTALLTIMER(1, 0), 1); // the clock counts 1 ms interrupts
    }
    void TearDown() override {
        manager_.reset();
        model_.reset();
        platform::set_driver_ui(nullptr);
        platform::reset_machine();
        platform::test_clock::disable();
        std::filesystem::remove_all(home_);
    }
    RINGBUF* ring(int n) { return reinterpret_cast<RINGBUF*>(blocks_[n].data()); }
    int32_t info(int16_t selector) { return manager_->INFOMIDI(selector); }
    // The tape rolls on for n quarter frames: each comes one quarter-frame time after the last.
    void roll(int n) {
        for (int i = 0; i < n; ++i) {
            platform::test_clock::advance_ns(quarter_frame_ns);
            model_->read_quarter_frames(1);
            ++read_;
        }
    }
    void wait_ms(int n) { platform::test_clock::advance_ns(uint64_t(n) * ms); }
    std::vector<platform::CapturedByte> on_cable(uint8_t cable) const {
        std::vector<platform::CapturedByte> out;
        for (const auto& b : capture_.bytes())
            if (b.port == cable) out.push_back(b);
        return out;
    }

    std::filesystem::path home_;
    platform::ScriptedUi ui_;
    platform::Capture capture_;
    std::unique_ptr<platform::MtpModel> model_;
    std::vector<uint16_t> blocks_[2];
    midiplx::RecordingHost host_;
    std::unique_ptr<midiplx::Manager> manager_;
    int16_t client_ = 0;
    int read_ = 0; // quarter frames the reader has read
};

TEST_F(PxmtpSync, TimeCodeFromTheReaderLocksModeTwoAndIsLostWhenTheTapeStops) {
    manager_->SETFLAGSMIDI(MS_SYNCPORT, sync_cable);
    model_->clear_commands();
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    ASSERT_EQ(info(MS_SYNCMODE), 2) << "the driver accepted time-code sync";
    EXPECT_TRUE(model_->time_code_sync());
    EXPECT_EQ(model_->sync_unit(), 0);
    manager_->SETMTCOFFSETMIDI(1, 0, 0, 0);
    host_.clear();

    model_->set_time_code(tape_start, rate_25);
    // A full time is eight quarter frames; then the song waits for 1:00:00:00, twelve more.
    roll(19);
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(info(MS_FRAMERATE), 25);
    EXPECT_EQ(info(MS_MTCFRAMES), start_frames + read_ / 4);
    EXPECT_TRUE(host_.notices(setup, PXM_SYNCSTATUS).empty());
    roll(1);
    EXPECT_EQ(host_.notices(setup, PXM_SYNCSTATUS),
              (Notices{{setup, PXM_SYNCSTATUS, PXSYNC_LOCKED, 0, false}}));
    EXPECT_EQ(host_.notices(sequencer, PXM_CLOCKSTART).size(), 1u);
    EXPECT_EQ(info(MS_RUNNING), 1);

    // The song starts at the offset and moves a quarter frame at a time, 10 ms each.
    roll(1);
    EXPECT_EQ(info(MS_MSECTIME), 10);
    // A note due at tick 1440 (1500 ms at 120 beats of 480) for cable 2 leaves when the time
    // code brings the song there: at the timer tick after the 150th quarter frame from the lock.
    const uint8_t note[] = {0x90, 0xA0, 0x05, 0, 0, 60, 100};
    ASSERT_GT(manager_->STOREMIDIOUT(client_, note, 2), 0);
    roll(148);
    EXPECT_EQ(info(MS_MSECTIME), 1490);
    wait_ms(5);
    EXPECT_TRUE(on_cable(2).empty());
    roll(1);
    EXPECT_EQ(info(MS_MSECTIME), 1500);
    EXPECT_TRUE(on_cable(2).empty());
    platform::test_clock::step(); // the next timer tick sends what is due
    const auto sent = on_cable(2);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].byte, 0x90);
    EXPECT_EQ(sent[2].byte, 100);
    EXPECT_EQ(sent[0].time_ns, platform::now_ns());

    // The clock runs on between quarter frames, but the song waits for the tape.
    wait_ms(8);
    EXPECT_EQ(info(MS_MSECTIME), 1500);
    roll(50);
    EXPECT_EQ(info(MS_MSECTIME), 2000);
    EXPECT_EQ(info(MS_TICKTIME), 1920);
    EXPECT_EQ(info(MS_MTCFRAMES), start_frames + read_ / 4);
    EXPECT_EQ(info(MS_MTCFRAMES), 25 * 3600 + 50); // two seconds past 1:00:00:00
    EXPECT_EQ(info(MS_RUNNING), 1);

    // The tape stops: the lock holds for the drop-out time after the last quarter frame.
    host_.clear();
    wait_ms(499);
    EXPECT_EQ(info(MS_RUNNING), 1);
    EXPECT_TRUE(host_.notices(setup, PXM_SYNCSTATUS).empty());
    wait_ms(1);
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(host_.notices(setup, PXM_SYNCSTATUS),
              (Notices{{setup, PXM_SYNCSTATUS, PXSYNC_LOST, 0, false}}));
    EXPECT_EQ(host_.notices(sequencer, PXM_CLOCKSTOP).size(), 1u);
}

} // namespace
