// A file's tempo in microseconds per quarter note becomes the nearest whole BPM the song holds,
// for the song tempo and for every later tempo change alike.
#include "files/smf.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace virella;
using fixtures::cat;
using fixtures::mthd;
using fixtures::mtrk_of;

namespace {

std::string tempo_bytes(uint32_t us) {
    char text[32];
    std::snprintf(text, sizeof text, "FF 51 03 %02X %02X %02X", (us >> 16) & 0xFF, (us >> 8) & 0xFF,
                  us & 0xFF);
    return text;
}

TEST(SmfTempo, MicrosecondsPerQuarterRoundToTheNearestBpm) {
    struct Case {
        uint32_t us;
        uint16_t bpm;
    } cases[] = {
        {500000, 120}, // exact
        {857143, 70},  // 69.99998: truncation gave 69
        {600001, 100}, // just under a whole BPM
        {631579, 95},  // 94.99999
        {923077, 65},  // 64.99999
        {1000000, 60}, // exact
        {461539, 130}, // 129.9999
        {666666, 90},  // 90.0001: rounds down
        {240001, 250}, // 249.999: fast tempos round the same way
    };
    for (const Case& c : cases) {
        const std::string track =
            "00 " + tempo_bytes(500000) + " 83 60 " + tempo_bytes(c.us) + " 00 FF 2F 00";
        const std::string first = "00 " + tempo_bytes(c.us) + " 00 FF 2F 00";
        Song later, start;
        ASSERT_TRUE(import_smf(later, cat({mthd(1, 1, 480), mtrk_of(track.c_str())}), {}).ok);
        ASSERT_TRUE(import_smf(start, cat({mthd(1, 1, 480), mtrk_of(first.c_str())}), {}).ok);
        EXPECT_EQ(start.songinfo.tempo, c.bpm) << c.us;
        uint16_t changed = 0;
        for (const ConductorEvent& e : later.conductor.entries())
            if ((e.kind == kTempo || e.kind == kTempoStep) && e.time == 480) changed = e.value;
        EXPECT_EQ(changed, c.bpm) << c.us;
    }
}

} // namespace
