// Where the song stands when time code locks: the cue stands a little ahead of the time code
// while the manager waits, but the song starts where the time code is, and the start notice a
// client hears names that place.
#include "support.h"

namespace midiplx::test {
namespace {

class MtcLock : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        settings_with_fake();
        ticks_ = open_client(5, CF_TICKTIME);
        ms_ = open_client(6, CF_MSECTIME);
        manager_->SETSETUPMIDI(90);
        use_timer(1);
        manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    }
    void feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) fake_->callback(b, 0);
    }
    // The eight quarter frames of h:m:s:f at 30 frames per second.
    static std::vector<uint8_t> frames(int h, int m, int s, int f) {
        const int v[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | 6};
        std::vector<uint8_t> out;
        for (int n = 0; n < 8; ++n) {
            out.push_back(0xF1);
            out.push_back(uint8_t(n << 4 | v[n]));
        }
        return out;
    }
    int16_t ticks_ = 0, ms_ = 0;
};

struct LockCase {
    const char* what;
    int offset_frames;  // offset 01:00:00:ff
    int later_pieces;   // in-order quarter frames after the full time, up to the lock
    uint32_t cued_qf;   // where the cue stands before the lock, in quarter frames of the song
    uint32_t locked_qf; // where the time code is at the lock, in quarter frames of the song
};

TEST_F(MtcLock, TheSongStartsWhereTheTimeCodeIsAndTheStartNoticeSaysSo) {
    // The full time 01:00:00:00 leaves the assembler at 01:00:00:02 (432008 quarter frames);
    // the look-ahead is 120 quarter frames.
    const LockCase cases[] = {
        {"time code already past the offset", 0, 1, 432008 + 120 - 432000, 432009 - 432000},
        {"time code reaching the offset", 10, 32, 432008 + 120 - 432040, 0},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.what);
        manager_->STOPMIDICLOCK();
        manager_->SETMTCOFFSETMIDI(1, 0, 0, int16_t(c.offset_frames));
        feed(frames(1, 0, 0, 0));
        const double ms_per_qf = double(1000.0f / 120.0f);
        ASSERT_EQ(manager_->INFOMIDI(MS_MSECTIME), int32_t(c.cued_qf * ms_per_qf));
        host_.clear();
        for (int i = 0; i < c.later_pieces; ++i) feed({0xF1, uint8_t((i % 8) << 4)});
        ASSERT_EQ(manager_->INFOMIDI(MS_RUNNING), 1);
        const uint32_t ms = uint32_t(c.locked_qf * ms_per_qf);
        const uint32_t ticks = uint32_t(uint64_t(ms) * 120 * 480 / 60000);
        EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), int32_t(ms));
        EXPECT_EQ(manager_->INFOMIDI(MS_TICKTIME), int32_t(ticks));
        const auto by_ticks = host_.notices(5, PXM_CLOCKSTART);
        const auto by_ms = host_.notices(6, PXM_CLOCKSTART);
        ASSERT_EQ(by_ticks.size(), 1u);
        ASSERT_EQ(by_ms.size(), 1u);
        EXPECT_EQ(by_ticks[0].lparam, int64_t(ticks));
        EXPECT_EQ(by_ms[0].lparam, int64_t(ms));
        // The next quarter frame moves the song on from there, not back from the cue.
        feed({0xF1, uint8_t((c.later_pieces % 8) << 4)});
        EXPECT_EQ(manager_->INFOMIDI(MS_MSECTIME), int32_t((c.locked_qf + 1) * ms_per_qf));
    }
}

} // namespace
} // namespace midiplx::test
