// The message-length table: every kind of status byte, and the ring records' channel rule.
#include <layouts/midi_length.h>

#include <gtest/gtest.h>

namespace {

struct LengthCase {
    uint8_t status;
    int message; // bytes of the message, status included; 0 = no fixed length
    int data;    // the ring records' data bytes; -1 = variable
};

const LengthCase length_cases[] = {
    {0x80, 3, 2},  {0x8F, 3, 2},  {0x90, 3, 2},  {0xA5, 3, 2},  {0xB0, 3, 2},  {0xC0, 2, 1},
    {0xCF, 2, 1},  {0xD3, 2, 1},  {0xE0, 3, 2},  {0xEF, 3, 2},  {0xF0, 0, -1}, {0xF1, 2, -1},
    {0xF2, 3, -1}, {0xF3, 2, -1}, {0xF4, 0, -1}, {0xF5, 0, -1}, {0xF6, 1, -1}, {0xF7, 0, -1},
    {0xF8, 1, -1}, {0xFA, 1, -1}, {0xFC, 1, -1}, {0xFE, 1, -1}, {0xFF, 1, -1}, {0x00, 0, -1},
    {0x3C, 0, -1}, {0x7F, 0, -1},
};

TEST(MidiLength, EachKindOfStatusHasItsLength) {
    for (const LengthCase& c : length_cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "status 0x" << int(c.status));
        EXPECT_EQ(midi_message_length(c.status), c.message);
        EXPECT_EQ(midi_data_length(c.status), c.data);
    }
}

TEST(MidiLength, ChannelMessagesTakeTheirLengthFromTheHighNibbleAlone) {
    // 0x8 0x9 0xA 0xB 0xC 0xD 0xE
    const int by_kind[7] = {3, 3, 3, 3, 2, 2, 3};
    for (int status = 0x80; status < 0xF0; ++status) {
        SCOPED_TRACE(status);
        EXPECT_EQ(midi_message_length(uint8_t(status)), by_kind[(status >> 4) - 8]);
        EXPECT_TRUE(midi_is_channel_status(uint8_t(status)));
        EXPECT_FALSE(midi_is_realtime(uint8_t(status)));
    }
    for (int b = 0; b < 0x80; ++b) EXPECT_FALSE(midi_is_channel_status(uint8_t(b)));
    for (int status = 0xF0; status < 0x100; ++status) {
        EXPECT_FALSE(midi_is_channel_status(uint8_t(status)));
        EXPECT_EQ(midi_is_realtime(uint8_t(status)) != 0, status >= 0xF8);
    }
}

} // namespace
