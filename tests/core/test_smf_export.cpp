// Standard MIDI File export, byte for byte where the layout matters, and back through import.
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"
#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace virella;
using fixtures::Bytes;
using fixtures::hex;

namespace {

// The chunks of a file: type and body.
std::vector<std::pair<std::string, Bytes>> chunks(const Bytes& f) {
    std::vector<std::pair<std::string, Bytes>> out;
    // A tail shorter than the eight-byte chunk head ends the walk, so an empty file gives an empty
    // list. Each body is copied by the length it declares, which therefore has to lie inside the
    // file.
    for (size_t p = 0; p + 8 <= f.size();) {
        // Lengths are big-endian: a header's 00 00 00 06 gives 6, so the next chunk is read at 0 +
        // 8 + 6 = 14.
        const uint32_t len = uint32_t(f[p + 4]) << 24 | uint32_t(f[p + 5]) << 16 |
                             uint32_t(f[p + 6]) << 8 | f[p + 7];
        out.emplace_back(std::string(f.begin() + long(p), f.begin() + long(p) + 4),
                         Bytes(f.begin() + long(p) + 8, f.begin() + long(p + 8 + len)));
        p += 8 + len;
    }
    return out;
}

TEST(SmfExport, HeaderAndConductorTrack) {
    Song s;
    set_tempo_at_zero(s, 100);
    s.conductor.insert(959, kTempo, 100);
    // Two points one tick apart hold 100 up to 959 and make 125 a step at 960 instead of a ramp
    // towards it.
    s.conductor.insert(960, kTempo, 125);
    ASSERT_EQ(add_meter(s, 2, 6, 8), Msg::none);
    // Only pattern 2 has events, yet the empty track 1 before it is written as well.
    s.patinfo[1].events = {{0x90, 0, 60, 1, 0}, {DATA_END, 1920, 0, 0, 0}};
    const Bytes f = write_smf(s, {});
    const auto c = chunks(f);
    ASSERT_EQ(c.size(), 4u); // header, conductor, tracks 1 and 2
    // Format 1, three track chunks, and 0x01E0 = 480 ticks to the quarter.
    EXPECT_EQ(c[0].second, hex("00 01 00 03 01 E0"));
    EXPECT_EQ(c[1].first, "MTrk");
    // Deltas count from the event before: 87 3F is 7 * 128 + 63 = 959, 01 reaches 960, and 87 40
    // adds 960 to reach 1920, where bar 2 starts. The tempo is stated again there because the beat
    // is now an eighth: 125 eighths a minute make a quarter last 960000 us, 0x0EA600.
    EXPECT_EQ(c[1].second, hex(R"(
        00 FF 58 04 04 02 18 08      # 4/4 at 0
        00 FF 51 03 09 27 C0         # 100 bpm
        87 3F FF 51 03 09 27 C0      # 100 at 959
        01 FF 51 03 07 53 00         # 125 at 960
        87 40 FF 58 04 06 03 0C 08   # 6/8 at 1920
        00 FF 51 03 0E A6 00         # still 125 beats, now eighths: 62.5 quarters
        00 FF 2F 00)"));

    ExportOptions none;
    none.tempo = none.meter = false;
    // With tempo and meter left out only the end of track remains, so its own delta covers the
    // whole distance: 8F 00 is 15 * 128 = 1920.
    EXPECT_EQ(chunks(write_smf(s, none))[1].second, hex("8F 00 FF 2F 00"));
}

TEST(SmfExport, TrackSetupRunningStatusSysexAndChannelOverride) {
    Song s;
    bool ok = false;
    const std::vector<uint8_t> data = {0x41, 0x10, 0x42};
    Event sx{SYSEX, 100, 0, 0, 0};
    // The event holds a handle, not the data, so the bytes go into this song's store first. They
    // are stored without F0 and F7, which the export adds.
    set_sysex_handle(sx, s.sysex.create(data, ok));
    // The statuses carry channel nibbles 0 and 2 on purpose: the track's channel has to replace
    // both.
    s.patinfo[0].events = {
        {0x90, 0, 60, 100, 0}, {0x90, 10, 62, 100, 0}, sx,
        {0x92, 100, 64, 1, 0}, {0x80, 200, 60, 0, 0},  {DATA_END, 1920, 0, 0, 0}};
    std::strcpy(s.trkinfo[0].name, "Bass");
    TrkInfo& ti = s.trkinfo[0];
    // Channel, volume, bank and patch are held one above the value sent: 3 gives nibble 2, 101
    // gives 0x64, 200 gives 199 = 1 * 128 + 71, and 34 gives 0x21. Pan goes out unchanged, 70 as
    // 0x46.
    ti.channel = 3;
    ti.volume = 101;
    ti.pan = 70;
    ti.bank = 200;
    ti.patch = 34;
    const auto c = chunks(write_smf(s, {}));
    ASSERT_EQ(c.size(), 3u);
    // System exclusive cancels running status in a MIDI file, hence the repeated 92. The last
    // delta, 8D 38 = 1720, runs from the note off at 200 to the pattern's end at 1920.
    EXPECT_EQ(c[2].second, hex(R"(
        00 FF 03 04 42 61 73 73      # name
        00 FF 04 00                  # instrument, empty
        00 FF 20 01 02               # channel prefix
        00 B2 07 64                  # volume 100
        00 B2 0A 46                  # pan
        00 B2 00 01  00 B2 20 47     # bank 199: MSB 1, LSB 71
        00 C2 21                     # program 33
        00 92 3C 64                  # events on channel 3
        0A 3E 64                     # running status
        5A F0 04 41 10 42 F7         # system exclusive: count + 1, data, F7
        00 92 40 01                  # status again after system exclusive
        64 82 3C 00
        8D 38 FF 2F 00)"));
}

TEST(SmfExport, LinkTracksPlayTheirPatternsBackToBack) {
    Song s;
    s.patinfo[1].events = {{0x90, 0, 60, 1, 0}, {DATA_END, 960, 0, 0, 0}};
    s.patinfo[2].events = {{0x90, 10, 61, 1, 0}, {DATA_END, 480, 0, 0, 0}};
    TrkInfo& ti = s.trkinfo[0];
    ti.mode = 2;
    // Links name patterns from 1, so 2 is patinfo[1]. Each pattern starts at the sum of the
    // DATA_END times before it: 0, 960, then 960 + 480 = 1440.
    ti.links[0] = 2;
    ti.links[1] = 3;
    ti.links[2] = 2;
    ti.links[3] = 0;
    ti.links[4] = 3; // after the first 0: not played
    const auto c = chunks(write_smf(s, {}));
    // Running status carries over the pattern borders. Deltas count from the note before, not from
    // the pattern's start: 87 4A = 970, then 83 56 = 470.
    EXPECT_EQ(c[2].second, hex(R"(
        00 FF 03 00 00 FF 04 00
        00 90 3C 01         # pattern 2 at 0
        87 4A 3D 01         # pattern 3 at 960 + 10
        83 56 3C 01         # pattern 2 again at 1440
        87 40 FF 2F 00      # end at 2400)"));
}

TEST(SmfExport, TrackChoice) {
    Song s;
    s.patinfo[2].events = {{0x90, 0, 60, 1, 0}, {DATA_END, 1920, 0, 0, 0}};
    // The default export must ignore the selection: track 6 is selected, yet tracks 1 to 3 are the
    // ones written.
    s.trkinfo[0].selected = 0;
    s.trkinfo[5].selected = 1;
    EXPECT_EQ(chunks(write_smf(s, {})).size(), 5u); // tracks 1..3, up to the last with content
    ExportOptions sel;
    sel.selected_only = true;
    const auto c = chunks(write_smf(s, sel));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[2].second, hex("00 FF 03 00 00 FF 04 00 00 FF 2F 00")); // empty track 6
    // An empty song still gives a header and a conductor track.
    EXPECT_EQ(chunks(write_smf(Song{}, {})).size(), 2u);
}

TEST(SmfExport, ImportOfAnExportGivesTheSameSong) {
    const Song s = fixtures::rich_song();
    Song back;
    ASSERT_TRUE(import_smf(back, write_smf(s, {}), {}).ok);
    for (int t = 0; t < kTracks; ++t) {
        const auto& a = s.patinfo[t].events;
        const auto& b = back.patinfo[t].events;
        ASSERT_EQ(a.size(), b.size()) << t;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].status, b[i].status) << t << ":" << i;
            EXPECT_EQ(a[i].time, b[i].time) << t << ":" << i;
            // A handle has meaning only in its own song's store, so the bytes are compared and not
            // the handles.
            if (a[i].status == SYSEX) {
                EXPECT_EQ(s.sysex.bytes(sysex_handle(a[i])), back.sysex.bytes(sysex_handle(b[i])));
            } else {
                EXPECT_EQ(a[i].data1, b[i].data1);
                EXPECT_EQ(a[i].data2, b[i].data2);
            }
        }
        EXPECT_STREQ(s.trkinfo[t].name, back.trkinfo[t].name);
    }
    EXPECT_EQ(back.songinfo.tempo, 100);
    ASSERT_EQ(back.metermap.count, 2);
    EXPECT_EQ(back.metermap.entries[1].bar, 3);
    // Import writes each change as a step (a point one tick before it repeats the old tempo), so
    // compare where the tempo changes.
    const auto changes = [](const Song& song) {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        // Points of 100 at 0, 100 at 959 and 120 at 960 reduce to 100 at 0 and 120 at 960.
        for (const ConductorEvent& c : song.conductor.entries())
            if (c.kind == kTempo && (out.empty() || out.back().second != c.value))
                out.emplace_back(c.time, c.value);
        return out;
    };
    EXPECT_EQ(changes(s), changes(back));
}

// A track body of (tick, bytes) in tick order, ended.
Bytes track_body(const std::vector<std::pair<uint32_t, Bytes>>& events, uint32_t end) {
    Bytes out;
    uint32_t last = 0;
    // Writes the distance from the last tick as a variable-length quantity, lowest seven bits
    // first and each higher group put in front with bit 7 set: 960 gives 40, then 87 before it.
    // The subtraction is unsigned, so ticks must not go backwards, the end included.
    const auto delta = [&](uint32_t t) {
        uint32_t v = t - last;
        last = t;
        Bytes d = {uint8_t(v & 0x7F)};
        while (v >>= 7) d.insert(d.begin(), uint8_t(0x80 | (v & 0x7F)));
        out.insert(out.end(), d.begin(), d.end());
    };
    for (const auto& [t, b] : events) {
        delta(t);
        out.insert(out.end(), b.begin(), b.end());
    }
    delta(end);
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    return out;
}

// Microseconds per quarter in three bytes, high byte first, so the value must fit 24 bits: 500000
// is 07 A1 20.
Bytes tempo_meta(uint32_t us) {
    return {0xFF, 0x51, 0x03, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)};
}
// The unit is given as a power of two: 3 means eighths, 1 means halves.
Bytes meter_meta(uint8_t n, uint8_t power) {
    return {0xFF, 0x58, 0x04, n, power, 24, 8};
}

