// The older song format: its variants by the first word, the conversion of resolution, pan and
// conductor kinds, and the files it refuses.
#include "files/songfile.h"
#include "fixtures.h"
#include "old_song.h"

#include <gtest/gtest.h>

using namespace virella;
using fixtures::Bytes;
using fixtures::OldSong;

namespace {

// A positive first word is itself the tempo, and the optional fields are then absent: they must
// come out as zeros and not as bytes taken from what follows.
TEST(OldSong, FirstWordIsTheTempoWhenPositive) {
    OldSong o;
    o.tempo = 120;
    o.events[0] = {{0, 0x90, 60, 100}, {7, 0x80, 60, 0}, {480, 0xFC, 0, 0}};
    Song s;
    const FileResult r = read_song(s, o.build());
    ASSERT_TRUE(r.ok) << int(r.first());
    EXPECT_EQ(s.songinfo.tempo, 120);
    EXPECT_EQ(s.songinfo.start_time, 960u);
    EXPECT_EQ(s.songinfo.key, 3);
    EXPECT_EQ(s.songinfo.resolution, 480);
    EXPECT_EQ(s.songinfo.unused86[0], 0); // no reserved bytes read without a marker
    EXPECT_EQ(s.mtc_offset, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    ASSERT_EQ(s.patinfo[0].num_events(), 3u);
    EXPECT_EQ(s.patinfo[0].events[1].time, 7u);
    EXPECT_EQ(s.trkinfo[0].volume, 11);
    EXPECT_EQ(s.trkinfo[0].patch, 3);
    EXPECT_EQ(s.trkinfo[0].bank, 0);
    EXPECT_STREQ(s.trkinfo[1].name, "Tb");
    EXPECT_EQ(s.trkinfo[1].links[0], 2);
    EXPECT_TRUE(s.trkinfo[0].selected);
    EXPECT_FALSE(s.trkinfo[5].selected); // track 1 becomes the only selected track
}

// A first word of 0 or below is a marker, and the tempo is read separately. From -120 down the
// reserved bytes are present, from -240 down the four offset bytes as well. So -211 has the first
// and not the second, and 0 has neither.
TEST(OldSong, MarkersAddOptionalFields) {
    for (int16_t marker : {int16_t(0), int16_t(-120), int16_t(-211), int16_t(-240)}) {
        OldSong o;
        o.marker = marker;
        o.tempo = 90;
        Song s;
        const FileResult r = read_song(s, o.build());
        ASSERT_TRUE(r.ok) << marker;
        EXPECT_EQ(s.songinfo.tempo, 90);
        EXPECT_EQ(s.songinfo.unused86[0], marker <= -120 ? 0xAB : 0) << marker;
        const std::array<uint8_t, 4> offset = marker <= -240 ? std::array<uint8_t, 4>{10, 20, 30, 5}
                                                             : std::array<uint8_t, 4>{0, 0, 0, 0};
        EXPECT_EQ(s.mtc_offset, offset) << marker;
    }
}

// Times are scaled by 480 over the resolution and rounded down: 7 at 192 is 17.5 and becomes 17. A
// resolution of 96 is not converted, so 7 stays 7 there, though the song still reports 480. Track
// events and conductor entries must be scaled alike.
TEST(OldSong, ResolutionIsConvertedTo480) {
    struct Case {
        uint16_t resolution;
        uint32_t time, expected;
    } cases[] = {{120, 7, 28}, {240, 7, 14}, {192, 7, 17}, {480, 7, 7}, {96, 7, 7}};
    for (const Case& c : cases) {
        OldSong o;
        o.resolution = c.resolution;
        o.events[2] = {{c.time, 0x90, 60, 1}, {c.time, 0xFC, 0, 0}};
        o.conductor = {{0, 1, 100}, {c.time, 1, 110}, {c.time, 8, 0}};
        Song s;
        ASSERT_TRUE(read_song(s, o.build()).ok);
        EXPECT_EQ(s.patinfo[2].events[0].time, c.expected) << c.resolution;
        // This stays false if no tempo of 110 is found, so a lost entry fails just as a misplaced
        // one does.
        bool found = false;
        for (const ConductorEvent& e : s.conductor.entries())
            if (e.kind == kTempo && e.value == 110) found = e.time == c.expected;
        EXPECT_TRUE(found) << c.resolution;
        EXPECT_EQ(s.songinfo.resolution, 480);
    }
}

// Pan is stored one higher than in the song, so 65 gives 64 and 11 gives 10, while 0 gives the
// centre, 64.
TEST(OldSong, PanConductorKindsAndSystemExclusive) {
    OldSong o;
    o.pan[0] = 0;
    o.pan[1] = 65;
    o.pan[2] = 11;
    // Kind 2 keeps only its low byte, so 0x103 becomes 3 beats. Kind 11 holds the unit, and 8
    // becomes a beat length of 1920 / 8 = 240. Kind 8 is the end. Kind 99 has no counterpart and
    // is dropped.
    o.conductor = {{0, 1, 100},  {100, 10, 105}, {200, 2, 0x103},
                   {200, 11, 8}, {300, 99, 1},   {400, 8, 0}};
    // The two data bytes would read as a handle if they were kept, though no chain stands behind
    // them.
    o.events[4] = {{0, 0xF0, 0x12, 0x34}, {0, 0xFC, 0, 0}};
    Song s;
    ASSERT_TRUE(read_song(s, o.build()).ok);
    EXPECT_EQ(s.trkinfo[0].pan, 64);
    EXPECT_EQ(s.trkinfo[1].pan, 64);
    EXPECT_EQ(s.trkinfo[2].pan, 10);
    std::vector<std::tuple<uint8_t, uint32_t, uint16_t>> map;
    for (const ConductorEvent& c : s.conductor.entries()) map.emplace_back(c.kind, c.time, c.value);
    // Applying the song settings puts the song tempo at tick 0 and regenerates the ramps, which
    // replaces the old generated steps (one tempo point: no steps).
    const std::vector<std::tuple<uint8_t, uint32_t, uint16_t>> expected = {
        {kBeats, 0, 4},   {kBeatTicks, 0, 480},   {kTempo, 0, 120},
        {kBeats, 200, 3}, {kBeatTicks, 200, 240}, {kEnd, 400, 0}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(s.patinfo[4].events[0].status, SYSEX);
    EXPECT_EQ(sysex_handle(s.patinfo[4].events[0]), 0); // no chain: not taken as a handle
}

struct Refusal {
    const char* what;
    OldSong file;
    Msg expected;
};

// One song goes through all the refusals, and its written form is compared at the very end. A
// reader that changed the song before it had accepted the whole file would fail here.
TEST(OldSong, RefusedFilesLeaveTheSongAsItWas) {
    std::vector<Refusal> cases;
    {
        OldSong o;
        o.beats = 33;
        cases.push_back({"beats above 32", o, Msg::not_song_file});
    }
    {
        OldSong o;
        o.unit = 40;
        cases.push_back({"unit above 32", o, Msg::not_song_file});
    }
    {
        OldSong o;
        o.unit = 0;
        cases.push_back({"unit 0", o, Msg::not_song_file});
    }
    {
        OldSong o;
        o.counts.assign(64, 1);
        // One above the limit, with the other counts at 1, so that only this count can cause the
        // refusal.
        o.counts[9] = 9201;
        cases.push_back({"count above 9200", o, Msg::not_song_file});
    }
    {
        OldSong o;
        o.counts.assign(64, 1);
        // As a signed 16-bit word this is -32768, so a check against the upper limit alone would
        // let it through.
        o.counts[9] = 0x8000;
        cases.push_back({"count negative", o, Msg::not_song_file});
    }
    {
        OldSong o;
        // The count itself is in order here. The fault shows only when the events are read, hence
        // the different message.
        o.events[7] = {{0, 0x90, 1, 1}};
        cases.push_back({"track not ending with 0xFC", o, Msg::read_problem});
    }
    {
        OldSong o;
        // Two meters at bar 1: bars must rise strictly.
        o.meters = {{1, 4, 4}, {1, 3, 4}};
        cases.push_back({"meters out of order", o, Msg::not_song_file});
    }
    Song s = fixtures::rich_song();
    const Bytes before = write_song(s);
    for (const Refusal& c : cases) {
        const FileResult r = read_song(s, c.file.build());
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.first(), c.expected) << c.what;
    }
    OldSong full;
    // The marker -240 brings every optional field into the file, so the cuts below fall inside
    // those too. The steps of 7 bytes keep the number of reads down.
    full.marker = -240;
    const Bytes good = full.build();
    for (size_t n = 2; n < good.size(); n += 7) {
        const FileResult r = read_song(s, std::span(good.data(), n));
        ASSERT_EQ(r.first(), Msg::read_problem) << n;
    }
    // One byte does not make up the first word, so the kind of file cannot be told, and the
    // message differs from that for a file cut later.
    EXPECT_EQ(read_song(s, Bytes{0x01}).first(), Msg::not_song_file);
    EXPECT_EQ(write_song(s), before);
}

} // namespace
