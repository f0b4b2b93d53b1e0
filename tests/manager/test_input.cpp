// The input path: bytes from a driver become records in every client's input ring and in the
// thru ring; the readers of the input ring; the input-port setters.
#include "support.h"

namespace midiplx::test {
namespace {

class Input : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        fake_->in_ports = 2;
        settings_with_fake();
        make_manager();
        manager_->SETSETUPMIDI(90);
        use_timer(1);
    }
    Ring& in_of(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2]; }
    void feed(std::initializer_list<uint8_t> bytes, int16_t port = 0) {
        for (uint8_t b : bytes) fake_->callback(b, port);
    }
    // Every record waiting in a client's ring, read through the exports.
    std::vector<std::vector<uint8_t>> records(int16_t handle) {
        std::vector<std::vector<uint8_t>> out;
        while (int16_t n = manager_->GETMIDIMESSAGEINLENGTH(handle)) {
            std::vector<uint8_t> r(size_t(n) + 4, 0xEE);
            EXPECT_EQ(manager_->GETMIDIMESSAGEIN(handle, r.data(), int16_t(r.size())), n);
            r.resize(size_t(n));
            out.push_back(r);
        }
        return out;
    }
    using Records = std::vector<std::vector<uint8_t>>;
    static std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    size_t inputs(uint16_t window) { return host_.notices(window, PXM_INPUT).size(); }
    // The thru ring, drained by the next interrupt to the destination ports.
    std::vector<FakeSent> echoed() {
        clear_sent();
        step(6);
        return sent_records();
    }
};

TEST_F(Input, RunningStatusNotesReachTheRingWithTheirTicksAndOneNotice) {
    const int16_t seq = open_client(5, CF_TICKTIME);
    ASSERT_EQ(start_clock(), 1);
    step(30);
    host_.clear();
    const uint32_t t1 = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
    feed({0x90, 60, 100});
    step(25);
    const uint32_t t2 = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
    ASSERT_NE(t1, t2);
    feed({61, 100}); // running status: stamped when its first data byte came
    EXPECT_EQ(records(seq), (Records{cat(cat({0x90, 0}, le32(t1)), {60, 100}),
                                     cat(cat({0x90, 0}, le32(t2)), {61, 100})}));
    EXPECT_EQ(host_.notices(5, PXM_INPUT),
              (std::vector<Notice>{{5, PXM_INPUT, uint16_t(seq), 0, false}}));
}

TEST_F(Input, RecordsCarryTheTimeTheClientsFlagsAskFor) {
    const int16_t ticks = open_client(5, CF_TICKTIME);
    const int16_t ms = open_client(6, CF_MSECTIME);
    const int16_t now = open_client(7, CF_IMMEDIATE);
    ASSERT_EQ(start_clock(), 1);
    step(500);
    const uint32_t t = uint32_t(manager_->INFOMIDI(MS_TICKTIME));
    const uint32_t m = uint32_t(manager_->INFOMIDI(MS_MSECTIME));
    ASSERT_NE(t, m);
    feed({0xC2, 5}, 1);
    EXPECT_EQ(records(ticks), (Records{cat(cat({0xC2, 1}, le32(t)), {5})}));
    EXPECT_EQ(records(ms), (Records{cat(cat({0xC2, 1}, le32(m)), {5})}));
    EXPECT_EQ(records(now), (Records{{0xC2, 1, 5}}));
    // Stopped: the stamp is where the last start began.
    manager_->STOPMIDICLOCK();
    feed({0xC2, 6}, 1);
    EXPECT_EQ(records(ticks), (Records{cat(cat({0xC2, 1}, le32(0)), {6})}));
}

TEST_F(Input, ChannelOverrideAppliesToRingAndThru) {
    const int16_t c = open_client(5, CF_IMMEDIATE);
    ASSERT_EQ(manager_->SETMIDIINTHRU(0, 1), 1);
    manager_->SETMIDIINCHANNEL(0, 3);
    feed({0x91, 60, 100});
    EXPECT_EQ(records(c), (Records{{0x93, 0, 60, 100}}));
    const std::vector<FakeSent> out = echoed();
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].port, 1);
        EXPECT_EQ(out[i].byte, (std::vector<uint8_t>{0x93, 60, 100}[i]));
    }
    // Thru off for all ports: nothing echoed, the ring still hears it.
    manager_->SETMIDITHRU(0);
    feed({0x91, 61, 1});
    EXPECT_TRUE(echoed().empty());
    EXPECT_EQ(records(c), (Records{{0x93, 0, 61, 1}}));
}

struct FilterCase {
    uint16_t filter;
    std::vector<uint8_t> bytes;
    size_t records;
};

