// The tempo map is read from the copy taken at its hand-over: whatever the owner writes into its
// buffer afterwards (an edit caught half done) changes neither the playing clock nor a position
// walk until the buffer is handed over again, and then the whole new map is in force at once.
#include "support.h"

#include <cstring>
#include <functional>

namespace midiplx::test {
namespace {

struct Entry {
    uint8_t kind;
    uint32_t time;
    uint16_t value;
};

constexpr uint16_t map_ring_size = 64;

// Rewrites the whole map in r from its start and publishes it.
void write_map(Ring& r, std::initializer_list<Entry> entries) {
    ring::store_write(r.get(), 0);
    for (const Entry& e : entries) {
        std::vector<uint8_t> t = le32(e.time);
        r.put({e.kind, t[0], t[1], t[2], t[3], uint8_t(e.value), uint8_t(e.value >> 8)});
    }
    r.put({CONDUCTOR_END});
}

void write_entry(Ring& r, int slot, Entry e) {
    uint8_t* p = r.data() + 7 * slot;
    std::vector<uint8_t> t = le32(e.time);
    const uint8_t bytes[7] = {
        e.kind, t[0], t[1], t[2], t[3], uint8_t(e.value), uint8_t(e.value >> 8)};
    std::memcpy(p, bytes, sizeof bytes);
}

void map_a(Ring& r) {
    write_map(
        r, {{CONDUCTOR_TEMPO, 0, 120}, {CONDUCTOR_TEMPO, 960, 60}, {CONDUCTOR_TEMPO, 1920, 240}});
}
void map_b(Ring& r) {
    write_map(
        r,
        {{CONDUCTOR_TEMPO, 0, 120}, {CONDUCTOR_TEMPO, 1200, 90}, {CONDUCTOR_BEATTICKS, 2000, 240}});
}

// States of map A its owner can leave in the buffer while changing it.
struct Garble {
    const char* name;
    std::function<void(Ring&)> apply;
};

const Garble garbles[] = {
    // An insert whose new entry is written before the entries after it have moved up.
    {"entry written over one not yet moved",
     [](Ring& r) {
         write_entry(r, 1, {CONDUCTOR_TEMPO, 500, 30});
     }},
    // The end entry overwritten and the write index moved before the rest is in place.
    {"end overwritten, rest not yet written",
     [](Ring& r) {
         write_entry(r, 3, {CONDUCTOR_TEMPO, 2000, 200});
         write_entry(r, 4, {CONDUCTOR_TEMPO, 2100, 20});
         ring::store_write(r.get(), 35);
     }},
    // The header being rewritten: a size that shows only the first entry.
    {"size field rewritten", [](Ring& r) { r->size = 7; }},
};

class TempoHandOver : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        settings_with_fake();
        handle_ = open_client(5, CF_TICKTIME);
        use_timer(1);
    }
    Ring& buffer() {
        rings_.push_back(std::make_unique<Ring>(map_ring_size));
        return *rings_.back();
    }
    int16_t hand_over(Ring& r) {
        return manager_->SETMIDITEMPOMAP(handle_, RingBlock{r.get(), r.block_bytes()});
    }
    // Song ms of a walk to the tick target.
    uint32_t walk_to(uint32_t target) {
        manager_->SETMIDITICKPOSITION(target);
        return uint32_t(manager_->INFOMIDI(MS_MSECTIME));
    }
    // Runs from zero for n interrupts, calling at(step) before each; the ticks and tempo after
    // each interrupt.
    std::vector<std::pair<uint32_t, int32_t>> run(int n, const std::function<void(int)>& at) {
        // Every run starts from the same rate, whatever the last one ended at.
        manager_->SETMIDIBPM(120);
        manager_->SETFLAGSMIDI(MS_TICKSPERBEAT, 480);
        manager_->REWINDMIDI();
        EXPECT_EQ(start_clock(), 1);
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (int i = 0; i < n; ++i) {
            at(i);
            step();
            out.emplace_back(uint32_t(manager_->INFOMIDI(MS_TICKTIME)), manager_->INFOMIDI(MS_BPM));
        }
        manager_->STOPMIDICLOCK();
        return out;
    }
    int16_t handle_ = 0;
};

