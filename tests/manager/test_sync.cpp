// Synchronisation from the sync port: MIDI clock, song position pointers and MIDI time code.
#include "support.h"

namespace midiplx::test {
namespace {

class Sync : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        fake_->in_ports = 2;
        settings_with_fake();
        seq_ = open_client(5, CF_TICKTIME);
        manager_->SETSETUPMIDI(90);
        use_timer(1);
    }
    void feed(std::initializer_list<uint8_t> bytes, int16_t port = 0) {
        for (uint8_t b : bytes) fake_->callback(b, port);
    }
    int32_t info(int16_t selector) { return manager_->INFOMIDI(selector); }
    Ring& out_of(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2 + 1]; }
    // The eight quarter frames of a time at a rate code (0 24, 1 25, 2 30 drop-frame, 3 30).
    static std::vector<uint8_t> frames(int h, int m, int s, int f, int rate) {
        const int v[8] = {f & 15, f >> 4, s & 15, s >> 4,
                          m & 15, m >> 4, h & 15, (h >> 4) | (rate << 1)};
        std::vector<uint8_t> out;
        for (int n = 0; n < 8; ++n) {
            out.push_back(0xF1);
            out.push_back(uint8_t(n << 4 | v[n]));
        }
        return out;
    }
    void feed(const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes) fake_->callback(b, 0);
    }
    int16_t seq_ = 0;
};

TEST_F(Sync, MidiClockStartsOnTheFirstClockAndCountsTwentyTicksEach) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 1);
    ASSERT_EQ(info(MS_SYNCMODE), 1);
    host_.clear();
    feed({0xFA});
    EXPECT_EQ(info(MS_RUNNING), 0); // pending until the first clock
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTART),
              (std::vector<Notice>{{5, PXM_CLOCKSTART, 1, 0, false}}));
    for (int i = 0; i < 24; ++i) {
        feed({0xF8});
        step(7); // the tick routine does not count ticks in this mode
        EXPECT_EQ(info(MS_TICKTIME), 20 * i) << i;
    }
    EXPECT_EQ(info(MS_RUNNING), 1);
    EXPECT_EQ(info(MS_TICKTIME), 460);
    EXPECT_EQ(info(MS_MSECTIME), 24 * 7);
    // Clock bytes from another port are not the sync port's.
    feed({0xF8, 0xFC}, 1);
    EXPECT_EQ(info(MS_TICKTIME), 460);
    host_.clear();
    feed({0xFC});
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTOP),
              (std::vector<Notice>{{5, PXM_CLOCKSTOP, 0, 460, false}}));
}

// Clock bytes near the largest position stop there instead of wrapping to the song's start.
TEST_F(Sync, MidiClockTicksStopAtTheLimit) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 1);
    manager_->SETMIDITICKPOSITION(0xFFFFFFC0u);
    feed({0xFB, 0xF8}); // continue from there; the first clock only starts the song
    ASSERT_EQ(info(MS_RUNNING), 1);
    ASSERT_EQ(uint32_t(info(MS_TICKTIME)), 0xFFFFFFC0u);
    for (uint32_t want : {0xFFFFFFD4u, 0xFFFFFFE8u, 0xFFFFFFFCu, 0xFFFFFFFFu, 0xFFFFFFFFu}) {
        feed({0xF8});
        EXPECT_EQ(uint32_t(info(MS_TICKTIME)), want);
    }
}

TEST_F(Sync, AStopBeforeTheFirstClockEndsThePendingStart) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 1);
    host_.clear();
    feed({0xFA, 0xFC});
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTOP).size(), 1u);
    feed({0xF8, 0xF8, 0xF8});
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(info(MS_TICKTIME), 0);
    // Without a timed client, real-time bytes do nothing.
    manager_->CLOSEMIDI(seq_);
    open_client(6, CF_IMMEDIATE);
    feed({0xFA, 0xF8});
    EXPECT_EQ(info(MS_RUNNING), 0);
}

TEST_F(Sync, FollowingStartAndStopInInternalMode) {
    feed({0xFA});
    EXPECT_EQ(info(MS_RUNNING), 0); // not followed unless asked
    manager_->SETFLAGSMIDI(MS_FOLLOWSTARTSTOP, 1);
    feed({0xFA});
    EXPECT_EQ(info(MS_RUNNING), 1);
    step(100);
    EXPECT_EQ(info(MS_MSECTIME), 100);
    feed({0xFC});
    EXPECT_EQ(info(MS_RUNNING), 0);
}

TEST_F(Sync, SongPositionWhileRunningKeepsTheQueuedNotesAndIsNotSentBack) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 1);
    manager_->SETFLAGSMIDI(MS_SENDCLOCK, 1);
    feed({0xFA, 0xF8, 0xF8});
    ASSERT_EQ(info(MS_RUNNING), 1);
    const uint8_t msg[7] = {0x80, 0x00, 0x10, 0, 0, 60, 0}; // a note-off due at tick 4096
    ASSERT_GT(manager_->STOREMIDIOUT(seq_, msg, 0), 0);
    const int16_t queued = manager_->OUTBUFFERSTATUS(seq_);
    clear_sent();
    feed({0xF2, 16, 1});
    EXPECT_EQ(info(MS_TICKTIME), 144 * 120);
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(seq_), queued);
    for (uint8_t b : sent()) EXPECT_NE(b, 0xF2);
    // Stopped, a pointer places the song as position setting does.
    manager_->STOPMIDICLOCK();
    feed({0xF2, 3, 0});
    EXPECT_EQ(info(MS_TICKTIME), 360);
    EXPECT_TRUE(out_of(seq_).contents().empty());
}

