// Real peers: what python3-mido and midicsv read from our exports matches the song, and files
// written by mido (at several divisions), csvmidi and abc2midi import with the same events.
#include "files/smf.h"
#include "fixtures.h"
#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace virella;
using Lines = std::vector<std::string>;

namespace {

const std::string kPeers = std::string(VIRELLA_CORE_TEST_DIR) + "/peers/";

// Two capital digits a byte with nothing between them, so 7E 7F becomes "7E7F". This has to match
// the text used for system exclusive in the peer listings, as lines are compared as strings.
std::string hex_of(const std::vector<uint8_t>& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) s += d[x >> 4], s += d[x & 15];
    return s;
}

// The song's channel events and system exclusive, "track tick kind values", track 1-based.
Lines event_lines(const Song& s) {
    Lines out;
    for (int t = 0; t < kTracks; ++t) {
        for (const Event& e : s.patinfo[t].events) {
            std::ostringstream l;
            l << t + 1 << ' ' << e.time << ' ';
            // The channel stays counted from 0, as in the status byte, while the track is counted
            // from 1.
            const int ch = e.status & 15;
            switch (e.status >> 4) {
            case 0x8:
                // The plus signs turn the bytes into ints; without them the stream would write
                // them as characters.
                l << "off " << ch << ' ' << +e.data1 << ' ' << +e.data2;
                break;
            case 0x9:
                l << "on " << ch << ' ' << +e.data1 << ' ' << +e.data2;
                break;
            case 0xA:
                l << "poly " << ch << ' ' << +e.data1 << ' ' << +e.data2;
                break;
            case 0xB:
                l << "cc " << ch << ' ' << +e.data1 << ' ' << +e.data2;
                break;
            case 0xC:
                l << "prog " << ch << ' ' << +e.data1;
                break;
            case 0xD:
                l << "touch " << ch << ' ' << +e.data1;
                break;
            case 0xE:
                // Two 7-bit halves, the low one first: data1 104 and data2 71 give 71 x 128 + 104
                // = 9192. The centre is 8192.
                l << "bend " << ch << ' ' << (e.data1 | e.data2 << 7);
                break;
            default:
                // DATA_END and other statuses from 0xF0 up give no line: the continue goes on with
                // the event loop and so passes over the push below.
                if (e.status != SYSEX) continue;
                l << "sysex " << hex_of(s.sysex.bytes(sysex_handle(e)));
            }
            out.push_back(l.str());
        }
    }
    return out;
}

// The conductor as the exported conductor track carries it, "0 tick tempo us" / "meter n d".
Lines conductor_lines(const Song& s) {
    Lines out;
    const auto c = s.conductor.entries();
    for (size_t i = 0; i < c.size(); ++i) {
        // Whole microseconds for one beat, rounded down: 120 gives 500000 and 110 gives 545454. A
        // MIDI file counts them for a quarter note, which is the same thing while the beat is 480
        // ticks.
        if (c[i].kind == kTempo || c[i].kind == kTempoStep)
            out.push_back("0 " + std::to_string(c[i].time) + " tempo " +
                          std::to_string(60000000 / c[i].value));
        // The meter is split over two entries, so each kBeats looks ahead for the next kBeatTicks
        // and stops there; going on would pair it with later meters too. A length of 240 gives the
        // lower number 1920 / 240 = 8.
        if (c[i].kind == kBeats)
            for (size_t j = i + 1; j < c.size(); ++j)
                if (c[j].kind == kBeatTicks) {
                    out.push_back("0 " + std::to_string(c[i].time) + " meter " +
                                  std::to_string(c[i].value) + " " +
                                  std::to_string(1920 / c[j].value));
                    break;
                }
    }
    return out;
}

// Tempo changes in force (repeated values dropped) and the meter map: what an import must keep.
Lines tempo_and_meters(const Song& s) {
    Lines out;
    // Starting from 0 makes sure that the first real tempo is listed. Tempos of 120, 120 and 150
    // then give two lines. The generated steps are left out here, unlike in conductor_lines.
    uint16_t last = 0;
    for (const ConductorEvent& c : s.conductor.entries())
        if (c.kind == kTempo && c.value != last) {
            out.push_back("tempo " + std::to_string(c.time) + " " + std::to_string(c.value));
            last = c.value;
        }
    for (const MeterEntry& m : s.metermap.used())
        out.push_back("meter " + std::to_string(m.bar) + " " + std::to_string(m.beats) + "/" +
                      std::to_string(m.unit));
    return out;
}