TEST_F(TempoHandOver, AWalkReadsTheMapAsItWasHandedOver) {
    for (const Garble& g : garbles) {
        SCOPED_TRACE(g.name);
        Ring& clean = buffer();
        map_a(clean);
        ASSERT_EQ(hand_over(clean), 1);
        const uint32_t ms_a = walk_to(2400);

        Ring& x = buffer();
        map_a(x);
        ASSERT_EQ(hand_over(x), 1);
        g.apply(x);
        EXPECT_EQ(walk_to(2400), ms_a);
        EXPECT_EQ(manager_->INFOMIDI(MS_BPM), 240);

        // Handed over again, the buffer's present bytes are the map: as a fresh buffer holding
        // the same bytes gives.
        Ring& same = buffer();
        std::memcpy(same.get(), x.get(), x.block_bytes());
        ASSERT_EQ(hand_over(same), 1);
        const uint32_t ms_same = walk_to(2400);
        ASSERT_EQ(hand_over(x), 1);
        EXPECT_EQ(walk_to(2400), ms_same);
        EXPECT_NE(ms_same, ms_a);
    }
}

// The copy never reaches past the block the owner handed over, whatever its header says.
TEST_F(TempoHandOver, AHeaderClaimingMoreThanItsBlockIsTakenWithoutEntries) {
    struct Case {
        size_t block_bytes;
        uint16_t write;
        uint32_t ms; // of a walk to tick 2400
    };
    const Case cases[] = {
        {RINGBUF_BLOCK_SIZE(map_ring_size), 22, 3250},       // the whole map: 1000 + 2000 + 250 ms
        {RINGBUF_HEADER_SIZE + map_ring_size - 1, 22, 2500}, // size field past the block
        {RINGBUF_HEADER_SIZE, 22, 2500},                     // no data bytes at all
        {RINGBUF_BLOCK_SIZE(map_ring_size), 0xFFFF, 3250}, // write index past the size: to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.block_bytes << " bytes, write " << c.write);
        Ring& r = buffer();
        map_a(r);
        ring::store_write(r.get(), c.write);
        manager_->SETMIDIBPM(120); // the rate a walk without entries keeps
        ASSERT_EQ(manager_->SETMIDITEMPOMAP(handle_, RingBlock{r.get(), c.block_bytes}), 1);
        EXPECT_EQ(walk_to(2400), c.ms);
    }
}

TEST_F(TempoHandOver, WhilePlayingEveryTickFollowsTheOldMapOrTheNewOneNeverAMix) {
    constexpr int handed_at = 1500, garbled_at = 300, length = 3000;
    // The reference: map A in one buffer, then map B from another at handed_at.
    Ring& first = buffer();
    Ring& second = buffer();
    map_a(first);
    map_b(second);
    ASSERT_EQ(hand_over(first), 1);
    const auto expected = run(length, [&](int i) {
        if (i == handed_at) {
            ASSERT_EQ(hand_over(second), 1);
        }
    });

    // One buffer: map A, left half changed from garbled_at, map B written whole and handed over
    // again at handed_at.
    Ring& x = buffer();
    map_a(x);
    ASSERT_EQ(hand_over(x), 1);
    const auto got = run(length, [&](int i) {
        if (i == garbled_at) garbles[0].apply(x);
        if (i == garbled_at + 400) garbles[1].apply(x);
        if (i == handed_at) {
            map_b(x);
            ASSERT_EQ(hand_over(x), 1);
        }
    });
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i]) << "interrupt " << i;
    }
    // Both maps were in force in their turn: 60 BPM from A before, 90 BPM from B after.
    EXPECT_EQ(expected[handed_at - 1].second, 60);
    EXPECT_EQ(expected[length - 1].second, 90);
}

} // namespace
} // namespace midiplx::test