TEST_F(Sync, SongSelectFromTheSyncPortOnlyReachesTheClients) {
    feed({0xF3, 4}, 1);
    feed({0xF3, 5}, 0);
    uint8_t r[8] = {};
    ASSERT_EQ(manager_->GETMIDIMESSAGEIN(seq_, r, 8), 7);
    EXPECT_EQ(r[0], 0xF3);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[6], 5);
    EXPECT_EQ(manager_->GETMIDIMESSAGEINLENGTH(seq_), 0);
}

struct CountCase {
    int h, m, s, f, rate, frame_rate;
    int32_t raw_frames; // of the time two frames on, where the assembled time stands
};

TEST_F(Sync, AssembledTimeCodeCountsQuarterFramesAtEachRate) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    const CountCase cases[] = {
        {1, 0, 0, 0, 3, 30, 432008 / 4},
        {0, 10, 0, 0, 2, 29, (71928 + 8) / 4},
        {0, 1, 0, 0, 2, 29, (4 * (30 * 60 - 2) + 8) / 4},
        {2, 3, 4, 5, 0, 24, (4 * 24 * (7200 + 180 + 4) + 4 * 7) / 4},
        {0, 0, 59, 24, 1, 25, (4 * 25 * 59 + 4 * 26) / 4},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.frame_rate);
        manager_->STOPMIDICLOCK(); // back to idle: a complete time would wait for the offset
        feed(frames(c.h, c.m, c.s, c.f, c.rate));
        EXPECT_EQ(info(MS_FRAMERATE), c.frame_rate);
        EXPECT_EQ(info(MS_MTCRAWFRAMES), c.raw_frames);
        EXPECT_EQ(info(MS_MTCFRAMES), c.raw_frames); // not locked: the position
    }
}

TEST_F(Sync, PiecesOutOfOrderReturnToIdle) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    std::vector<uint8_t> q = frames(0, 0, 10, 0, 3);
    q.erase(q.begin() + 4, q.begin() + 6); // pieces 0, 1, 3, ...
    feed(q);
    feed({0xF1, 0x00, 0xF1, 0x10});
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(info(MS_MSECTIME), 0); // never cued
    EXPECT_TRUE(host_.notices(90, PXM_SYNCSTATUS).empty());
}

TEST_F(Sync, TimeCodeLocksAtTheOffsetAndIsLostAfterSilence) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    manager_->SETFLAGSMIDI(MS_MTCTHRU, 1);
    manager_->SETMTCOFFSETMIDI(1, 0, 0, 0);
    host_.clear();
    clear_sent();
    feed(frames(1, 0, 0, 0, 3));
    // Waiting, cued ahead by the look-ahead: (432008 + 120 - 432000) quarter frames.
    EXPECT_EQ(info(MS_MSECTIME), 1066);
    EXPECT_EQ(info(MS_RUNNING), 0);
    // Echoed at once to the sync port's thru destination.
    EXPECT_EQ(sent(), frames(1, 0, 0, 0, 3));
    feed({0xF1, 0x00});
    EXPECT_EQ(info(MS_RUNNING), 1);
    EXPECT_EQ(host_.notices(90, PXM_SYNCSTATUS),
              (std::vector<Notice>{{90, PXM_SYNCSTATUS, PXSYNC_LOCKED, 0, false}}));
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTART).size(), 1u);
    feed({0xF1, 0x10});
    EXPECT_EQ(info(MS_MSECTIME), 83); // 10 quarter frames from the offset
    EXPECT_EQ(info(MS_TICKTIME), 79); // 83 ms at 120 beats of 480
    EXPECT_EQ(info(MS_MTCFRAMES), (432000 + 10) / 4);
    step(200);
    EXPECT_EQ(info(MS_MSECTIME), 83); // time code alone moves the song
    step(299);
    EXPECT_EQ(info(MS_RUNNING), 1);
    host_.clear();
    step(1);
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(host_.notices(90, PXM_SYNCSTATUS),
              (std::vector<Notice>{{90, PXM_SYNCSTATUS, PXSYNC_LOST, 0, false}}));
    EXPECT_EQ(host_.notices(5, PXM_CLOCKSTOP).size(), 1u);
    EXPECT_EQ(info(MS_MTCRAWFRAMES), 0);
}

TEST_F(Sync, AWrongPieceWhileLockedStopsTheClock) {
    manager_->SETFLAGSMIDI(MS_SYNCMODE, 2);
    feed(frames(0, 0, 1, 0, 1));
    feed({0xF1, 0x00, 0xF1, 0x10});
    ASSERT_EQ(info(MS_RUNNING), 1);
    host_.clear();
    feed({0xF1, 0x30});
    EXPECT_EQ(info(MS_RUNNING), 0);
    EXPECT_EQ(host_.notices(90, PXM_STATUS),
              (std::vector<Notice>{{90, PXM_STATUS, PXST_MTCLOST, 0, false}}));
}

} // namespace
} // namespace midiplx::test