TEST_F(Input, FiltersLetThroughTheirKindsOnly) {
    const int16_t c = open_client(5, CF_IMMEDIATE);
    const FilterCase cases[] = {
        {0x00FF,
         {0x90, 1, 2, 0x80, 1, 0, 0xB0, 7, 9, 0xE0, 0, 64, 0xC0, 3, 0xD0, 9, 0xA0, 1, 2},
         7},
        {0x00FE, {0x90, 1, 2, 0x80, 1, 0, 0xB0, 7, 9, 0xB0, 8, 1}, 2},
        {0x0001, {0x90, 1, 2, 0xB0, 7, 9, 0xE0, 0, 64, 0x91, 3, 4}, 2},
        {0x0010, {0xA0, 1, 2, 0xD0, 9, 0xC0, 3}, 2},
        {0x007F, {0xF0, 1, 2, 0xF7, 0xC0, 3}, 1},
        {0x0000, {0x90, 1, 2, 0xF0, 1, 0xF7}, 0},
    };
    for (const FilterCase& fc : cases) {
        SCOPED_TRACE(fc.filter);
        manager_->SETMIDIINFILTERS(0, fc.filter);
        for (uint8_t b : fc.bytes) fake_->callback(b, 0);
        Records got = records(c);
        EXPECT_EQ(got.size(), fc.records);
        for (const auto& r : got) EXPECT_EQ(r[1], 0);
    }
}

TEST_F(Input, SystemExclusiveReachesEveryRingAndIsNotEchoed) {
    const int16_t plain = open_client(5, CF_IMMEDIATE);
    const int16_t timed = open_client(6, CF_TICKTIME);
    const int16_t sysex = open_client(7, CF_SYSEXONLY);
    host_.clear();
    feed({0xF0, 0x41, 0x10, 0xF7, 0x90, 60, 1});
    EXPECT_TRUE(echoed().size() == 3u); // only the note
    EXPECT_EQ(hex(in_of(plain).contents()), "F0 00 41 10 F7 00 90 00 3C 01");
    EXPECT_EQ(hex(in_of(timed).contents()),
              "F0 00 00 00 00 00 41 10 F7 00 00 00 00 00 90 00 00 00 00 00 3C 01");
    EXPECT_EQ(hex(in_of(sysex).contents()), "F0 00 41 10 F7 00");
    // The start, the end and the message after the end each announce themselves, even to a
    // ring that was not empty.
    EXPECT_EQ(inputs(5), 3u);
    EXPECT_EQ(inputs(6), 3u);
    EXPECT_EQ(inputs(7), 2u);
    // Read as records: the exclusive's data bytes follow its start.
    EXPECT_EQ(records(sysex), (Records{{0xF0, 0, 0x41, 0x10}, {0xF7, 0}}));
}

TEST_F(Input, ACutShortMessageIsReportedAndWhatFollowsIsDelivered) {
    const int16_t c = open_client(5, CF_IMMEDIATE);
    host_.clear();
    feed({0x90, 60, 0xB0, 7, 1});
    EXPECT_EQ(host_.notices(90, PXM_STATUS),
              (std::vector<Notice>{{90, PXM_STATUS, PXST_INCOMPLETE, 0, false}}));
    EXPECT_EQ(manager_->INFOMIDI(MS_LASTERROR), PXST_INCOMPLETE);
    // A system exclusive without its end, then a note: the note arrives.
    feed({0xF0, 0x43, 0x12, 0x90, 64, 90});
    EXPECT_EQ(records(c), (Records{{0xB0, 0, 7, 1}, {0xF0, 0, 0x43, 0x12}, {0x90, 0, 64, 90}}));
    // Data bytes with no status in force, and from a port that does not exist, are dropped.
    manager_->SETMIDIINFILTERS(0, 0);
    feed({0x90, 1, 2});
    manager_->SETMIDIINFILTERS(0, 0xFF);
    feed({3, 4});
    feed({0x90, 1, 2}, 2);
    feed({0x90, 1, 2}, -1);
    EXPECT_TRUE(records(c).empty());
}

TEST_F(Input, AFullRingDropsTheMessageAndSaysSo) {
    make_manager();
    Ring in(10), out(64), in2(64), out2(64);
    const int16_t small = manager_->OPENMIDI(1, 5, CF_IMMEDIATE, in.get(), out.get());
    const int16_t big = manager_->OPENMIDI(1, 6, CF_IMMEDIATE, in2.get(), out2.get());
    manager_->SETSETUPMIDI(90);
    host_.clear();
    // Four bytes per record, one byte of the ring kept free: two fit in ten, the third does not.
    feed({0x90, 1, 1, 2, 2, 3, 3, 4, 4});
    EXPECT_EQ(hex(in.contents()), "90 00 01 01 90 00 02 02");
    EXPECT_EQ(in2.contents().size(), 16u);
    EXPECT_EQ(host_.notices(90, PXM_STATUS),
              (std::vector<Notice>{{90, PXM_STATUS, PXST_INPUTOVERRUN, small, false}}));
    // Read, there is room again; the indices stay inside the ring.
    EXPECT_EQ(records(small).size(), 2u);
    feed({5, 5});
    EXPECT_EQ(hex(in.contents()), "90 00 05 05");
    EXPECT_LT(in->write, in->size);
    (void)big;
}

