// The exports against real peers: ABC tunes made into MIDI by abc2midi, read by the song's
// Standard MIDI File reader, written as LilyPond and MusicXML; LilyPond compiles them and its
// MIDI output, and MuseScore's after importing the MusicXML, hold the quantised notes.
#include <files/smf.h>
#include <score/export.h>
#include <testing/child_process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

namespace virella::score {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One parameter of the suite. The meter is what SetUp expects to read back from the MIDI file,
// while the key is put into the song by hand.
struct Tune {
    const char* file;
    // Sharp keys are numbered by their sharps (1 is G major, 4 is E major) and flat keys go on
    // from 8 with one flat. D minor therefore shares 8 with F major, and B flat major is 9.
    uint16_t key; // the song key the tune's K: field names
    uint16_t beats, unit;
};
const Tune kTunes[] = {
    {"g_major_jig.abc", 1, 6, 8},
    {"d_minor_waltz.abc", 8, 3, 4},
    {"bb_march.abc", 9, 4, 4},
    {"e_major_reel.abc", 4, 2, 2},
};

using Notes = std::vector<std::tuple<uint32_t, int, uint32_t>>; // onset, pitch, duration

// Looks through PATH in order, skipping empty entries. An unset PATH falls back to /usr/bin,
// because a stringstream cannot be built from a null pointer.
bool have(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Tries the import in the same interpreter that read_notes and first_tempo_us start later. A
// failed start, a non-zero exit and an overrun of 20 seconds all count as not having mido.
bool have_mido() {
    test::ChildProcess p;
    const std::string log = ::testing::TempDir() + "score_mido_check.log";
    return p.start({"/usr/bin/python3", "-c", "import mido"}, log) && p.wait(20000ms) == 0;
}

// A file that cannot be opened gives an empty string, so this can be streamed into a failure
// message even when the program wrote no log.
std::string read_file(const fs::path& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Returns -1 if the program does not start, otherwise what wait gives; callers accept only 0. The
// log is also the way results come back: read_notes and first_tempo_us parse it as the script's
// output.
int run(const std::vector<std::string>& args, const fs::path& log,
        std::chrono::milliseconds limit = 60000ms) {
    test::ChildProcess p;
    if (!p.start(args, log.string())) return -1;
    return p.wait(limit);
}

// The quantised notes of the score: tied pieces joined into one note.
Notes quantised(const std::vector<TrackScore>& score, uint16_t ppq) {
    Notes done;
    // Holds pieces whose tie goes on, with the tick where the whole note began. At 480 ticks a
    // quarter, a quarter at 1440 tied to one at 1920 is stored under end 1920 with start 1440; the
    // second piece finds it and yields onset 1440, duration 960.
    std::map<std::pair<int, uint32_t>, std::pair<uint32_t, uint32_t>> open; // (pitch, end)
    // The earlier piece of a tie must be visited before the later one, or the lookup misses. The
    // map does not tell tracks apart, which is enough here because SetUp requires exactly one.
    for (const TrackScore& t : score)
        for (const Line& line : t.measures)
            for (const Staff* s : {&line.treble, &line.bass})
                for (const Note& n : s->notes) {
                    const uint32_t at = line.start_tick + uint32_t(n.slot) * s->resolution;
                    const uint32_t len = value_ticks(n.value, ppq);
                    uint32_t start = at;
                    if (n.tie_in) {
                        const auto it = open.find({n.pitch, at});
                        if (it != open.end()) {
                            // Taking over the first onset lets a chain of three or more pieces end
                            // as one note. The entry is erased so that the loop over leftovers
                            // does not emit it again.
                            start = it->second.first;
                            open.erase(it);
                        }
                    }
                    if (n.tie_out)
                        open[{n.pitch, at + len}] = {start, 0};
                    else
                        done.emplace_back(start, n.pitch, at + len - start);
                }
    // A tie that no later piece picked up still counts as a note, lasting to the end of its last
    // piece.
    for (const auto& [key, value] : open)
        done.emplace_back(value.first, key.first, key.second - value.first);
    std::sort(done.begin(), done.end());
    return done;
}

Notes read_notes(const fs::path& midi) {
    const std::string script = std::string(VIRELLA_TEST_SOURCE_DIR) + "/tests/score/midi_notes.py";
    const fs::path out = midi.string() + ".txt";
    Notes notes;
    if (run({"/usr/bin/python3", script, midi.string(), "480"}, out) != 0) {
        // The failure is not fatal here, but the empty list also fails the caller's comparison,
        // since expected_ is never empty.
        ADD_FAILURE() << "mido could not read " << midi << ": " << read_file(out);
        return notes;
    }
    std::ifstream f(out);
    uint32_t onset, duration;
    int pitch;
    while (f >> onset >> pitch >> duration) notes.emplace_back(onset, pitch, duration);
    return notes;
}

// The file's first tempo in microseconds per quarter note, 0 when mido finds none.
uint32_t first_tempo_us(const fs::path& midi) {
    const fs::path out = midi.string() + ".tempo";
    // The search goes track by track, so the first tempo is the first in file order, not the
    // earliest tick over all tracks.
    const char* script = "import sys, mido\n"
                         "f = mido.MidiFile(sys.argv[1])\n"
                         "print(next((m.tempo for t in f.tracks for m in t\n"
                         "            if m.type == 'set_tempo'), 0))\n";
    if (run({"/usr/bin/python3", "-c", script, midi.string()}, out) != 0) {
        ADD_FAILURE() << "mido could not read " << midi << ": " << read_file(out);
        return 0;
    }
    return uint32_t(std::stoul(read_file(out)));
}

// One note per line, so that a mismatch is reported as a readable line-by-line difference.
std::string listing(const Notes& notes) {
    std::ostringstream s;
    for (const auto& [o, p, d] : notes) s << o << ' ' << p << ' ' << d << '\n';
    return s.str();
}

class Peers : public ::testing::TestWithParam<Tune> {
  protected:
    void SetUp() override {
        if (!have("abc2midi")) GTEST_SKIP() << "abc2midi is not installed";
        if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
        // The process id keeps parallel runs apart. Both tests of one tune in the same process get
        // the same name, so the directory is emptied before use.
        dir_ = fs::path(::testing::TempDir()) /
               ("score_peers_" + std::to_string(getpid()) + "_" + GetParam().file);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string abc =
            std::string(VIRELLA_TEST_SOURCE_DIR) + "/tests/score/tunes/" + GetParam().file;
        ASSERT_EQ(run({"abc2midi", abc, "-o", (dir_ / "tune.mid").string()}, dir_ / "abc.log"), 0)
            << read_file(dir_ / "abc.log");
        const FileResult r = import_smf_file(song_, (dir_ / "tune.mid").string(), ImportOptions{});
        ASSERT_TRUE(r.ok);
        song_.songinfo.key = GetParam().key; // the reader keeps no key signature
        ASSERT_EQ(song_.metermap.entries[0].beats, GetParam().beats);
        ASSERT_EQ(song_.metermap.entries[0].unit, GetParam().unit);
        // Uses the default line options, which the exports below leave unchanged, so the expected
        // notes lie on the same grid as the written ones.
        score_ = build_song_score(song_, ExportOptions{}.line);
        ASSERT_EQ(score_.size(), 1u);
        expected_ = quantised(score_, song_.songinfo.resolution);
        // Keeps the comparisons from passing on a nearly empty score.
        ASSERT_GT(expected_.size(), 8u);
    }
    void TearDown() override {
        // The files of a failed test stay for inspection. dir_ is still empty when SetUp skipped
        // before choosing it.
        if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
    }

    fs::path dir_;
    Song song_;
    std::vector<TrackScore> score_;
    Notes expected_;
};

TEST_P(Peers, LilyPondCompilesAndPlaysTheQuantisedNotes) {
    if (!have("lilypond")) GTEST_SKIP() << "lilypond is not installed";
    // Absolute and relative pitches, compiled in one run (LilyPond's start-up is the slow part).
    std::vector<fs::path> files;
    for (bool relative : {false, true}) {
        ExportOptions o;
        o.relative_pitches = relative;
        o.title = GetParam().file;
        files.push_back(dir_ / (relative ? "relative.ly" : "absolute.ly"));
        std::string error;
        ASSERT_TRUE(export_score_file(song_, files.back().string(), o, error)) << error;
    }
    const fs::path log = dir_ / "lilypond.log";
    // In its own directory: with -o, LilyPond names every output after the first file's by -o.
    ASSERT_EQ(run({"/bin/sh", "-c",
                   "cd '" + dir_.string() +
                       "' && exec lilypond --loglevel=WARNING -dno-print-pages absolute.ly "
                       "relative.ly"},
                  log, 120000ms),
              0)
        << read_file(log) << read_file(files[0]);
    // LilyPond can exit with 0 despite these warnings, so the log is searched as well. A bar check
    // complains when a measure's durations do not add up.
    const std::string warnings = read_file(log);
    EXPECT_EQ(warnings.find("barcheck"), std::string::npos) << warnings << read_file(files[0]);
    EXPECT_EQ(warnings.find("bar check"), std::string::npos) << warnings;
    EXPECT_EQ(warnings.find("unterminated tie"), std::string::npos) << warnings;
    // LilyPond plays the tune at the speed abc2midi wrote, whatever the meter's beat.
    const uint32_t tune_us = first_tempo_us(dir_ / "tune.mid");
    // 0 means that no tempo was found; without this check, two missing tempos would compare as
    // equal.
    ASSERT_NE(tune_us, 0u);
    for (const fs::path& ly : files) {
        const fs::path midi = dir_ / (ly.stem().string() + ".midi");
        const Notes played = read_notes(midi);
        EXPECT_EQ(listing(played), listing(expected_)) << read_file(ly);
        EXPECT_EQ(first_tempo_us(midi), tune_us) << read_file(ly);
    }
}

TEST_P(Peers, MuseScoreImportsTheMusicXml) {
    if (!have("mscore3")) GTEST_SKIP() << "MuseScore 3 is not installed";
    const fs::path xml = dir_ / "score.musicxml";
    std::string error;
    ASSERT_TRUE(export_score_file(song_, xml.string(), ExportOptions{}, error)) << error;
    const fs::path mid = dir_ / "out.mid";
    // Lets the Qt program run without a display. It must be set before the start, as the child
    // inherits the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int rc =
        run({"mscore3", "-o", mid.string(), xml.string()}, dir_ / "mscore.log", 120000ms);
    ASSERT_EQ(rc, 0) << read_file(dir_ / "mscore.log");
    // MuseScore ends every note one tick early in its MIDI output, so that repeated notes do not
    // overlap: a duration one short of the expected one is that note.
    Notes played = read_notes(mid);
    // A played 479 becomes 480 when the expected note with the same onset and pitch lasts 480. Any
    // other difference is left alone and shows up below.
    for (auto& [onset, pitch, duration] : played)
        for (const auto& [o, p, d] : expected_)
            if (o == onset && p == pitch && d == duration + 1) duration = d;
    EXPECT_EQ(listing(played), listing(expected_)) << read_file(xml);
}

INSTANTIATE_TEST_SUITE_P(Tunes, Peers, ::testing::ValuesIn(kTunes),
                         [](const ::testing::TestParamInfo<Tune>& info) {
                             std::string name = info.param.file;
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut off: g_major_jig.abc becomes g_major_jig.
                             name = name.substr(0, name.find('.'));
                             return name;
                         });

} // namespace
} // namespace virella::score
