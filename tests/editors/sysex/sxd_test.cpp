// The ".sxd" text files written and read, as tables of texts and the bytes they stand for.
#include "sysex/sxd_file.h"

#include <gtest/gtest.h>

#include <string>

namespace virella::sysex {
namespace {

using Blocks = std::vector<std::vector<uint8_t>>;

// Checks the text form in both directions: tables of blocks against the exact text written, and
// tables of texts against the blocks, or the error and its position, that reading gives. A round
// trip then joins writer and reader for lengths around the block size. The helper here supplies
// data bytes, masked to stay below 0x80, since a larger value would close a block when read back.
std::vector<uint8_t> counting(size_t n, uint8_t step = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * step) & 0x7F);
    return v;
}

// Each value is followed by a blank, and the end adds one more before F7, hence the two blanks. F0
// takes one of the sixteen places on the first line, so that line has room for 15 data bytes and
// the next for 16; the 32nd byte, index 31 with value 31 * 3 = 0x5d, opens the third.
TEST(SxdWrite, EachLineHoldsSixteenValuesTheFirstCountingTheF0) {
    const struct {
        const char* what;
        Blocks blocks;
        const char* text;
    } cases[] = {
        {"no data", {}, "F0  F7"},
        {"one byte", {{0x7f}}, "F0 7f  F7"},
        {"fifteen bytes fill the first line",
         {counting(15)},
         "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e  F7"},
        {"the sixteenth byte starts the second line",
         {counting(16)},
         "F0 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e \n0f  F7"},
        {"the 32nd byte starts the third line",
         {counting(32, 3)},
         "F0 00 03 06 09 0c 0f 12 15 18 1b 1e 21 24 27 2a \n"
         "2d 30 33 36 39 3c 3f 42 45 48 4b 4e 51 54 57 5a \n5d  F7"},
        {"blocks ended early are written as one message",
         {{0x41, 0x10}, {0x42}},
         "F0 41 10 42  F7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(write_sxd(SysexData::from_blocks(c.blocks)), c.text) << c.what;
}

// A closing value with nothing gathered since the last one adds no block. In "F0 01 02 F7 F0 03
// F7" the first F7 closes {01, 02}, the second F0 closes nothing, and 03 goes into the next block.
TEST(SxdRead, NumbersFillBlocksAndAValueFrom0x80ClosesOne) {
    const struct {
        const char* what;
        const char* text;
        Blocks blocks;
    } cases[] = {
        {"F0 and F7 alone give empty data", "F0 F7", {}},
        {"as written for no data", "F0  F7", {}},
        {"two bytes", "F0 41 10 F7", {{0x41, 0x10}}},
        {"any case, any blanks, CR LF lines", "f0\t41\r\n10 \r\n f7\r\n", {{0x41, 0x10}}},
        {"scanf's 0x prefix", "0xF0 0x7e 0X01 0xf7", {{0x7e, 0x01}}},
        {"a value of 0x80 or more closes the block, the next goes on in a new one",
         "F0 01 02 F7 F0 03 F7",
         {{0x01, 0x02}, {0x03}}},
        {"0x80 itself closes", "F0 7f 80 00", {{0x7f}, {0x00}}},
        {"a huge number closes like any other", "F0 01 123456789abcdef0123 02", {{0x01}, {0x02}}},
        {"a file that ends without its F7 keeps what it holds", "F0 01 02", {{0x01, 0x02}}},
        {"the last number cut short is still a number", "F0 01 4", {{0x01, 0x04}}},
    };
    for (const auto& c : cases) {
        const SxdRead r = read_sxd(c.text);
        ASSERT_TRUE(r.ok()) << c.what;
        // Compares the blocks and not just the bytes, as a close in the wrong place would leave
        // the bytes the same.
        EXPECT_EQ(r.data.blocks(), c.blocks) << c.what;
    }
}

// The position is the offset of the refused word's first character: in "F0 01\n1g F7" the line
// break is at 5 and "1g" starts at 6. A text that does not begin with F0 reports 0.
TEST(SxdRead, JunkIsRefusedWithTheWordThatIsNotANumber) {
    const struct {
        // A std::string and not a plain pointer, so that one row can carry a zero byte within its
        // ten characters.
        std::string text;
        SxdError error;
        size_t where;
    } cases[] = {
        {"", SxdError::no_start, 0},
        {" \n\t ", SxdError::no_start, 0},
        {"41 10 F7", SxdError::no_start, 0}, // its first byte would be lost
        {"F7 F0 01", SxdError::no_start, 0},
        {"F0 zz F7", SxdError::not_a_number, 3},
        {"F0 12, F7", SxdError::not_a_number, 3},
        {"F0 01\n1g F7", SxdError::not_a_number, 6},
        {"F0 -1 F7", SxdError::not_a_number, 3},
        {"F0 0x F7", SxdError::not_a_number, 3},
        {"F0 +1", SxdError::not_a_number, 3},
        {std::string("F0 01 \0 F7", 10), SxdError::not_a_number, 6},
        {"F0 \xff\xfe", SxdError::not_a_number, 3},
        {"hello", SxdError::not_a_number, 0},
    };
    for (const auto& c : cases) {
        const SxdRead r = read_sxd(c.text);
        EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
        EXPECT_EQ(r.where, c.where) << '"' << c.text << '"';
        // Values read before the bad word are dropped too, such as the 01 ahead of "1g".
        EXPECT_TRUE(r.data.empty()) << '"' << c.text << '"';
    }
}

TEST(SxdRead, AWordAtTheVeryEndIsReadWithinTheText) {
    // A view that ends inside a longer buffer: the reader must stop at its end.
    const std::string buffer = "F0 01 02zz";
    // The view ends after "02". A reader that ran on into the buffer would see "02zz" and refuse
    // it as no number.
    const SxdRead r = read_sxd(std::string_view(buffer).substr(0, 8));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data.bytes(), (std::vector<uint8_t>{0x01, 0x02}));
}

TEST(SxdFile, SeveralBlocksComeBackByteForByte) {
    // One below, at and one above a full block, then 1300 = 512 + 512 + 276 and four full blocks.
    for (size_t n : {size_t(511), size_t(512), size_t(513), size_t(1300), size_t(2048)}) {
        // 37 is odd, so the values repeat only after 128 bytes, and a lost or shifted byte shows.
        const std::vector<uint8_t> bytes = counting(n, 37);
        Blocks blocks;
        for (size_t i = 0; i < n; i += 512)
            blocks.emplace_back(bytes.begin() + std::ptrdiff_t(i),
                                bytes.begin() + std::ptrdiff_t(std::min(n, i + 512)));
        // The text carries no mark where a full block ended, so the reader has to start a new one
        // after 512 bytes by itself.
        const SxdRead r = read_sxd(write_sxd(SysexData::from_blocks(blocks)));
        ASSERT_TRUE(r.ok()) << n;
        EXPECT_EQ(r.data.bytes(), bytes) << n;
        EXPECT_EQ(r.data.blocks(), blocks) << n << " bytes in blocks of 512";
    }
}

// The bound counts data bytes, not words, and reaching it exactly is allowed. The position is that
// of the first value too many: in the second row the fourth value starts at 12, and in the third
// the fourth data value is the tenth word, at 27.
TEST(SxdRead, MoreDataThanTheBoundAreRefused) {
    const struct {
        const char* text;
        uint32_t bound;
        bool ok;
        size_t where;
    } cases[] = {
        {"F0 01 02 03 F7", 3, true, 0},
        {"F0 01 02 03 04 F7", 3, false, 12},
        {"F0 01 F7 F0 02 F7 F0 03 F7 04", 3, false, 27}, // counted over every block
        {"F0 01 02 03 F7 F7 F7", 3, true, 0},            // closing values are not data
    };
    for (const auto& c : cases) {
        const SxdRead r = read_sxd(c.text, c.bound);
        EXPECT_EQ(r.ok(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(r.error, SxdError::too_long) << c.text;
            EXPECT_EQ(r.where, c.where) << c.text;
            EXPECT_TRUE(r.data.empty()) << c.text;
        }
    }
}

} // namespace
} // namespace virella::sysex
