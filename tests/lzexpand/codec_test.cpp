// The SZDD codec: round trips over data of every shape, hand-made token streams that pin the
// window's start and fill, and damaged streams reported instead of half-expanded.
#include "bytes.h"

#include <lzexpand/lzexpand.h>

#include <gtest/gtest.h>

namespace {

using lz_test::bytes_of;
using lzexpand::Result;

struct RoundTrip {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<RoundTrip> round_trips() {
    std::vector<uint8_t> all_values(512);
    // The cast wraps at 256, so the second half repeats the first at a distance of 256 bytes.
    for (size_t i = 0; i < all_values.size(); ++i) all_values[i] = uint8_t(i);
    std::vector<uint8_t> far(20000);
    // A block repeated further back than the window reaches, and one just inside it.
    const std::vector<uint8_t> block = lz_test::mixed_data(300, 7);
    // The copies start at 0, 5000 and 9000. The second is 5000 bytes after the first, out of reach
    // of a 4096-byte window, while the third is 4000 after the second and can be matched. The rest
    // of the data stays zero.
    std::copy(block.begin(), block.end(), far.begin());
    std::copy(block.begin(), block.end(), far.begin() + 5000);
    std::copy(block.begin(), block.end(), far.begin() + 5000 + 4000);
    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", {0x00, 0xFF}},
        {"a run longer than one match", std::vector<uint8_t>(1000, 'x')},
        {"spaces, the window's own fill", std::vector<uint8_t>(40, ' ')},
        {"every byte value twice", all_values},
        {"text", bytes_of("Virella installs the suite. Virella installs the suite again.\r\n")},
        {"repeats near and beyond the window", far},
        {"mixed, larger than many windows", lz_test::mixed_data(200000, 1)},
    };
}

TEST(SzddCodec, EveryShapeOfDataComesBackUnchanged) {
    for (const RoundTrip& c : round_trips()) {
        const std::vector<uint8_t> packed = lzexpand::compress(c.data, 'x');
        ASSERT_TRUE(lzexpand::is_compressed(packed)) << c.name;
        // The character given to compress is stored in the header byte after the compression mode.
        EXPECT_EQ(packed[9], 'x') << c.name;
        std::vector<uint8_t> out;
        EXPECT_EQ(lzexpand::expand(packed, out), Result::ok) << c.name;
        EXPECT_EQ(out, c.data) << c.name;
    }
}

TEST(SzddCodec, RepeatedDataIsSmaller) {
    const std::vector<uint8_t> run(10000, 'x');
    // A match covers at most 18 bytes and costs two bytes plus a flag bit, so 10000 equal bytes
    // can shrink to about 1200, well under the limit of 2000.
    EXPECT_LT(lzexpand::compress(run).size(), run.size() / 5);
    const std::vector<uint8_t> mixed = lz_test::mixed_data(50000, 3);
    EXPECT_LT(lzexpand::compress(mixed).size(), mixed.size());
}

// Header for a stream whose expanded length is n.
std::vector<uint8_t> header(uint32_t n, uint8_t mode = 'A') {
    std::vector<uint8_t> h = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33, mode, 0};
    // The length goes in low byte first: 10 becomes 0A 00 00 00. The whole header is 14 bytes.
    for (int b = 0; b < 4; ++b) h.push_back(uint8_t(n >> (8 * b)));
    return h;
}

std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SzddCodec, TokensReadTheWindowFromItsStartPositionAndBlankFill) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::string expected;
    };
    // The first match byte holds the low eight bits of the window position. The second holds the
    // upper four bits in its high nibble and the length less 3 in its low one, so F0 F0 means
    // three bytes from 0xFF0. A set flag bit marks a literal: 0x05 reads as literal, match,
    // literal.
    const Case cases[] = {
        // Literal 'A' lands at 0xFF0; a match of 3 from 0xFF0 then repeats it, overlapping.
        {"overlapping match", cat(header(4), {0x01, 'A', 0xF0, 0xF0}), "AAAA"},
        // A match from slot 0 reads the window's blank fill before anything was written.
        {"blank fill", cat(header(5), {0x05, 'B', 0x00, 0x00, 'C'}), "B   C"},
        // Literals only; flag bits are read from the lowest up.
        {"literal bits", cat(header(3), {0x07, 'x', 'y', 'z'}), "xyz"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        ASSERT_EQ(lzexpand::expand(c.stream, out), Result::ok) << c.name;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
    }
}

TEST(SzddCodec, DamagedStreamsAreReportedNotExpanded) {
    const std::vector<uint8_t> good = lzexpand::compress(lz_test::mixed_data(3000, 5));
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        Result expected;
    };
    // Input that ends too early is truncated; input that contradicts its header is corrupt. Flags
    // 0x03 promise two literals but only one follows, so that is truncated. A match gives at least
    // three bytes, so it cannot fit a stated length of 2 and is corrupt. The huge length is
    // corrupt too, since two token bytes could not come near it.
    const Case cases[] = {
        {"header cut short", {good.begin(), good.begin() + 11}, Result::truncated},
        {"tokens cut short", {good.begin(), good.end() - 40}, Result::truncated},
        {"no tokens at all", header(10), Result::truncated},
        {"literal missing after its flag", cat(header(2), {0x03, 'a'}), Result::truncated},
        {"match missing its second byte", cat(header(3), {0x00, 0xF0}), Result::truncated},
        {"unknown compression mode", cat(header(1, 'B'), {0x01, 'a'}), Result::corrupt},
        {"bytes after the stated length", cat(header(1), {0x01, 'a', 'b'}), Result::corrupt},
        {"match past the stated length", cat(header(2), {0x00, 0xF0, 0xF0}), Result::corrupt},
        {"length no stream could reach", cat(header(0xFFFFFFF0), {0x01, 'a'}), Result::corrupt},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(lzexpand::expand(c.stream, out), c.expected) << c.name;
    }
}

TEST(SzddCodec, DataWithoutTheMagicAreCopied) {
    // All eight magic bytes have to match. "SZDD" alone has four of them, and the last text
    // differs only in the eighth, 0x34 for 0x33. Each is copied with the result ok, as is empty
    // input.
    for (const std::string& text : {std::string(), std::string("SZDD"), std::string("plain text"),
                                    std::string("SZDD\x88\xF0\x27\x34 almost")}) {
        std::vector<uint8_t> out;
        EXPECT_EQ(lzexpand::expand(bytes_of(text), out), Result::ok) << text;
        EXPECT_EQ(out, bytes_of(text));
    }
}

TEST(SzddCodec, NamesOnTheDiskEndInAnUnderscore) {
    // The underscore replaces the last character, with or without an extension. Only a name ending
    // in a dot has it appended, which keeps the dot.
    const std::pair<const char*, const char*> cases[] = {
        {"VIRELLA.EXE", "VIRELLA.EX_"},
        {"pxmpu.so", "pxmpu.s_"},
        {"README.", "README._"},
        {"virella", "virell_"},
        {"a", "_"},
    };
    for (const auto& [name, on_disk] : cases) EXPECT_EQ(lzexpand::compressed_name(name), on_disk);
}

} // namespace