struct LengthCase {
    int16_t flags;
    std::vector<uint8_t> ring;
    int16_t length;
};

TEST_F(Input, MessageLengthCountsTheWholeRecordUpToTheWriteIndex) {
    const LengthCase cases[] = {
        {CF_TICKTIME, {0x90, 0, 1, 2, 3, 4, 60, 100}, 8},
        {CF_IMMEDIATE, {0x90, 0, 60, 100, 0xC0, 0, 5}, 4},
        {CF_IMMEDIATE, {0xC0, 0, 5}, 3},
        {CF_IMMEDIATE, {0xF0, 0, 0x41, 0x10}, 4}, // the last byte before write counts
        {CF_IMMEDIATE, {0xF0, 0, 0x41, 0xF7, 0}, 3},
        {CF_MSECTIME, {0xF0, 1, 0x80, 0x81, 0x82, 0x83, 9}, 7}, // time bytes are not data
        {CF_IMMEDIATE, {0x10, 0x11, 0x12}, 3},
        {CF_IMMEDIATE, {0x10, 0xF7, 0}, 1},
        {CF_IMMEDIATE, {0x90, 0, 60}, 0}, // not all published
        {CF_IMMEDIATE, {}, 0},
    };
    make_manager();
    for (const LengthCase& lc : cases) {
        SCOPED_TRACE(hex(lc.ring));
        Ring in(32), out(32);
        const int16_t h = manager_->OPENMIDI(1, 5, lc.flags, in.get(), out.get());
        for (uint8_t b : lc.ring) in.put({b});
        EXPECT_EQ(manager_->GETMIDIMESSAGEINLENGTH(h), lc.length);
        manager_->CLOSEMIDI(h);
    }
    EXPECT_EQ(manager_->GETMIDIMESSAGEINLENGTH(MIDIPLX_HANDLE_BASE + 3), 0);
}

TEST_F(Input, ASmallBufferTakesPartOfAnExclusiveButPassesOverAShortMessage) {
    const int16_t c = open_client(5, CF_IMMEDIATE);
    feed({0xF0, 1, 2, 3, 4, 0xF7, 0x90, 60, 100, 0xC0, 9});
    uint8_t b[3] = {};
    EXPECT_EQ(manager_->GETMIDIMESSAGEIN(c, b, 3), 3);
    EXPECT_EQ(hex({b[0], b[1], b[2]}), "F0 00 01");
    EXPECT_EQ(manager_->GETMIDIMESSAGEIN(c, b, 3), 3);
    EXPECT_EQ(hex({b[0], b[1], b[2]}), "02 03 04");
    EXPECT_EQ(manager_->GETMIDIMESSAGEIN(c, b, 3), 2); // F7 00
    EXPECT_EQ(manager_->GETMIDIMESSAGEIN(c, b, 2), 2); // 90 00, the rest passed over
    EXPECT_EQ(records(c), (Records{{0xC0, 0, 9}}));
}

TEST_F(Input, ThruAtStartUpObeysADriverThatForbidsIt) {
    manager_.reset();
    for (int16_t no_thru : {0, 1}) {
        SCOPED_TRACE(no_thru);
        fake_->no_thru = no_thru;
        make_manager();
        const int16_t c = open_client(5, CF_IMMEDIATE);
        EXPECT_EQ(manager_->GETMIDIINTHRU(0), no_thru ? -1 : 0);
        feed({0x90, 60, 100});
        EXPECT_EQ(echoed().size(), no_thru ? 0u : 3u);
        manager_->CLOSEMIDI(c);
        manager_.reset();
    }
}

TEST_F(Input, ThruToAMissingInputPortFails) {
    open_client(5, CF_IMMEDIATE);
    host_.clear();
    for (int16_t port : {int16_t(-1), int16_t(2), int16_t(16)}) {
        EXPECT_EQ(manager_->SETMIDIINTHRU(port, 1), -1);
        EXPECT_EQ(manager_->SETMIDIINTHRU(port, 0), -1);
    }
    EXPECT_TRUE(host_.notices(90, PXM_SETTING).empty());
    EXPECT_EQ(manager_->SETMIDIINTHRU(1, 1), 1);
    EXPECT_EQ(manager_->GETMIDIINTHRU(1), 1);
}

} // namespace
} // namespace midiplx::test