// The quarter note's length from each tick where it changes, read from the conductor track's
// tempo events (the first track chunk).
std::vector<std::pair<uint32_t, uint32_t>> quarter_lengths(const Bytes& file) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    const Bytes body = chunks(file).at(1).second;
    uint32_t tick = 0;
    for (size_t p = 0; p < body.size();) {
        uint32_t d = 0;
        do d = d << 7 | (body[p] & 0x7F);
        while (body[p++] & 0x80);
        tick += d;
        EXPECT_EQ(body[p], 0xFF) << "only meta events in the conductor track";
        // One byte is enough for the length here because the conductor's meta events are shorter
        // than 128 bytes.
        const uint8_t type = body[p + 1], len = body[p + 2];
        if (type == 0x51) {
            const uint32_t us =
                uint32_t(body[p + 3]) << 16 | uint32_t(body[p + 4]) << 8 | body[p + 5];
            // Points that repeat the length in force are dropped, so the extra point before a step
            // and a tempo restated for a new meter do not count as changes.
            if (out.empty() || out.back().second != us) out.emplace_back(tick, us);
        }
        p += 3 + len;
    }
    return out;
}

// A file of whole beat tempos in meters of eighths, halves and quarters reads into a song and
// writes back with every quarter note of the same length from the same tick.
TEST(SmfExport, ARoundTripKeepsEveryQuarterLength) {
    // Each meter starts on a bar line of the one before, so import has no reason to move it: two
    // bars of 6/8 end at 2880, two of 2/2 at 6720, one of 3/8 at 7440.
    const std::vector<std::pair<uint32_t, Bytes>> conductor = {
        {0, meter_meta(6, 3)},      {0, tempo_meta(500000)},    // 240 eighths
        {2880, meter_meta(2, 1)},                               // 60 halves, no tempo of its own
        {3840, tempo_meta(600000)},                             // 50 halves
        {6720, meter_meta(3, 3)},   {6720, tempo_meta(400000)}, // 300 eighths
        {7440, meter_meta(4, 2)},                               // 150 quarters
        {9360, tempo_meta(750000)}};                            // 80 quarters
    const Bytes music = track_body({{0, {0x90, 60, 100}}, {11280, {0x80, 60, 0}}}, 11280);
    const Bytes file =
        fixtures::cat({fixtures::mthd(1, 2, 480), fixtures::mtrk(track_body(conductor, 11280)),
                       fixtures::mtrk(music)});
    Song s;
    ASSERT_TRUE(import_smf(s, file, {}).ok);
    const auto written = quarter_lengths(write_smf(s, {}));
    EXPECT_EQ(written, quarter_lengths(file));
    // Four lengths, not six: the meter changes at 2880 and 7440 leave the quarter as it was. The
    // count also keeps two empty lists from passing as equal.
    EXPECT_EQ(written.size(), 4u);
}

TEST(SmfExport, AFailedExportReportsMessage85) {
    const std::string path = fixtures::temp_path("missing-dir/out.mid");
    // The song itself can be written, as an empty one gives a valid file, so the failure has to
    // come from the path.
    const FileResult r = export_smf_file(Song{}, path, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.first(), Msg::export_failed);
}

} // namespace
