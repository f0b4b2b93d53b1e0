// The built-in synthesizer through PXMPC, rendering to a WAV file under the test clock: the
// file is silent until the first note and sound starts within a few milliseconds of each note.
#include "mm_fixture.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr int rate = 44100;

// Stereo 16-bit samples after the 44-byte header our writer produces.
std::vector<int16_t> read_wav(const std::string& path, int& channels, int& sample_rate) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") return {};
    channels = uint8_t(bytes[22]);
    sample_rate = int(uint8_t(bytes[24]) | uint8_t(bytes[25]) << 8 | uint8_t(bytes[26]) << 16);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::copy_n(bytes.data() + 44, samples.size() * 2, reinterpret_cast<char*>(samples.data()));
    return samples;
}

// Peak level of the frames in [from_ms, to_ms).
int peak(const std::vector<int16_t>& s, double from_ms, double to_ms) {
    const size_t a = size_t(from_ms * rate / 1000) * 2, b = size_t(to_ms * rate / 1000) * 2;
    int p = 0;
    for (size_t i = a; i < b && i < s.size(); ++i) p = std::max(p, std::abs(int(s[i])));
    return p;
}

class SynthWavTest : public drivers_test::MmFixture {
  protected:
    void SetUp() override {
        MmFixture::SetUp();
        platform::test_clock::enable();
    }
    void TearDown() override {
        MmFixture::TearDown();
        platform::test_clock::disable();
    }
    void at(uint32_t ms, int16_t port, std::vector<uint8_t> bytes) {
        platform::test_clock::advance_ms(ms - now_ms);
        now_ms = ms;
        send(port, bytes);
    }
    uint32_t now_ms = 0;
};

TEST_F(SynthWavTest, NotesSoundAtTheirTimes) {
    const std::string wav = (home / "render.wav").string();
    mm_setting("Synthesizer", "1");
    mm_setting("SynthWave", wav);
    ASSERT_EQ(install(), 1) << testing::PrintToString(mmsystem::messages());
    ASSERT_EQ(record.out_port_count, 2) << "the synthesizer, then the mapper on it";
    EXPECT_EQ(port_name(1, false).first, "MIDI MAPPER");
    at(100, 0, {0x90, 60, 110});
    at(400, 0, {0x80, 60, 0});
    at(1500, 1, {0x99, 38, 127}); // a snare through the mapper
    at(1700, 1, {0x89, 38, 0});
    platform::test_clock::advance_ms(2000 - now_ms);
    driver.remove();
    driver.remove = nullptr;

    int channels = 0, sample_rate = 0;
    const std::vector<int16_t> s = read_wav(wav, channels, sample_rate);
    ASSERT_EQ(channels, 2);
    ASSERT_EQ(sample_rate, rate);
    EXPECT_NEAR(double(s.size()) / 2 / rate, 2.0, 0.02);
    constexpr int audible = 200;
    EXPECT_LE(peak(s, 0, 100), 2) << "silence (dither only) before the first note";
    EXPECT_GT(peak(s, 100, 105), audible) << "sound within 5 ms of the note";
    const int before_snare = peak(s, 1490, 1500);
    EXPECT_GT(peak(s, 1500, 1505), std::max(audible, before_snare * 4));
}

} // namespace
