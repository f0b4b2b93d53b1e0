/*
 * Tests the two kinds of wire that carry a model's MIDI output. Capture records each byte with its
 * port and time and can stream them to a text file that read_file() turns back into the same
 * records; Loopback hands each byte to another model's input.
 */
#include "machine_fixture.h"
#include "platform/midi_wire.h"
#include "platform/mpu401_model.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class WireTest : public MachineTest {
  protected:
    void TearDown() override {
        // Removing a file that was never made is no error, so tests without a capture file can
        // share this.
        fs::remove(file);
        MachineTest::TearDown();
    }
    std::string file =
        (fs::temp_directory_path() / ("virella_capture_" + std::to_string(::getpid()) + ".txt"))
            .string();
};

TEST_F(WireTest, CaptureFileRoundTrip) {
    // The last time is 2^64 - 1, the largest a uint64_t holds, so a signed or floating-point
    // conversion on the way through the text would show.
    const std::vector<CapturedByte> sent = {
        {0, 0, 0x90}, {1000000, 0, 0x3C}, {18446744073709551615u, 7, 0xFF}};
    {
        Capture capture(file);
        ASSERT_TRUE(capture.streaming());
        for (const CapturedByte& b : sent) capture.byte_out(b.port, b.byte, b.time_ns);
        EXPECT_EQ(capture.bytes(), sent);
        EXPECT_EQ(capture.data(), (std::vector<uint8_t>{0x90, 0x3C, 0xFF}));
        std::vector<CapturedByte> while_open; // each line reaches the file as it is written
        ASSERT_TRUE(Capture::read_file(file, while_open));
        EXPECT_EQ(while_open, sent);
    }
    std::vector<CapturedByte> back;
    ASSERT_TRUE(Capture::read_file(file, back));
    EXPECT_EQ(back, sent);
}

TEST_F(WireTest, MalformedCaptureFileIsRefused) {
    // One entry is there beforehand. The first two texts start with a good line, so the size stays
    // 1 only if nothing is stored before the whole file has parsed.
    std::vector<CapturedByte> out = {{1, 1, 1}};
    for (const char* text : {"12 0 90\n13 0\n", "12 0 90\nhello\n", "12 300 90\n"}) {
        std::ofstream(file) << text;
        EXPECT_FALSE(Capture::read_file(file, out)) << text;
        EXPECT_EQ(out.size(), 1u) << text; // left alone
    }
    EXPECT_FALSE(Capture::read_file(file + ".missing", out));
}

TEST_F(WireTest, LoopbackFeedsAnotherInterfacesInput) {
    Capture heard;
    // The cable refers to the receiver and the sender to the cable, so they are declared in that
    // order and destroyed in reverse.
    Mpu401Model receiver(Mpu401Config::plain(0x300, 5), &heard);
    Loopback cable(receiver);
    Mpu401Model sender(Mpu401Config::plain(0x330, 9), &cable);
    outp(0x301, 0x3F);
    outp(0x331, 0x3F);
    outp(0x330, 0xF8);
    ASSERT_EQ(inp(0x301) & 0x80, 0);
    EXPECT_EQ(inp(0x300), 0xF8);
    EXPECT_EQ(inp(0x301) & 0x80, 0x80);
}

} // namespace
