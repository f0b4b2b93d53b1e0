// The input drain on a ring whose indices are not inside it: nothing is read, and the drain
// ends. Each case runs in a child process with a deadline, because the fault is a loop that
// never ends.
#include "support.h"

#include "ring_io.h"

#include <unistd.h>

namespace virella::test {
namespace {

class InputBounds : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        set_track(0, track_of({ev(0x90, 0, 60, 1)}, 1920));
        open();
    }
};

TEST_F(InputBounds, WriteIndexPastTheRingsSizeIsNotFollowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RINGBUF* ring = engine_->sequencer_in();
    const uint16_t size = layouts::ring::load_size(ring);
    for (const uint16_t write : {size, uint16_t(size + 1), uint16_t(0xFFFF)}) {
        SCOPED_TRACE(write);
        ring_io::reset(ring);
        // A note-on, then bytes that look like exclusive data up to the bad index.
        ASSERT_TRUE(ring_io::put(ring, {{0x90, 0, 0x10, 0, 0, 0, 60, 100}}));
        std::fill(ringbuf_data(ring) + 8, ringbuf_data(ring) + size, uint8_t(0x11));
        layouts::ring::store_write(ring, write);
        EXPECT_EXIT(
            {
                alarm(20);
                engine_->drain_input();
                const bool untouched = layouts::ring::load_read(ring) == 0 &&
                                       layouts::ring::load_write(ring) == write &&
                                       view_.commands.empty();
                std::_Exit(untouched ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
    // With the index back inside the ring, the message is read.
    layouts::ring::store_write(ring, 8);
    engine_->drain_input();
    EXPECT_EQ(view_.commands, (std::vector<std::pair<uint16_t, uint32_t>>{{1200, 60 * 256 + 100}}));
    EXPECT_TRUE(ring_io::empty(ring));
}

} // namespace
} // namespace virella::test