Lines split_lines(const std::string& text) {
    Lines out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// Runs the dump script and sorts its lines: division and format go to the caller if asked for,
// track names are dropped because the song listings have none, and the rest is kept in order. A
// failing script is reported, but the function still returns what it got.
Lines mido_dump(const std::string& py, const std::string& path, int* division = nullptr,
                int* format = nullptr) {
    const fixtures::RunResult r = fixtures::run({py, kPeers + "mido_dump.py", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Lines out;
    for (const std::string& l : split_lines(r.out)) {
        if (l.rfind("division ", 0) == 0) {
            if (division) *division = std::stoi(l.substr(9));
        } else if (l.rfind("format ", 0) == 0) {
            if (format) *format = std::stoi(l.substr(7));
        } else if (l.find(" name ") == std::string::npos) {
            out.push_back(l);
        }
    }
    return out;
}

// Splits "track tick rest" lines into conductor (track 0) and event lines.
void partition(const Lines& all, Lines& conductor, Lines& events) {
    // Both sides of the choice are references to the caller's lists, so the line is added to one
    // of them directly. Order within each list is kept, which the comparisons rely on.
    for (const std::string& l : all) (l.rfind("0 ", 0) == 0 ? conductor : events).push_back(l);
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would end only the helper and the test would run on. It also declares the interpreter's path
// under the given name in the test.
#define REQUIRE_MIDO(py)                                                                           \
    const std::string py = fixtures::python_with_mido();                                           \
    if (py.empty()) GTEST_SKIP() << "python3-mido is not installed"

// Whole lists are compared, so a missing, added or reordered event fails as well as a changed one.
// The division is checked apart, since ticks mean nothing without it.
TEST(Peers, MidoReadsOurExportAsTheSong) {
    REQUIRE_MIDO(py);
    const Song s = fixtures::rich_song();
    const std::string path = fixtures::temp_path("export.mid");
    ASSERT_TRUE(export_smf_file(s, path, {}).ok);
    int division = 0;
    Lines conductor, events;
    partition(mido_dump(py, path, &division), conductor, events);
    EXPECT_EQ(division, 480);
    EXPECT_EQ(events, event_lines(s));
    EXPECT_EQ(conductor, conductor_lines(s));
}

// Gaps longer than one delta time holds: mido sees every event at its own time.
TEST(Peers, MidoReadsExportsWithGapsLongerThanADelta) {
    REQUIRE_MIDO(py);
    Song far;
    // A delta time has at most four bytes of 7 bits, so its largest value is 2^28 - 1. The gap
    // between the two events here is 2^28 + 1, two ticks too many for a single delta.
    const uint32_t t = 10 + (1u << 28) + 1;
    far.patinfo[0].events = {{0x90, 10, 60, 100, 0},
                             {0x90, t, 60, 0, 0},
                             {0x91, t + 1, 62, 9, 0},
                             {DATA_END, t + 1, 0, 0, 0}};
    normalise_track_end(far, 0);
    // The second song gets its gap from scaling: the file's delta is the largest there is,
    // 268435455, at division 96. At 480 that is five times as long, 1342177275 ticks, which still
    // fits in 32 bits.
    Song scaled;
    const auto file =
        fixtures::cat({fixtures::mthd(0, 1, 96),
                       fixtures::mtrk_of("00 90 3C 64  FF FF FF 7F 80 3C 00  00 FF 2F 00")});
    ASSERT_TRUE(import_smf(scaled, file, {}).ok);
    for (const Song* s : {&far, &scaled}) {
        const std::string path = fixtures::temp_path("far.mid");
        ASSERT_TRUE(export_smf_file(*s, path, {}).ok);
        Lines conductor, events;
        partition(mido_dump(py, path), conductor, events);
        EXPECT_EQ(events, event_lines(*s));
        // Two empty lists would be equal, so this makes sure that something was compared.
        EXPECT_FALSE(events.empty());
    }
}

// The seconds at which the song plays a tick: each tick of the conductor's stretch lasts a
// minute over its tempo times its beat length.
double song_seconds(const Conductor& map, uint32_t tick) {
    double s = 0;
    uint32_t at = 0;
    // These hold until the conductor gives its own values.
    uint16_t bpm = 120, tpb = 480;
    for (const ConductorEvent& c : map.entries()) {
        // Entries at the tick itself are still taken in, which adds no time. After the end entry
        // the last tempo and beat length run on.
        if (c.kind == kEnd || c.time > tick) break;
        // The stretch up to this entry is added before the entry's value is taken over, because it
        // was played under the old one. At tempo 240 with beats of 240 ticks, 1200 ticks last 1200
        // x 60 / (240 x 240) = 1.25 seconds.
        s += double(c.time - at) * 60.0 / (double(bpm) * tpb);
        at = c.time;
        if (c.kind == kTempo || c.kind == kTempoStep) bpm = c.value;
        if (c.kind == kBeatTicks) tpb = c.value;
    }
    return s + double(tick - at) * 60.0 / (double(bpm) * tpb);
}

// A song in beats of eighths, with a tempo change and a change to quarter beats that has no
// tempo of its own: mido plays every note of the export when the song does.
TEST(Peers, MidoPlaysAnExportInEighthsWhenTheSongDoes) {
    REQUIRE_MIDO(py);
    Song s;
    set_song_meter(s, 6, 8);
    set_meter_at_zero(s, 6, 8);
    set_tempo_at_zero(s, 240);
    s.songinfo.tempo = 240;
    // The point at 1199 repeats the tempo in force, so the whole change to 180 lies within the one
    // tick up to 1200.
    s.conductor.insert(1199, kTempo, 240);
    s.conductor.insert(1200, kTempo, 180);
    // The beat grows from 240 to 480 ticks here while the tempo stays at 180, so a quarter note
    // shrinks from 2/3 to 1/3 of a second. The conductor has no tempo entry at this tick, yet a
    // MIDI file needs one, as it counts tempo in quarter notes. At 4800 the beat drops to 120
    // ticks and the quarter note grows to 4/3 of a second.
    ASSERT_EQ(add_meter(s, 3, 2, 4), Msg::none);  // at 2880
    ASSERT_EQ(add_meter(s, 5, 3, 16), Msg::none); // at 4800
    std::vector<Event> notes;
    // Each note has its own number, 40 to 64, so a swapped pair shows. The offsets go round 0, 30
    // and 60 ticks, which puts two notes of every three off the grid: the one for 480 stands at
    // 540. The times still rise, as an offset is always below the step of 240.
    for (uint32_t t = 0; t < 6000; t += 240)
        notes.push_back({0x90, t + t / 240 % 3 * 30, uint8_t(40 + t / 240), 90, 0});
    notes.push_back({DATA_END, 6000, 0, 0, 0});
    s.patinfo[0].events = notes;
    normalise_track_end(s, 0);
    const std::string path = fixtures::temp_path("eighths.mid");
    ASSERT_TRUE(export_smf_file(s, path, {}).ok);
    const fixtures::RunResult r = fixtures::run({py, kPeers + "mido_seconds.py", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Lines played = split_lines(r.out);
    // The last entry of notes is DATA_END, which is not a note; the loop below stops before it for
    // the same reason.
    ASSERT_EQ(played.size(), notes.size() - 1);
    for (size_t i = 0; i + 1 < notes.size(); ++i) {
        std::istringstream in(played[i]);
        std::string on;
        int note = 0;
        double seconds = 0;
        in >> on >> note >> seconds;
        EXPECT_EQ(note, notes[i].data1) << i;
        // Whole microseconds per quarter note lose under a microsecond a quarter.
        EXPECT_NEAR(seconds, song_seconds(s.conductor, notes[i].time), 1e-5)
            << "note at tick " << notes[i].time;
    }
}

TEST(Peers, MidicsvReadsOurExportAsTheSong) {
    // The peer programs are optional on a machine, so a missing one skips the test and does not
    // fail it.
    if (!fixtures::have_program("midicsv")) GTEST_SKIP() << "midicsv is not installed";
    const Song s = fixtures::rich_song();
    const std::string path = fixtures::temp_path("export-csv.mid");
    ASSERT_TRUE(export_smf_file(s, path, {}).ok);
    const fixtures::RunResult r = fixtures::run({"midicsv", path});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Lines conductor, events;
    for (const std::string& line : split_lines(r.out)) {
        // Fields are split at the commas and lose their leading blanks. Splitting knows nothing of
        // quotes, so a comma inside a text would split that too, but only record types made of
        // numbers are used below.
        std::vector<std::string> f;
        std::istringstream in(line);
        for (std::string x; std::getline(in, x, ',');)
            f.push_back(x.substr(x.find_first_not_of(' ')));
        if (f.size() < 3) continue;
        // midicsv counts tracks from 1 and the conductor track comes first, so one less gives the
        // conductor 0 and the song's tracks their own numbers.
        const std::string head = std::to_string(std::stoi(f[0]) - 1) + " " + f[1] + " ";
        const std::string& t = f[2];
        // A record with too few fields throws here and so fails the test, where plain indexing
        // would read past the end.
        const auto v = [&](size_t i) { return f.at(i); };
        // Each record is rewritten in the form of event_lines and conductor_lines. The lower
        // number of a time signature comes as a power of two, so 3 becomes 1 << 3 = 8. Types
        // without a branch, such as the header and the track ends, are passed over.
        std::string l;
        if (t == "Note_on_c")
            l = "on " + v(3) + " " + v(4) + " " + v(5);
        else if (t == "Note_off_c")
            l = "off " + v(3) + " " + v(4) + " " + v(5);
        else if (t == "Control_c")
            l = "cc " + v(3) + " " + v(4) + " " + v(5);
        else if (t == "Program_c")
            l = "prog " + v(3) + " " + v(4);
        else if (t == "Pitch_bend_c")
            l = "bend " + v(3) + " " + v(4);
        else if (t == "Channel_aftertouch_c")
            l = "touch " + v(3) + " " + v(4);
        else if (t == "Poly_aftertouch_c")
            l = "poly " + v(3) + " " + v(4) + " " + v(5);
        else if (t == "Tempo")
            l = "tempo " + v(3);
        else if (t == "Time_signature")
            l = "meter " + v(3) + " " + std::to_string(1 << std::stoi(v(4)));
        else if (t == "System_exclusive") {
            // Field 3 is the length and the bytes start at field 4. The closing 0xF7 is part of
            // the file's data but not of the song's, so it is checked and then taken off.
            std::vector<uint8_t> data;
            for (size_t i = 4; i < f.size(); ++i) data.push_back(uint8_t(std::stoi(f[i])));
            EXPECT_EQ(data.back(), 0xF7);
            data.pop_back();
            l = "sysex " + hex_of(data);
        } else
            continue;
        (head[0] == '0' && head[1] == ' ' ? conductor : events).push_back(head + l);
    }
    EXPECT_EQ(events, event_lines(s));
    EXPECT_EQ(conductor, conductor_lines(s));
}

// The events mido writes, at 480 ticks per quarter note; every time is a multiple of 20 so
// that each division below holds it exactly or to within half a tick.
const char* kDescription = R"(0 0 tempo 500000
0 0 meter 4 4
0 1920 tempo 400000
0 3840 meter 3 4
1 0 prog 0 5
1 0 cc 0 7 100
1 0 on 0 60 100
1 240 on 0 64 90
1 480 off 0 60 64
1 480 on 0 64 0
1 600 bend 0 9192
1 700 touch 0 33
1 720 poly 0 60 20
1 960 sysex 7E7F0901
1 1920 on 0 67 80
1 2400 off 0 67 0
2 0 on 9 36 127
2 60 off 9 36 0
2 960 cc 9 10 30
2 4000 on 9 38 100
2 4020 off 9 38 0
)";

// One description is written at each division, and every import must give the same song. At 1024 a
// time of 20 comes to 42.67 ticks; as 43 it scales back to 20.16 and so to 20 again.
TEST(Peers, FilesMidoWritesImportAt480WhateverTheirDivision) {
    REQUIRE_MIDO(py);
    const std::string desc = fixtures::temp_path("events.txt");
    fixtures::write_file(desc,
                         fixtures::Bytes(kDescription, kDescription + std::strlen(kDescription)));
    Lines expected_events, expected_conductor;
    partition(split_lines(kDescription), expected_conductor, expected_events);
    // Meters are listed by bar and tempos in beats a minute: 400000 microseconds make 150, and
    // tick 3840 is the start of bar 3 after two bars of 1920.
    const Lines expected_tempo = {"tempo 0 120", "tempo 1920 150", "meter 1 4/4", "meter 3 3/4"};
    for (int division : {96, 120, 240, 384, 480, 960, 1024}) {
        const std::string path = fixtures::temp_path("mido-" + std::to_string(division) + ".mid");
        const fixtures::RunResult w =
            fixtures::run({py, kPeers + "mido_write.py", desc, path, std::to_string(division)});
        ASSERT_EQ(w.exit_code, 0) << w.err;
        Song s;
        const FileResult r = import_smf_file(s, path, {});
        ASSERT_TRUE(r.ok) << division << ": " << int(r.first());
        EXPECT_EQ(event_lines(s), expected_events) << division;
        EXPECT_EQ(tempo_and_meters(s), expected_tempo) << division;
    }
}

// From division 96 every time grows fivefold: 48 becomes 240 and 100 becomes 500. A tempo of
// 600000 microseconds is 100 beats a minute. The file's first track holds just tempo and meter, so
// its second one becomes song track 1. The system exclusive loses its closing 247 and keeps 01 02.
TEST(Peers, FilesCsvmidiWritesImportScaled) {
    if (!fixtures::have_program("csvmidi")) GTEST_SKIP() << "csvmidi is not installed";
    const std::string csv = fixtures::temp_path("in.csv"), mid = fixtures::temp_path("csv.mid");
    const std::string text =
        "0, 0, Header, 1, 2, 96\n"
        "1, 0, Start_track\n1, 0, Tempo, 600000\n1, 0, Time_signature, 3, 2, 24, 8\n"
        "1, 0, End_track\n2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 100\n"
        "2, 48, Note_off_c, 0, 60, 0\n2, 96, Pitch_bend_c, 1, 9000\n"
        "2, 100, System_exclusive, 3, 1, 2, 247\n2, 192, End_track\n0, 0, End_of_file\n";
    fixtures::write_file(csv, fixtures::Bytes(text.begin(), text.end()));
    ASSERT_EQ(fixtures::run({"csvmidi", csv, mid}).exit_code, 0);
    Song s;
    ASSERT_TRUE(import_smf_file(s, mid, {}).ok);
    EXPECT_EQ(event_lines(s), (Lines{"1 0 on 0 60 100", "1 240 off 0 60 0", "1 480 bend 1 9000",
                                     "1 500 sysex 0102"}));
    EXPECT_EQ(tempo_and_meters(s), (Lines{"tempo 0 100", "meter 1 3/4"}));
}

TEST(Peers, Abc2midiTunesImportWithTheEventsMidoSees) {
    REQUIRE_MIDO(py);
    if (!fixtures::have_program("abc2midi")) GTEST_SKIP() << "abc2midi is not installed";
    const std::string abc = "/usr/share/doc/abcmidi/examples/demo.abc";
    // The demo tunes come with the abcmidi package and may be left out of an installation, so
    // their absence skips the test as well.
    if (fixtures::read_file(abc).empty()) GTEST_SKIP() << abc << " is not there";
    for (const char* tune : {"1", "2", "3"}) {
        const std::string mid = fixtures::temp_path(std::string("abc") + tune + ".mid");
        ASSERT_EQ(fixtures::run({"abc2midi", abc, tune, "-o", mid}).exit_code, 0);
        int division = 0, format = 0;
        const Lines seen = mido_dump(py, mid, &division, &format);
        // There is no fixed list for these tunes: the expected lines are made from what mido
        // reads, with tracks and ticks turned into the song's.
        Lines expected;
        for (const std::string& l : seen) {
            std::istringstream in(l);
            uint64_t track = 0, tick = 0;
            std::string rest;
            in >> track >> tick;
            // The rest keeps its leading blank, so it can be put straight after the new tick
            // below.
            std::getline(in, rest);
            if (rest.find("tempo") != std::string::npos || rest.find("meter") != std::string::npos)
                continue;
            // Rounded to the nearest tick, as adding a half and cutting off does: tick 101 at
            // division 384 is 126.25 and becomes 126. The import has to round the same way for the
            // lists to agree.
            const uint64_t t = uint64_t(double(tick) * 480.0 / division + 0.5);
            // A format-0 file's one track lands on song track 1.
            expected.push_back(std::to_string(format == 0 ? 1 : track) + " " + std::to_string(t) +
                               rest);
        }
        Song s;
        ASSERT_TRUE(import_smf_file(s, mid, {}).ok) << tune;
        Lines got = event_lines(s);
        // mido lists each track in file order; so do we: compare whole, tracks in order.
        EXPECT_FALSE(got.empty());
        EXPECT_EQ(got, expected) << "tune " << tune;
    }
}

} // namespace
