// The status window's texts and the error counters.
#include "status_texts.h"

#include <gtest/gtest.h>

namespace virella::setup {
namespace {

// The position, time code and sync texts are plain functions compared with numbers worked by hand,
// so no window or service is involved. Positions arrive as running totals, in ticks, milliseconds
// or parts of a frame, and leave as zero-padded fields. ErrorCounts is the one piece with state:
// codes go in through count and come out through value until clear.
TEST(StatusTexts, PositionsCountBarsAndBeatsFromOne) {
    EXPECT_EQ(tick_position_text(0, 4), "0001:01:000");
    // At 480 ticks to the beat this is two whole bars, three beats and 17 ticks, so bar 3, beat 4;
    // the ticks alone start from 0.
    EXPECT_EQ(tick_position_text(480 * 4 * 2 + 480 * 3 + 17, 4), "0003:04:017");
    EXPECT_EQ(tick_position_text(480 * 3, 3), "0002:01:000");
    EXPECT_EQ(ms_position_text(0), "0000:00:00:000");
    EXPECT_EQ(ms_position_text(((2 * 60 + 3) * 60 + 4) * 1000 + 56), "0002:03:04:056");
}

TEST(StatusTexts, TimeCodeAtEachFrameRate) {
    struct Case {
        uint32_t frames;
        int rate;
        const char* text;
    };
    const Case cases[] = {
        {0, 25, "0000:00:00:00"},
        {25 * 61 + 24, 25, "0000:01:01:24"},
        {24 * 3600, 24, "0001:00:00:00"},
        {30 * 60 - 1, 30, "0000:00:59:29"},
        // Drop-frame: the first minute has all 1800 frames, the next ones skip 00 and 01.
        {1799, 29, "0000:00:59:29"},
        {1800, 29, "0000:01:00:02"},
        {1800 + 1797, 29, "0000:01:59:29"},
        {1800 + 1798, 29, "0000:02:00:02"},
        {1800 + 8 * 1798, 29, "0000:09:00:02"},
        {17982 - 1, 29, "0000:09:59:29"},
        {17982, 29, "0000:10:00:00"}, // each tenth minute keeps its 00 and 01
        {17982 + 1800, 29, "0000:11:00:02"},
        {6 * 17982, 29, "0001:00:00:00"},
    };
    // Four counts make one frame, and the added 3 is the largest remainder that must still be
    // dropped: frame 1799 goes in as 7199.
    for (const Case& c : cases)
        EXPECT_EQ(frame_position_text(c.frames * 4 + 3, c.rate), c.text)
            << c.frames << " frames at " << c.rate;
}

TEST(StatusTexts, SyncLines) {
    EXPECT_EQ(sync_status_text(1, 30), "MTC Locked (30 Non-Drop fps)");
    EXPECT_EQ(sync_status_text(1, 29), "MTC Locked (30 Drop fps)");
    EXPECT_EQ(sync_status_text(1, 25), "MTC Locked (25 fps)");
    EXPECT_EQ(sync_status_text(15, 25), "MTC Lock Lost");
    EXPECT_EQ(sync_status_text(0x2A, 25), "MTC Message 2A");
    EXPECT_EQ(syncing_text(24), "Syncing MTC (24 fps)");
}

TEST(StatusTexts, StatusCodesCountUnderTheirCounterAndTheRestUnderTheLast) {
    ErrorCounts counts;
    // Codes 6, 9 and 64 share counter 6, which therefore ends at 3, while the repeated 3 gives
    // counter 3 its 2.
    for (int code : {1, 3, 3, 5, 6, 9, 64}) EXPECT_TRUE(counts.count(code)) << code;
    for (int code : {0, 65, 0x42, 0x43}) EXPECT_FALSE(counts.count(code)) << code;
    const uint16_t expected[6] = {1, 0, 2, 0, 1, 3};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(counts.value(i), expected[i - 1]) << "counter " << i;
    // The labels are indexed from 0 but the counters from 1, so index 5 names counter 6.
    EXPECT_STREQ(error_labels[5], "Other Error Condition");
    counts.clear();
    EXPECT_EQ(counts.value(6), 0);
}

} // namespace
} // namespace virella::setup
