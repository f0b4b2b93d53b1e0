// The headless program: virella --convert IN OUT, by the names' extensions, with the system's
// messages on standard error and a non-zero exit on failure, and no display needed.
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace virella;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::mthd;
using fixtures::mtrk_of;
using fixtures::RunResult;

namespace {

RunResult convert(std::vector<std::string> args) {
    args.insert(args.begin(), {VIRELLA_PROGRAM, "--convert"});
    return fixtures::run(args);
}

// The tempo event holds 0x0927C0 = 600000 microseconds per quarter, which is 100 beats per minute.
// The second track is named "Hi" (48 69) and has one note lasting 0x60 = 96 ticks, a quarter at
// this division.
const Bytes kMidi = cat({mthd(1, 2, 96), mtrk_of("00 FF 51 03 09 27 C0 00 FF 2F 00"),
                         mtrk_of("00 FF 03 02 48 69  00 90 3C 64  60 80 3C 00  00 FF 2F 00")});

TEST(Convert, MidiToSongToMidiKeepsTheSong) {
    const std::string in = fixtures::temp_path("in.mid"), sng = fixtures::temp_path("mid.sng"),
                      out = fixtures::temp_path("OUT.MID");
    fixtures::write_file(in, kMidi);
    RunResult r = convert({in, sng});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The upper-case extension of OUT.MID must select the MIDI writer as well.
    r = convert({sng, out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Song direct, through;
    ASSERT_TRUE(import_smf(direct, kMidi, {}).ok);
    ASSERT_TRUE(import_smf_file(through, out, {}).ok);
    // Comparing the written form covers whatever the song format stores at once: the trip through
    // two conversions must match a direct import.
    EXPECT_EQ(write_song(through), write_song(direct));
    Song song;
    ASSERT_TRUE(read_song_file(song, sng).ok);
    // The note-off at 96 ticks of 96 per quarter becomes 480 in the song's own resolution.
    EXPECT_EQ(song.patinfo[0].events[1].time, 480u);
    EXPECT_STREQ(song.trkinfo[0].name, "Hi");
    EXPECT_EQ(song.songinfo.tempo, 100);
}

TEST(Convert, TheNameDecidesTheFormat) {
    const std::string odd = fixtures::temp_path("SONG.MID.SNG"),
                      out = fixtures::temp_path("odd.sng");
    fixtures::write_file(odd, kMidi);
    EXPECT_EQ(convert({odd, out}).exit_code, 0); // ".MID" in the name: a MIDI file
    const std::string song = fixtures::temp_path("song.sng"),
                      copy = fixtures::temp_path("copy.sng");
    Song s = fixtures::rich_song();
    ASSERT_TRUE(write_song_file(s, song).ok);
    // The comments live in a file of their own beside the song, so the conversion has to carry
    // both files over to the new name.
    ASSERT_TRUE(write_comments_file(s, song).ok);
    ASSERT_EQ(convert({song, copy}).exit_code, 0);
    EXPECT_EQ(fixtures::read_file(copy), write_song(s));
    Song back;
    ASSERT_TRUE(read_song_file(back, copy).ok);
    ASSERT_TRUE(read_comments_file(back, copy).ok);
    EXPECT_STREQ(back.comments.data(), "A song with comments.");
}

TEST(Convert, OptionsReachImportAndExport) {
    const std::string in = fixtures::temp_path("opt.mid"), sng = fixtures::temp_path("opt.sng"),
                      out = fixtures::temp_path("opt-out.mid");
    fixtures::write_file(in, kMidi);
    ASSERT_EQ(convert({in, sng, "--no-keep-tempo"}).exit_code, 0);
    Song s;
    ASSERT_TRUE(read_song_file(s, sng).ok);
    // Without the file's tempo of 100 the song keeps the default 120.
    EXPECT_EQ(s.songinfo.tempo, 120);
    ASSERT_EQ(
        convert({sng, out, "--selected-only", "--no-save-tempo", "--no-save-meter"}).exit_code, 0);
    const Bytes f = fixtures::read_file(out);
    // Guards the fixed offsets used below.
    ASSERT_GE(f.size(), 30u);
    // Byte 11 is the low byte of the track count in the 14-byte header.
    EXPECT_EQ(f[11], 2); // the conductor track and the one selected track
    // The first track's events start at 14 + 8 = 22. With neither tempo nor meter saved, they are
    // just the end-of-track event at delta 0.
    EXPECT_EQ(Bytes(f.begin() + 22, f.begin() + 26), (Bytes{0x00, 0xFF, 0x2F, 0x00}));
}

struct Failing {
    const char* what;
    Bytes content; // empty: the input file does not exist
    const char* in_name;
    const char* out_name;
    std::string message;
};

TEST(Convert, FailuresPrintTheSystemsMessageAndExitNonZero) {
    // A fixed seed makes the junk the same on each run.
    std::mt19937 rng(9);
    Bytes junk(500);
    for (uint8_t& b : junk) b = uint8_t(rng());
    const std::vector<Failing> cases = {
        {"random bytes", junk, "junk.mid", "x.sng", "Not a MIDI FILE or file is currupted."},
        {"time-code division", cat({mthd(0, 1, int16_t(0xE250)), mtrk_of("00 FF 2F 00")}),
         "smpte.mid", "x.sng", "SMPTE is not supported"},
        {"format 2", cat({mthd(2, 1, 96), mtrk_of("00 FF 2F 00")}), "f2.mid", "x.sng",
         "Unsupported Midi file format"},
        {"missing MIDI file", {}, "none.mid", "x.sng", "Can't Open File"},
        {"missing song file", {}, "none.sng", "x.mid", "No such file or directory: "},
        {"bad song file", {'W', 'V', 1, 2, 3}, "bad.sng", "x.mid", "Not a valid song file."},
        {"cut older song file", {120, 0, 4, 0, 4, 0}, "old.sng", "x.mid", "Problem reading file."},
        {"export into a missing directory", kMidi, "ok.mid", "no/such/dir/x.mid",
         "Error writing to disk. File not successfully saved."},
        {"save into a missing directory", kMidi, "ok2.mid", "no/such/dir/x.sng",
         "Problem writing to file. Disk may be full."},
    };
    for (const Failing& c : cases) {
        const std::string in = fixtures::temp_path(c.in_name);
        // Nothing is written for an empty content, so the program meets a missing input.
        if (!c.content.empty()) fixtures::write_file(in, c.content);
        const RunResult r = convert({in, fixtures::temp_path(c.out_name)});
        EXPECT_NE(r.exit_code, 0) << c.what;
        // The message is searched for as a part of the output, since other text, such as a path,
        // may surround it.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
    // Wrong usage exits with 2, which sets it apart from a failed conversion, where 1 is expected
    // under the memory limits below.
    EXPECT_EQ(convert({"only-one.mid"}).exit_code, 2);
    EXPECT_EQ(fixtures::run({VIRELLA_PROGRAM, "--bogus"}).exit_code, 2);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true; // reserves more address space than any limit below
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The inner test stands on its own line because a compiler without __has_feature could not parse
// the call, even after a defined() check in the same condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Inputs larger than any song are refused before they are read; one that cannot be held is
// "Out of Memory". Either way a clean failure under a memory limit, never an abort.
TEST(Convert, HugeInputsFailCleanlyUnderAMemoryLimit) {
    if (kAddressSanitizer) GTEST_SKIP() << "address space limits do not hold under the sanitizer";
    struct Case {
        const char* what;
        const char* name;
        uint64_t size; // of a file of zeros (sparse: it takes no room on the disk)
        unsigned limit_mb;
        std::string message;
    };
    // The first three cases would have to be refused for their size: 200 MB could still fit under
    // a limit of 1024 MB. The last two are below the refused sizes but above the 100 MB limit, so
    // it is the allocation that fails.
    const std::vector<Case> cases = {
        {"3 GB MIDI file", "huge.mid", 3ull << 30, 1024, "Not a MIDI FILE or file is currupted."},
        {"3 GB song file", "huge.sng", 3ull << 30, 1024, "Not a valid song file."},
        {"200 MB MIDI file", "big.mid", 200ull << 20, 1024,
         "Not a MIDI FILE or file is currupted."},
        {"song file larger than the memory", "mem.sng", 120ull << 20, 100, "Out of Memory"},
        {"MIDI file larger than the memory", "mem.mid", 150ull << 20, 100, "Out of Memory"},
    };
    for (const Case& c : cases) {
        const std::string in = fixtures::temp_path(c.name);
        const std::string out = fixtures::temp_path(std::string("out-") + c.name + ".x");
        fixtures::write_file(in, {});
        std::filesystem::resize_file(in, c.size);
        // ulimit -v counts in units of 1024 bytes, hence the factor. The shell limits itself and
        // then becomes the program through exec, so the limit carries over and the exit status is
        // the program's own. The argument after the script is $0, and passing the paths as
        // arguments spares them any quoting.
        const std::string script = "ulimit -v " + std::to_string(c.limit_mb * 1024) +
                                   " && exec \"$0\" --convert \"$1\" \"$2\"";
        const RunResult r = fixtures::run({"/bin/sh", "-c", script, VIRELLA_PROGRAM, in, out});
        // Exactly 1 is required: an abort would show up as 128 + 6 = 134.
        EXPECT_EQ(r.exit_code, 1) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
        std::filesystem::remove(in);
    }
}

TEST(Convert, NeedsNoDisplayLibrary) {
    const RunResult r = fixtures::run({"ldd", VIRELLA_PROGRAM});
    // A missing ldd leaves the exit code at -1, which skips the test as well.
    if (r.exit_code != 0) GTEST_SKIP() << "ldd is not available";
    EXPECT_EQ(r.out.find("libQt"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("libX11"), std::string::npos) << r.out;
}

} // namespace
