// A file's tempo is per quarter note whatever its meter; the song's is per beat of the meter's
// unit. Imported, the song plays each tick when the file says it sounds, in any meter, across
// meter changes, and whatever track holds the tempos and the time signatures.
#include "files/smf.h"
#include "tempo_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace virella::test {
namespace {

constexpr uint32_t kQuarterMinute = 95 * 480; // about a minute of quarter notes near 95 qpm

struct MeterCase {
    const char* name;
    std::vector<MeterAt> meters;
    std::vector<TempoAt> tempos;
    uint32_t end;
    int meter_track = 0, tempo_track = 0;
};

void PrintTo(const MeterCase& c, std::ostream* os) {
    *os << c.name;
}

uint16_t beat_ticks_at(const Conductor& c, uint32_t tick) {
    uint16_t ticks = 0;
    for (const ConductorEvent& e : c.entries())
        if (e.kind == kBeatTicks && e.time <= tick) ticks = e.value;
    return ticks;
}

class MeterTempo : public ::testing::TestWithParam<MeterCase> {};

TEST_P(MeterTempo, SongTimeIsTheFileTime) {
    const MeterCase& c = GetParam();
    Song s;
    ASSERT_TRUE(
        import_smf(s, meter_file(c.tempos, c.meters, c.end, c.meter_track, c.tempo_track), {}).ok);
    // The song tempo counts beats of the first meter: as many a minute as the file's quarter
    // notes hold of them.
    const uint16_t first_beat = beat_ticks_at(s.conductor, 0);
    EXPECT_EQ(uint64_t(s.songinfo.tempo) * first_beat * c.tempos.front().us, 60000000ull * 480);
    EXPECT_EQ(s.conductor.first_tempo(), s.songinfo.tempo);
    const Distance d = distance(s.conductor, FileTime(c.tempos), c.tempos, c.end);
    EXPECT_LE(d.worst, 1.0L) << "ns";
    for (const ConductorEvent& e : s.conductor.entries()) EXPECT_NE(e.kind, kTempoStep) << e.time;
}

INSTANTIATE_TEST_SUITE_P(
    Import, MeterTempo,
    ::testing::Values(
        MeterCase{"SixEight", {{0, 6, 3}}, {{0, 500000}}, 8 * 1440},
        MeterCase{"ThreeFour", {{0, 3, 2}}, {{0, 500000}}, 8 * 1440},
        MeterCase{"TwoTwo", {{0, 2, 1}}, {{0, 500000}}, 8 * 1920},
        MeterCase{"TwelveEight", {{0, 12, 3}}, {{0, 600000}}, 4 * 2880},
        MeterCase{"ThreeSixteen", {{0, 3, 4}}, {{0, 1000000}}, 16 * 360},
        // One tempo at 0: the quarter note keeps its length when the beat becomes an eighth.
        MeterCase{"FourFourThenSixEightAtBar3", {{0, 4, 2}, {3840, 6, 3}}, {{0, 500000}}, 7680},
        MeterCase{"TempoInALaterTrack",
                  {{0, 6, 3}, {2880, 2, 1}},
                  {{0, 500000}, {1440, 750000}},
                  5760,
                  0,
                  2},
        MeterCase{"MeterInALaterTrack", {{0, 6, 3}, {2880, 2, 2}}, {{0, 500000}}, 5760, 2, 0},
        // A tempo in the middle of a 6/8 bar, then 2/4 with no tempo of its own.
        MeterCase{
            "ChangesInSixEight", {{0, 6, 3}, {2880, 2, 2}}, {{0, 500000}, {1920, 750000}}, 5760},
        // A tempo and a meter of another unit at one tick.
        MeterCase{"TempoAtTheMeterChange",
                  {{0, 4, 2}, {3840, 3, 3}},
                  {{0, 500000}, {3840, 400000}},
                  6720},
        // Back to quarter beats from eighths.
        MeterCase{"SixEightThenFourFour", {{0, 6, 3}, {2880, 4, 2}}, {{0, 600000}}, 6720}),
    [](const auto& info) { return std::string(info.param.name); });

// Fractional tempos in a meter of eighths or halves keep time as in quarter beats: the steps
// are at the two whole beat tempos around the file's.
struct FractionCase {
    const char* name;
    MeterAt meter;
    uint32_t us;
    uint32_t end;
};

void PrintTo(const FractionCase& c, std::ostream* os) {
    *os << c.name;
}

class MeterFraction : public ::testing::TestWithParam<FractionCase> {};

TEST_P(MeterFraction, SongTimeKeepsWithTheFileWithinTheBound) {
    const FractionCase& c = GetParam();
    const std::vector<TempoAt> tempos = {{0, c.us}};
    Song s;
    ASSERT_TRUE(import_smf(s, meter_file(tempos, {c.meter}, c.end), {}).ok);
    const Distance d = distance(s.conductor, FileTime(tempos), tempos, c.end);
    EXPECT_LE(d.worst, 300e3L);
    const uint64_t minute = 60000000ull * 480;
    const uint64_t beat_us = uint64_t(c.us) * beat_ticks_at(s.conductor, 0);
    size_t steps = 0;
    for (const ConductorEvent& e : s.conductor.entries()) {
        if (e.kind != kTempoStep) continue;
        ++steps;
        EXPECT_TRUE(e.value == minute / beat_us || e.value == minute / beat_us + 1) << e.time;
    }
    EXPECT_GT(steps, 100u);
}

INSTANTIATE_TEST_SUITE_P(
    Import, MeterFraction,
    ::testing::Values(FractionCase{"SixEight631000", {0, 6, 3}, 631000, 5 * kQuarterMinute},
                      FractionCase{"TwoTwo631000", {0, 2, 1}, 631000, kQuarterMinute},
                      FractionCase{"ThreeSixteen1262000", {0, 3, 4}, 1262000, kQuarterMinute}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace virella::test
