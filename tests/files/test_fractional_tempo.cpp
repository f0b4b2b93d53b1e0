// A file's tempos that are no whole BPM: the import keeps the nearest whole tempo as the tempo
// point and adds generated steps on clock boundaries so that song time keeps with the file's
// time; whole tempos import as before.
#include "files/smf.h"
#include "files/songfile.h"
#include "model/conductor_ops.h"
#include "tempo_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace virella::test {
namespace {

constexpr uint32_t kMinute95 = 95 * 480; // about a minute of ticks near 95 BPM

std::vector<ConductorEvent> of_kind(const Conductor& c, uint8_t kind) {
    std::vector<ConductorEvent> out;
    for (const ConductorEvent& e : c.entries())
        if (e.kind == kind) out.push_back(e);
    return out;
}

Song imported(const std::vector<uint8_t>& bytes, const ImportOptions& o = {}) {
    Song s;
    EXPECT_TRUE(import_smf(s, bytes, o).ok);
    return s;
}

struct FractionCase {
    const char* name;
    std::vector<TempoAt> tempos;
    uint32_t end;
    long double bound_ns; // song time and file time never further apart
    size_t min_steps, max_steps;
};

void PrintTo(const FractionCase& c, std::ostream* os) {
    *os << c.name;
}

class Fractional : public ::testing::TestWithParam<FractionCase> {};

TEST_P(Fractional, SongTimeKeepsWithTheFileWithinTheBound) {
    const FractionCase& c = GetParam();
    const Song s = imported(tempo_file(c.tempos, c.end));
    const FileTime file(c.tempos);
    const Distance d = distance(s.conductor, file, c.tempos, c.end);
    EXPECT_LE(d.worst, c.bound_ns);
    const auto steps = of_kind(s.conductor, kTempoStep);
    EXPECT_GE(steps.size(), c.min_steps);
    EXPECT_LE(steps.size(), c.max_steps);
    EXPECT_LE(size_t(s.conductor.count()) + 2000, size_t(Conductor::kCapacity));
    // Each step on a MIDI clock boundary, at one of the two whole tempos around the file's,
    // changing the tempo in force, never at a tempo point's tick.
    uint16_t in_force = 0;
    uint32_t point_tick = UINT32_MAX;
    for (const ConductorEvent& e : s.conductor.entries()) {
        if (e.kind == kTempo) {
            in_force = e.value;
            point_tick = e.time;
        }
        if (e.kind != kTempoStep) continue;
        EXPECT_EQ(e.time % 20, 0u) << e.time;
        EXPECT_NE(e.time, point_tick);
        EXPECT_NE(e.value, in_force) << e.time;
        uint32_t us = 0;
        for (const TempoAt& t : c.tempos)
            if (t.tick <= e.time) us = t.us;
        ASSERT_NE(us, 0u);
        EXPECT_TRUE(e.value == 60000000 / us || e.value == 60000000 / us + 1) << e.time;
        in_force = e.value;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Import, Fractional,
    ::testing::Values(
        // 95.087 BPM for five minutes: 55 ms a minute away at 95.
        FractionCase{"Tempo631000", {{0, 631000}}, 5 * kMinute95, 300e3L, 400, 3000},
        // Above the half: 95.58 BPM held as 96, steps down to 95.
        FractionCase{"Tempo627746", {{0, 627746}}, 3 * kMinute95, 300e3L, 100, 3000},
        // A ramp of 40 fractional tempos a bar apart, each held from the error the last left.
        FractionCase{"Ramp",
                     [] {
                         std::vector<TempoAt> t;
                         for (uint32_t i = 0; i < 40; ++i)
                             t.push_back({i * 1920, 731707 - i * 7919});
                         return t;
                     }(),
                     40 * 1920, 300e3L, 40, 3000},
        // The benchmark's file: a change every four beats, some tempos a hair from whole.
        FractionCase{"Cycle",
                     cycle({857143, 631000, 461538, 652174, 500001, 731707}, 6 * kMinute95),
                     6 * kMinute95, 300e3L, 100, 3000},
        // An hour of 95.087: the finest band would take some 22000 steps, so the band widens to
        // keep to the budget, and still nothing builds up (the whole tempo is 3.3 s away).
        FractionCase{"AtTheBudget", {{0, 631000}}, 60 * kMinute95, 1.2e6L, 2000, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of whole tempos import exactly as they did: points only, no step.
TEST(WholeTempos, ImportAsTheyDid) {
    const std::vector<TempoAt> tempos = {{0, 500000}, {1920, 600000}, {3840, 1000000}};
    const Song s = imported(tempo_file(tempos, 7680));
    const std::vector<ConductorEvent> expected = {
        {kBeats, 0, 4},      {kBeatTicks, 0, 480}, {kTempo, 0, 120},   {kTempo, 1919, 120},
        {kTempo, 1920, 100}, {kTempo, 3839, 100},  {kTempo, 3840, 60}, {kEnd, 3840, 0}};
    ASSERT_EQ(s.conductor.count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(s.conductor[i].kind, expected[i].kind) << i;
        EXPECT_EQ(s.conductor[i].time, expected[i].time) << i;
        EXPECT_EQ(s.conductor[i].value, expected[i].value) << i;
    }
    const FileTime file(tempos);
    EXPECT_EQ(distance(s.conductor, file, tempos, 7680).worst, 0);
}

// With Keep Tempo Changes off the file's tempos change nothing, fractional or not.
TEST(WholeTempos, KeepTempoOffAddsNoStep) {
    ImportOptions o;
    o.keep_tempo = false;
    const Song s = imported(tempo_file({{0, 631000}}, kMinute95), o);
    EXPECT_TRUE(of_kind(s.conductor, kTempoStep).empty());
    EXPECT_EQ(s.conductor.first_tempo(), 120);
}

// A map the file's own tempo changes nearly fill gets no steps: the room stays the user's.
TEST(Budget, AFullMapGetsNoSteps) {
    const std::vector<TempoAt> tempos = cycle({631000, 652174}, 3550 * 1920);
    const Song s = imported(tempo_file(tempos, 3550 * 1920));
    EXPECT_TRUE(of_kind(s.conductor, kTempoStep).empty());
    EXPECT_EQ(of_kind(s.conductor, kTempo).size(), 2 * tempos.size() - 1);
}

// A stretch the song cannot hold (333.3 BPM kept to the song's 300) leaves no lag for the next
// to make up at the wrong tempo: 95.087 BPM after it plays one clock at 96 now and then, each
// for one clock only, from its first step on.
TEST(Budget, AStretchNotHeldCarriesNoError) {
    const std::vector<TempoAt> tempos = {{0, 180000}, {7680, 631000}};
    const Song s = imported(tempo_file(tempos, 7680 + 2 * kMinute95));
    const auto steps = of_kind(s.conductor, kTempoStep);
    ASSERT_GT(steps.size(), 100u);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].time, 7680u);
        EXPECT_EQ(steps[i].value, i % 2 == 0 ? 96 : 95) << i;
        if (i % 2 == 1) {
            EXPECT_EQ(steps[i].time - steps[i - 1].time, 20u) << i;
        }
    }
}

// A second tempo at the same tick is in force from there on, with no ramp toward the next.
TEST(SameTick, TheLaterTempoOfATickIsInForce) {
    const Song s =
        imported(tempo_file({{0, 500000}, {960, 600000}, {960, 1000000}, {1920, 500000}}, 3840));
    const auto points = of_kind(s.conductor, kTempo);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[2].time, 960u);
    EXPECT_EQ(points[2].value, 60);
    EXPECT_EQ(points[3].time, 1919u);
    EXPECT_EQ(points[3].value, 60);
    EXPECT_TRUE(of_kind(s.conductor, kTempoStep).empty());
}

// What later steps of the program do with the steps: the song settings sent again, a song
// file, the tempo dialog set to the same tempo keep them; a new start tempo or Kill Tempo Map
// drops them (the song then plays at whole BPM, as it did before).
TEST(Steps, LiveThroughSettingsAndSongFiles) {
    const std::vector<TempoAt> tempos = {{0, 631000}};
    Song s = imported(tempo_file(tempos, 2 * kMinute95));
    const size_t steps = of_kind(s.conductor, kTempoStep).size();
    ASSERT_GT(steps, 0u);
    const Conductor before = s.conductor;
    auto same_map = [&](const Conductor& c) {
        if (c.count() != before.count()) return false;
        for (size_t i = 0; i < c.count(); ++i)
            if (c[i].kind != before[i].kind || c[i].time != before[i].time ||
                c[i].value != before[i].value)
                return false;
        return true;
    };
    apply_song_settings(s);
    EXPECT_TRUE(same_map(s.conductor));
    set_tempo_at_zero(s, 95);
    EXPECT_TRUE(same_map(s.conductor));
    Song read;
    ASSERT_TRUE(read_song(read, write_song(s)).ok);
    EXPECT_TRUE(same_map(read.conductor));

    Song retimed = s;
    set_tempo_at_zero(retimed, 100);
    EXPECT_TRUE(of_kind(retimed.conductor, kTempoStep).empty());
    Song killed = s;
    kill_tempo_map(killed);
    EXPECT_TRUE(of_kind(killed.conductor, kTempoStep).empty());
    EXPECT_EQ(killed.conductor.first_tempo(), 95);
}

// An export writes each step as a tempo event; the file plays as the song does, and reads
// back within the map with the same time for every tick.
TEST(Steps, AnExportPlaysAsTheSongDoes) {
    const uint32_t end = 5 * kMinute95;
    const std::vector<TempoAt> tempos = {{0, 631000}};
    const Song s = imported(tempo_file(tempos, end));
    const std::vector<uint8_t> bytes = write_smf(s, {});
    Song again;
    ASSERT_TRUE(import_smf(again, bytes, {}).ok);
    // The exported tempos as the file's own, against both songs.
    std::vector<TempoAt> written;
    for (const ConductorEvent& e : s.conductor.entries())
        if (e.kind == kTempo || e.kind == kTempoStep)
            if (written.empty() || written.back().tick != e.time)
                written.push_back({e.time, 60000000u / e.value});
    // The file read back keeps with what it says; what it says keeps with the first file
    // within the steps' band and the 1.5 ppm that whole microseconds lose (60000000 / 95 is
    // written as 631578), where the whole tempo alone was 275 ms away after five minutes.
    EXPECT_LE(distance(again.conductor, FileTime(written), written, end).worst, 300e3L);
    EXPECT_LE(distance(s.conductor, FileTime(written), written, end).worst, 800e3L);
    EXPECT_LE(size_t(again.conductor.count()) + 2000, size_t(Conductor::kCapacity));
}

} // namespace
} // namespace virella::test
