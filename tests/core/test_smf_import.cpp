// Standard MIDI File import: placement, division scaling, tempo and meter, names, running
// status, system exclusive, and every malformed file refused with the song left as it was.
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using namespace virella;
using fixtures::Bytes;
using fixtures::cat;
using fixtures::hex;
using fixtures::mthd;
using fixtures::mtrk_of;

namespace {

// Metas only, so import takes it as a conductor track and gives it no song track.
const char* kConductor = R"(
    00 FF 51 03 07 A1 20   # tempo 500000 us: 120 bpm
    00 FF 2F 00)";

// The deltas add up to the ticks expected below: 0, 0x60 = 96, 192, 192, 192 + 16 = 208 and 208 +
// 5 = 213.
const char* kMusic = R"(
    00 FF 03 05 4C 65 61 64 31   # name "Lead1"
    00 C0 05                     # program 5
    00 90 3C 64                  # note on 60
    60 3E 50                     # running status: note on 62 after 96 ticks
    60 80 3C 40                  # note off 60
    00 90 3E 00                  # note off 62 as a silent note on
    10 E0 00 50                  # pitch bend
    05 F0 05 7E 7F 09 01 F7      # system exclusive
    00 FF 20 01 09               # channel prefix 9 -> channel override 10
    00 FF 2F 00)";

// Two track chunks, conductor first. The division is signed because a negative one means time
// code.
Bytes format1(int16_t division) {
    return cat({mthd(1, 2, division), mtrk_of(kConductor), mtrk_of(kMusic)});
}

TEST(SmfImport, Format1AtDivision480) {
    Song s;
    const FileResult r = import_smf(s, format1(480), {});
    ASSERT_TRUE(r.ok) << int(r.first());
    const auto& ev = s.patinfo[0].events;
    // Written out in full although the file uses running status: the second note on must come back
    // with its own 0x90. The silent note on stays a note on with velocity 0 and is not turned into
    // a note off.
    const std::vector<Event> expected = {{0xC0, 0, 5, 0, 0},    {0x90, 0, 60, 100, 0},
                                         {0x90, 96, 62, 80, 0}, {0x80, 192, 60, 64, 0},
                                         {0x90, 192, 62, 0, 0}, {0xE0, 208, 0, 80, 0}};
    // Two more than listed: the system-exclusive event and DATA_END, checked separately below.
    ASSERT_EQ(ev.size(), expected.size() + 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ev[i].status, expected[i].status) << i;
        EXPECT_EQ(ev[i].time, expected[i].time) << i;
        EXPECT_EQ(ev[i].data1, expected[i].data1) << i;
        EXPECT_EQ(ev[i].data2, expected[i].data2) << i;
    }
    EXPECT_EQ(ev[6].status, SYSEX);
    EXPECT_EQ(ev[6].time, 213u);
    // The length 05 in the file counts the closing F7, which is not stored, so four bytes remain.
    EXPECT_EQ(s.sysex.bytes(sysex_handle(ev[6])), (std::vector<uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
    EXPECT_EQ(ev[7].status, DATA_END);
    EXPECT_EQ(ev[7].time, 1920u); // normalised to the next bar
    EXPECT_STREQ(s.trkinfo[0].name, "Lead1");
    EXPECT_EQ(s.trkinfo[0].channel, 10);
    EXPECT_EQ(s.songinfo.tempo, 120);
    EXPECT_TRUE(s.patinfo[1].empty()); // the conductor track stores nothing
}

TEST(SmfImport, Format0Division96LandsOnTheFirstSelectedTrackScaledBy5) {
    Song s;
    // Track 1 is deselected explicitly so that track 3 is the first selected one.
    s.trkinfo[0].selected = 0;
    s.trkinfo[2].selected = 1;
    const Bytes file = cat({mthd(0, 1, 96), mtrk_of("00 90 3C 64  60 80 3C 00  00 FF 2F 00")});
    ASSERT_TRUE(import_smf(s, file, {}).ok);
    const auto& ev = s.patinfo[2].events;
    ASSERT_EQ(ev.size(), 3u);
    // 480 / 96 = 5, so the delta 0x60 = 96 lands on 480.
    EXPECT_EQ(ev[1].time, 480u);
    EXPECT_EQ(ev[2].time, 1920u);
    EXPECT_TRUE(s.patinfo[0].empty());
}

TEST(SmfImport, DivisionScalingRoundsToNearest) {
    struct Case {
        // A raw time becomes raw * 480 / division, with halves rounded up: 1 at 960 is 0.5 and
        // gives 1, 3 at 960 is 1.5 and gives 2, 1 at 1000 is 0.48 and gives 0, 7 at 384 is 8.75
        // and gives 9.
        int16_t division;
        uint32_t raw, expected;
    } cases[] = {{96, 1, 5},   {960, 1, 1}, {960, 3, 2}, {1000, 1, 0},
                 {1000, 2, 1}, {384, 7, 9}, {120, 1, 4}};
    for (const Case& c : cases) {
        Song s;
        const Bytes body = cat({fixtures::vlq(c.raw), hex("90 3C 64 00 FF 2F 00")});
        ASSERT_TRUE(import_smf(s, cat({mthd(0, 1, c.division), fixtures::mtrk(body)}), {}).ok);
        EXPECT_EQ(s.patinfo[0].events[0].time, c.expected) << c.division << " " << c.raw;
    }
}

TEST(SmfImport, TempoEventsMakeStepsNotRamps) {
    Song s;
    const Bytes file = cat({mthd(1, 1, 480), mtrk_of(R"(
        00 FF 51 03 09 27 C0      # 100 bpm at 0
        87 40 FF 51 03 07 A1 20   # 120 bpm at 960
        00 FF 2F 00)")});
    ASSERT_TRUE(import_smf(s, file, {}).ok);
    EXPECT_EQ(s.songinfo.tempo, 100);
    std::vector<std::pair<uint32_t, uint16_t>> tempos;
    for (const ConductorEvent& c : s.conductor.entries())
        if (c.kind == kTempo || c.kind == kTempoStep) tempos.emplace_back(c.time, c.value);
    // The point at 959 repeats the old tempo, which keeps 100 in force until the change at 960.
    // Without it the two points would describe a ramp.
    const std::vector<std::pair<uint32_t, uint16_t>> expected = {{0, 100}, {959, 100}, {960, 120}};
    EXPECT_EQ(tempos, expected);

    Song off;
    ImportOptions o;
    // With tempo left out, neither the song's tempo nor its conductor points may follow the file,
    // so the tempo reads 120 and not 100.
    o.keep_tempo = false;
    ASSERT_TRUE(import_smf(off, file, o).ok);
    EXPECT_EQ(off.songinfo.tempo, 120);
    EXPECT_EQ(off.conductor.count(), 4);
}

TEST(SmfImport, TimeSignaturesSetTheSongMeterOrABarsMeter) {
    Song s;
    // The signatures have to be applied in order, since the first decides where the bars of the
    // second lie. 87 68 is 1000, inside bar 1, so 3/4 becomes the song's own meter. Bars are then
    // 1440 long, and 2000 falls in bar 2, which starts at 1440.
    const Bytes file = cat({mthd(1, 1, 480), mtrk_of(R"(
        87 68 FF 58 04 03 02 18 08   # 3/4 at 1000: still bar 1
        87 68 FF 58 04 06 03 18 08   # 6/8 at 2000: bar 2 beat 2 tick 80 of 3/4 -> bar 2
        00 FF 2F 00)")});
    ASSERT_TRUE(import_smf(s, file, {}).ok);
    EXPECT_EQ(s.songinfo.meter_beats, 3);
    EXPECT_EQ(s.songinfo.meter_unit, 4);
    // Entry 0 is the song's meter and entry 1 the change at bar 2.
    ASSERT_EQ(s.metermap.count, 2);
    EXPECT_EQ(s.metermap.entries[1].bar, 2);
    EXPECT_EQ(s.metermap.entries[1].beats, 6);
    bool found = false;
    for (const ConductorEvent& c : s.conductor.entries())
        if (c.kind == kBeats && c.value == 6) found = c.time == 1440;
    EXPECT_TRUE(found);

    Song plain;
    // 8F 50 is 15 * 128 + 80 = 2000. With no earlier signature the bars are 1920 long, so the same
    // tick belongs to a bar 2 that starts at 1920.
    const Bytes in_44 = cat({mthd(1, 1, 480), mtrk_of("8F 50 FF 58 04 03 02 18 08  00 FF 2F 00")});
    ASSERT_TRUE(import_smf(plain, in_44, {}).ok); // 3/4 at 2000 of 4/4 goes to bar 2 at 1920
    ASSERT_EQ(plain.metermap.count, 2);
    EXPECT_EQ(plain.metermap.entries[1].bar, 2);
    EXPECT_EQ(bar_start(plain.metermap, 480, 2), 1920u);

    Song off;
    ImportOptions o;
    o.keep_meter = false;
    ASSERT_TRUE(import_smf(off, file, o).ok);
    // Only the song's own meter is left, still four beats.
    EXPECT_EQ(off.metermap.count, 1);
    EXPECT_EQ(off.songinfo.meter_beats, 4);
}

TEST(SmfImport, MergeLoadsOverTheSelectedTracksAndKeepsTheRest) {
    Song s;
    s.patinfo[0].events = {{0x90, 5, 1, 1, 0}, {DATA_END, 1920, 0, 0, 0}};
    // Tracks 1 and 7 lie on either side of the two tracks the file fills, so a merge that wrote
    // too far or cleared the song would show.
    s.patinfo[6].events = {{0x90, 7, 2, 1, 0}, {DATA_END, 1920, 0, 0, 0}};
    s.trkinfo[0].selected = 0;
    s.trkinfo[4].selected = 1;
    // The conductor track takes no place, so the two music tracks land on tracks 5 and 6. Only the
    // first needs to be selected.
    const Bytes file =
        cat({mthd(1, 3, 480), mtrk_of(kConductor), mtrk_of("00 90 3C 64 00 FF 2F 00"),
             mtrk_of("00 91 3D 64 00 FF 2F 00")});
    ImportOptions o;
    o.merge = true;
    ASSERT_TRUE(import_smf(s, file, o).ok);
    EXPECT_EQ(s.patinfo[4].events[0].data1, 60);
    EXPECT_EQ(s.patinfo[5].events[0].data1, 61);
    EXPECT_EQ(s.patinfo[0].events[0].data1, 1);
    EXPECT_EQ(s.patinfo[6].events[0].data1, 2);
}

// What a song track holds after an import: "status:time" of its events, DATA_END left out,
// and its name.
struct Landed {
    int track; // 1-based
    std::vector<std::string> events;
    std::string name;
};

std::vector<std::string> event_summary(const Song& s, int track) {
    std::vector<std::string> out;
    const auto& ev = s.patinfo[track - 1].events;
    // The bound is written as i + 1 < size so that an empty track gives an empty list; size() - 1
    // would wrap around at zero.
    for (size_t i = 0; i + 1 < ev.size(); ++i) {
        // The longest text, two hex digits, a colon and ten decimal digits, takes 14 bytes with
        // its terminator.
        char text[16];
        std::snprintf(text, sizeof text, "%02X:%u", ev[i].status, ev[i].time);
        out.push_back(text);
    }
    return out;
}

TEST(SmfImport, AFormat1FirstTrackWithMusicKeepsItAndShiftsTheOthers) {
    const char* only_metas = "00 FF 03 03 53 6F 6E  00 FF 51 03 07 A1 20  00 FF 2F 00";
    // The system-exclusive message alone makes this first track count as music, so it keeps its
    // name and takes a song track, while its tempo still reaches the song.
    const char* with_sysex = R"(
        00 FF 03 03 53 6F 6E      # name "Son"
        00 F0 05 7E 7F 09 01 F7   # GM System On
        00 FF 51 03 09 27 C0      # 100 bpm
        00 FF 2F 00)";
    const char* all_music = "00 FF 03 02 41 31  00 C0 05  00 90 3C 64  60 80 3C 00  00 FF 2F 00";
    // The delta 0x10 gives the "91:16" that tells this track apart in the results.
    const char* second = "00 FF 03 02 42 32  10 91 40 64  00 FF 2F 00";
    struct Case {
        const char* what;
        Bytes file;
        int first_selected; // 1-based
        std::vector<Landed> landed;
        // Song tracks, from 1, that must hold nothing, such as the one just after the last landed
        // or, for a start at 63, the one before.
        std::vector<int> empty;
        uint16_t tempo;
    };
    // A first track of metas only takes no song track, so the second file track lands on the first
    // selected one and the name "Son" goes unused. Any other first track lands there itself and
    // pushes the rest on by one: with 63 selected, the file's tracks go to 63 and 64 and the third
    // has no place. Where a file has no tempo event, 120 is expected.
    const std::vector<Case> cases = {
        {"first track of metas only",
         cat({mthd(1, 2, 480), mtrk_of(only_metas), mtrk_of(second)}),
         1,
         {{1, {"91:16"}, "B2"}},
         {2},
         120},
        {"first track with a system-exclusive message",
         cat({mthd(1, 2, 480), mtrk_of(with_sysex), mtrk_of(second)}),
         1,
         {{1, {"F0:0"}, "Son"}, {2, {"91:16"}, "B2"}},
         {3},
         100},
        {"all the music in the first track",
         cat({mthd(1, 3, 480), mtrk_of(all_music), mtrk_of(second), mtrk_of("00 FF 2F 00")}),
         1,
         {{1, {"C0:0", "90:0", "80:96"}, "A1"}, {2, {"91:16"}, "B2"}, {3, {}, ""}},
         {4},
         120},
        {"a single-track format-1 file",
         cat({mthd(1, 1, 480), mtrk_of(all_music)}),
         1,
         {{1, {"C0:0", "90:0", "80:96"}, "A1"}},
         {2},
         120},
        {"from the selected track, the last file track beyond track 64 left out",
         cat({mthd(1, 3, 480), mtrk_of(with_sysex), mtrk_of(second), mtrk_of(all_music)}),
         63,
         {{63, {"F0:0"}, "Son"}, {64, {"91:16"}, "B2"}},
         {62},
         100},
    };
    for (const Case& c : cases) {
        Song s;
        // Cleared before the chosen track is set, so a case that starts at track 1 still ends up
        // with it selected.
        s.trkinfo[0].selected = 0;
        s.trkinfo[c.first_selected - 1].selected = 1;
        const FileResult r = import_smf(s, c.file, {});
        ASSERT_TRUE(r.ok) << c.what;
        for (const Landed& l : c.landed) {
            EXPECT_EQ(event_summary(s, l.track), l.events) << c.what << ", track " << l.track;
            EXPECT_EQ(std::string(s.trkinfo[l.track - 1].name), l.name)
                << c.what << ", track " << l.track;
        }
        for (int t : c.empty) EXPECT_TRUE(s.patinfo[t - 1].empty()) << c.what << ", track " << t;
        EXPECT_EQ(s.songinfo.tempo, c.tempo) << c.what;
    }
}

TEST(SmfImport, TheSystemExclusiveOfAFirstTrackKeepsItsBytes) {
    Song s;
    // Format 1 with a single track holding tempo and system exclusive: the track acts as conductor
    // and as music at once.
    const Bytes file = cat({mthd(1, 1, 96), mtrk_of("00 FF 51 03 07 A1 20  60 F0 05 7E 7F 09 01 F7"
                                                    "  00 FF 2F 00")});
    ASSERT_TRUE(import_smf(s, file, {}).ok);
    const auto& ev = s.patinfo[0].events;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].time, 480u); // scaled from division 96
    EXPECT_EQ(s.sysex.bytes(sysex_handle(ev[0])), (std::vector<uint8_t>{0x7E, 0x7F, 0x09, 0x01}));
}

TEST(SmfImport, NamesAreCutTo20Characters) {
    Song s;
    const std::string name(30, 'x');
    // 0x1E is 30, the full length of the text. Both metas must be read to their declared end even
    // though only 20 characters are kept, or the next delta would be read from inside the name.
    Bytes body = hex("00 FF 04 1E");
    body.insert(body.end(), name.begin(), name.end());
    body = cat({body, hex("00 FF 03 1E"), Bytes(name.begin(), name.end()), hex("00 FF 2F 00")});
    ASSERT_TRUE(import_smf(s, cat({mthd(0, 1, 480), fixtures::mtrk(body)}), {}).ok);
    EXPECT_EQ(std::string(s.trkinfo[0].name), std::string(20, 'x'));
    EXPECT_EQ(std::string(s.trkinfo[0].instrument), std::string(20, 'x'));
}

TEST(SmfImport, LongSystemExclusiveSplitsAtBytesWithBit7) {
    Song s;
    // The message is 601 bytes long with its final F7. Neither F7 is stored, which leaves 599, and
    // the one at index 100 closes the first block after 100 bytes.
    Bytes data(600, 0x11);
    data[100] = 0xF7; // ends the first block early and is not stored
    data.push_back(0xF7);
    const Bytes body =
        cat({hex("00 F0"), fixtures::vlq(uint32_t(data.size())), data, hex("00 FF 2F 00")});
    ASSERT_TRUE(import_smf(s, cat({mthd(0, 1, 480), fixtures::mtrk(body)}), {}).ok);
    const uint16_t h = sysex_handle(s.patinfo[0].events[0]);
    EXPECT_EQ(s.sysex.block(h)->count, 100);
    // The length covers the whole chain of blocks, whereas count above is that of the first block
    // alone.
    EXPECT_EQ(s.sysex.length(h), 599u);
}

TEST(SmfImport, ForeignChunksAndExtraTracks) {
    Song s;
    const Bytes skipped =
        cat({mthd(1, 3, 480), mtrk_of(kConductor), fixtures::chunk("MXyz", hex("01 02")),
             mtrk_of("00 90 3C 64 00 FF 2F 00")});
    ASSERT_TRUE(import_smf(s, skipped, {}).ok);
    EXPECT_TRUE(s.patinfo[0].empty()); // the foreign chunk still counts as file track 1
    // The conductor takes no place but the foreign chunk does, so the note lands on track 2.
    EXPECT_EQ(s.patinfo[1].events[0].data1, 60);

    Song partial;
    const Bytes stops =
        cat({mthd(1, 3, 480), mtrk_of(kConductor), mtrk_of("00 90 3C 64 00 FF 2F 00"),
             fixtures::chunk("XTrk", hex("00 FF 2F 00"))});
    const FileResult r = import_smf(partial, stops, {});
    // A message does not mean failure here: ok stays true while the list of messages says the file
    // was not read to its end.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.first(), Msg::not_midi_file); // shown, and the tracks read so far stay
    EXPECT_EQ(partial.patinfo[0].events[0].data1, 60);

    Song many;
    many.trkinfo[0].selected = 0;
    many.trkinfo[62].selected = 1;
    // Four music tracks from track 63 on, with room for two: 63 and 64 are filled and the others
    // are reported, not refused.
    Bytes file = mthd(1, 5, 480);
    file = cat({file, mtrk_of(kConductor)});
    for (int i = 0; i < 4; ++i) file = cat({file, mtrk_of("00 90 3C 64 00 FF 2F 00")});
    const FileResult extra = import_smf(many, file, {});
    EXPECT_TRUE(extra.ok);
    EXPECT_TRUE(extra.has(Msg::extra_tracks));
    EXPECT_FALSE(many.patinfo[62].empty());
    EXPECT_FALSE(many.patinfo[63].empty());
}

TEST(SmfImport, RiffWrappedFileImportsLikeThePlainOne) {
    const Bytes plain = format1(480);
    // The outer size is written as 0 and a further empty chunk follows the MIDI data, so import
    // must rely on the inner data length to find where the file ends.
    const Bytes riff =
        cat({hex("52 49 46 46"), fixtures::be32(0), hex("52 4D 49 44 64 61 74 61"),
             fixtures::be32(uint32_t(plain.size())), plain, hex("4C 49 53 54 00 00 00 00")});
    Song a, b;
    ASSERT_TRUE(import_smf(a, plain, {}).ok);
    ASSERT_TRUE(import_smf(b, riff, {}).ok);
    // Comparing the saved songs covers every field that a song file holds, not just the events.
    EXPECT_EQ(write_song(a), write_song(b));
}

// A file that import must refuse, with the message expected first in the result.
struct BadCase {
    const char* what;
    Bytes file;
    Msg expected;
};

std::vector<BadCase> bad_cases() {
    const Bytes good = format1(480);
    // Each case breaks one rule and keeps the rest valid, so the message can be tied to it. A
    // negative division and format 2 have messages of their own. The wrong chunk lengths are set
    // around a body of 8 bytes: 3 cuts into an event, and 10 swallows the first two bytes of the
    // next chunk.
    std::vector<BadCase> v = {
        {"no header", hex("00 01 02 03 04 05"), Msg::not_midi_file},
        {"header cut", hex("4D 54 68 64 00 00 00 06 00 01"), Msg::not_midi_file},
        {"time-code division", cat({mthd(1, 2, int16_t(0xE728)), mtrk_of(kConductor)}),
         Msg::smpte_unsupported},
        {"format 2", cat({mthd(2, 1, 480), mtrk_of(kConductor)}), Msg::unsupported_midi},
        {"division 0", cat({mthd(0, 1, 0), mtrk_of("00 FF 2F 00")}), Msg::not_midi_file},
        {"chunk longer than the file",
         cat({mthd(0, 1, 480), hex("4D 54 72 6B 00 00 01 00 00 FF 2F 00")}), Msg::not_midi_file},
        {"chunk length too short",
         cat({mthd(0, 1, 480), hex("4D 54 72 6B 00 00 00 03 00 90 3C 64 00 FF 2F 00")}),
         Msg::not_midi_file},
        {"chunk length too long",
         cat({mthd(0, 2, 480), hex("4D 54 72 6B 00 00 00 0A 00 90 3C 64 00 FF 2F 00"),
              mtrk_of("00 FF 2F 00")}),
         Msg::not_midi_file},
        {"five-byte delta", cat({mthd(0, 1, 480), mtrk_of("81 81 81 81 01 90 3C 64 00 FF 2F 00")}),
         Msg::not_midi_file},
        {"delta runs off the chunk", cat({mthd(0, 1, 480), mtrk_of("00 90 3C 64 81")}),
         Msg::not_midi_file},
        {"meta length beyond the chunk",
         cat({mthd(0, 1, 480), mtrk_of("00 FF 03 40 41 00 FF 2F 00")}), Msg::not_midi_file},
        {"sysex length beyond the chunk",
         cat({mthd(0, 1, 480), mtrk_of("00 F0 85 00 01 F7 00 FF 2F 00")}), Msg::not_midi_file},
        {"missing end of track", cat({mthd(0, 1, 480), mtrk_of("00 90 3C 64 10 80 3C 00")}),
         Msg::not_midi_file},
        {"end of track not last", cat({mthd(0, 1, 480), mtrk_of("00 FF 2F 00 00 90 3C 64")}),
         Msg::not_midi_file},
        {"data byte without a status", cat({mthd(0, 1, 480), mtrk_of("00 3C 64 00 FF 2F 00")}),
         Msg::not_midi_file},
        {"status inside a message", cat({mthd(0, 1, 480), mtrk_of("00 90 3C 90 00 FF 2F 00")}),
         Msg::not_midi_file},
        {"system common byte", cat({mthd(0, 1, 480), mtrk_of("00 F2 00 00 00 FF 2F 00")}),
         Msg::not_midi_file},
        {"missing track chunk", mthd(0, 2, 480), Msg::not_midi_file},
    };
    // Cuts the good file at every third length from 0, the empty file, so that cuts fall in the
    // header, the chunk heads and the events. The full length is never reached.
    for (size_t n = 0; n < good.size(); n += 3)
        v.push_back({"truncated", Bytes(good.begin(), good.begin() + long(n)), Msg::not_midi_file});
    // A fixed seed gives the same bytes on every run, so a failing case can be repeated. Sizes run
    // from 1 to 3000.
    std::mt19937 rng(4);
    for (int i = 0; i < 20; ++i) {
        Bytes junk(1 + rng() % 3000);
        for (uint8_t& b : junk) b = uint8_t(rng());
        v.push_back({"random bytes", junk, Msg::not_midi_file});
    }
    return v;
}

TEST(SmfImport, MalformedFilesAreRefusedAndTheSongStaysAsItWas) {
    Song s = fixtures::rich_song();
    // One song goes through every case in both modes, and its saved form is compared once at the
    // end, so a change made by any refused import would show.
    const Bytes before = write_song(s);
    for (const BadCase& c : bad_cases()) {
        for (bool merge : {false, true}) {
            ImportOptions o;
            o.merge = merge;
            const FileResult r = import_smf(s, c.file, o);
            EXPECT_FALSE(r.ok) << c.what << " (" << c.file.size() << " bytes)";
            EXPECT_EQ(r.first(), c.expected) << c.what << " (" << c.file.size() << " bytes)";
        }
    }
    EXPECT_EQ(write_song(s), before);
    // A file that cannot be opened has its own message, apart from those for bad contents.
    EXPECT_EQ(import_smf_file(s, fixtures::temp_path("does-not-exist.mid"), {}).first(),
              Msg::cant_open);
}

TEST(SmfImport, TooManyEventsInATrackIsRefused) {
    Bytes body;
    // Each event is a complete four-byte controller message at delta 0. The track also has to hold
    // its DATA_END, so kMaxEvents of them is already too many.
    for (uint32_t i = 0; i < kMaxEvents; ++i) body.insert(body.end(), {0x00, 0xB0, 0x07, 0x10});
    body = cat({body, hex("00 FF 2F 00")});
    Song s;
    const FileResult r = import_smf(s, cat({mthd(0, 1, 480), fixtures::mtrk(body)}), {});
    EXPECT_EQ(r.first(), Msg::too_many_events);
    // The limit is met only after many valid events, and none of them may be left in the song.
    EXPECT_TRUE(s.patinfo[0].empty());
}

} // namespace
