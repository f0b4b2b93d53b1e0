// The song file: byte-for-byte round trip, version 104/105, track repair, impossible counts,
// truncation, the older format, the comments file and saves that never destroy the old file.
#include "files/smf.h"
#include "files/songfile.h"
#include "fixtures.h"
#include "model/conductor_ops.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

using namespace virella;
using fixtures::Bytes;

namespace {

// Offsets of the current format.
constexpr size_t kPatinfo = 12456;
// The table at kPatinfo fills the 512 bytes before this offset: 64 records of 8 bytes, one per
// track, each with its event count at byte 4. Events follow from here, also 8 bytes apiece, which
// is where the factors of 8 in the tests come from.
constexpr size_t kTracksStart = 12968;

// Overwrites bytes in place in the machine's own byte order; memcpy allows an unaligned offset.
// The caller keeps at + 4 within the buffer.
void put32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}
void put16(Bytes& b, size_t at, uint16_t v) {
    std::memcpy(b.data() + at, &v, 2);
}

// The song as a song file would hold it after an import: chains allocated in file order.
Song loaded_rich_song() {
    Song s;
    // EXPECT is needed here, since a fatal ASSERT can only be used in a function that returns
    // nothing.
    EXPECT_TRUE(read_song(s, write_song(fixtures::rich_song())).ok);
    return s;
}

TEST(SongFile, OpenSaveOpenIsByteForByte) {
    // The source song has already been through the reader once, so its chains are laid out as the
    // next read will lay them out and the bytes can be compared directly.
    const Bytes a = write_song(loaded_rich_song());
    Song s;
    ASSERT_TRUE(read_song(s, a).ok);
    const Bytes b = write_song(s);
    EXPECT_EQ(a, b);
    const std::string path = fixtures::temp_path("round.sng");
    ASSERT_TRUE(write_song_file(s, path).ok);
    Song t;
    ASSERT_TRUE(read_song_file(t, path).ok);
    EXPECT_EQ(fixtures::read_file(path), a);
    EXPECT_EQ(write_song(t), a);
    EXPECT_EQ(t.mtc_offset, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_STREQ(t.bookmarks[0].name, "Verse");
    EXPECT_STREQ(t.instrument_db.data(), "instrmnt.db");
    // A system-exclusive event holds only a handle; its 700 bytes live in the song's sysex store,
    // so the length is looked up there.
    const auto& ev = t.patinfo[0].events;
    EXPECT_EQ(t.sysex.length(sysex_handle(ev[4])), 700u);
    EXPECT_EQ(ev[4].status, SYSEX);
}

// An imported song saved, opened and saved again gives the same file: the import leaves the
// conductor entries at tick 0 as the song-file reader does.
TEST(SongFile, AnImportedSongReadsBackAsWritten) {
    using fixtures::cat;
    using fixtures::mthd;
    using fixtures::mtrk_of;
    // Middle C starts at tick 0 and ends 0x60 = 96 ticks later. This track stays the same in each
    // case, so only the conductor track and the options vary.
    const std::string music = "00 90 3C 64  60 80 3C 00  00 FF 2F 00";
    struct Case {
        const char* what;
        const char* conductor;
        ImportOptions options;
    };
    ImportOptions no_tempo, merge;
    no_tempo.keep_tempo = false;
    merge.merge = true;
    // Tempos are three-byte microsecond counts: 09 27 C0 is 600000, or 100 BPM, and 00 C3 50 is
    // 50000, or 1200 BPM. The delta 8F 00 is 15 x 128 = 1920 ticks, which puts the later changes
    // well past tick 0.
    const std::vector<Case> cases = {
        {"no tempo event", "00 FF 58 04 03 02 18 08  00 FF 2F 00", {}},
        {"no conductor event", "00 FF 2F 00", {}},
        {"meter then tempo", "00 FF 58 04 06 03 18 08  00 FF 51 03 09 27 C0  00 FF 2F 00", {}},
        {"tempo, meter and later changes",
         "00 FF 51 03 07 A1 20  00 FF 58 04 03 02 18 08  8F 00 FF 51 03 09 27 C0"
         "  00 FF 58 04 02 02 18 08  00 FF 2F 00",
         {}},
        {"a tempo above the song's limit", "00 FF 51 03 00 C3 50  00 FF 2F 00", {}},
        {"tempo events not kept", "00 FF 51 03 09 27 C0  00 FF 2F 00", no_tempo},
        {"merged", "00 FF 51 03 09 27 C0  00 FF 2F 00", merge},
    };
    for (const Case& c : cases) {
        Song s;
        const auto file = cat({mthd(1, 2, 480), mtrk_of(c.conductor), mtrk_of(music)});
        ASSERT_TRUE(import_smf(s, file, c.options).ok) << c.what;
        // The tempo is held twice, in the song info and in the conductor's first tempo entry. Both
        // must agree even when the file gives no tempo, gives one above the limit, or the options
        // drop it.
        EXPECT_EQ(s.conductor.first_tempo(), s.songinfo.tempo) << c.what;
        const Bytes written = write_song(s);
        Song back;
        ASSERT_TRUE(read_song(back, written).ok) << c.what;
        EXPECT_EQ(write_song(back), written) << c.what;
        // Equal counts are asserted first, because the loop indexes both conductors with the same
        // i.
        ASSERT_EQ(back.conductor.count(), s.conductor.count()) << c.what;
        for (size_t i = 0; i < s.conductor.count(); ++i) {
            EXPECT_EQ(back.conductor[i].kind, s.conductor[i].kind) << c.what << " " << i;
            EXPECT_EQ(back.conductor[i].time, s.conductor[i].time) << c.what << " " << i;
            EXPECT_EQ(back.conductor[i].value, s.conductor[i].value) << c.what << " " << i;
        }
    }
}

TEST(SongFile, LayoutOfTheHeaderBlocks) {
    Song s = fixtures::rich_song();
    s.songinfo.key = 7;
    const Bytes f = write_song(s);
    EXPECT_EQ(f[0], 'W');
    EXPECT_EQ(f[1], 'V');
    // The version is stored low byte first, straight after the two letters; the song info then
    // begins at byte 4.
    EXPECT_EQ(f[2] | f[3] << 8, 105);
    EXPECT_EQ(f[4 + 84], 7);                                    // songinfo verbatim
    EXPECT_EQ(std::memcmp(f.data() + 168 + 20, "Piano", 5), 0); // trkinfo verbatim
    uint32_t n = 0;
    std::memcpy(&n, f.data() + kPatinfo + 4, 4);
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(f[kTracksStart], 0xC0); // track 1's first event
    // Event n of track 1 lies at n x 8, so its fifth event, the system-exclusive one, is at byte
    // 32 of the track data.
    EXPECT_EQ(f[kTracksStart + 4 * 8], SYSEX);
    uint32_t sysex_len = 0;
    std::memcpy(&sysex_len, f.data() + kTracksStart + 11 * 8, 4); // after the track's events
    EXPECT_EQ(sysex_len, 700u);
}

TEST(SongFile, Version104HasNoTimeCodeOffset) {
    Bytes f = write_song(loaded_rich_song());
    put16(f, 2, 104);
    // The time code offset is the last thing in the file, so cutting four bytes gives exactly the
    // shape of a 104 file.
    f.resize(f.size() - 4);
    Song s;
    ASSERT_TRUE(read_song(s, f).ok);
    EXPECT_EQ(s.mtc_offset, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    put16(f, 2, 105); // 105 reads four more bytes, which are missing
    EXPECT_EQ(read_song(s, f).first(), Msg::not_song_file);
}

TEST(SongFile, ATrackWithoutEndIsRepairedAtItsFirstDataByte) {
    Song src;
    std::vector<Event> ev(20, Event{0x90, 0, 60, 100, 0});
    ev.back() = Event{DATA_END, 0, 0, 0, 0};
    src.patinfo[3].events = ev;
    Bytes f = write_song(src);
    // Tracks 1 to 3 are empty but still store one end event each, so track 4 begins 3 x 8 bytes
    // into the track data.
    const size_t track4 = kTracksStart + 3 * 8;
    f[track4 + 19 * 8] = 0x90; // the last event is no longer DATA_END
    // 0x3C has its top bit clear, so it cannot be a status. The reader turns event 10 into the end
    // and drops what follows, leaving 11 of the 20 events.
    f[track4 + 10 * 8] = 0x3C; // a data byte where a status belongs
    Song s;
    ASSERT_TRUE(read_song(s, f).ok);
    ASSERT_EQ(s.patinfo[3].num_events(), 11u);
    EXPECT_EQ(s.patinfo[3].events[10].status, DATA_END);

    f[track4 + 10 * 8] = 0x90; // no data byte: the last event itself becomes the end
    ASSERT_TRUE(read_song(s, f).ok);
    EXPECT_EQ(s.patinfo[3].num_events(), 20u);
    EXPECT_EQ(s.patinfo[3].events[19].status, DATA_END);
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

TEST(SongFile, ImpossibleCountsAndTruncationAreRefusedAndTheSongStays) {
    const Bytes good = write_song(loaded_rich_song());
    Song probe;
    ASSERT_TRUE(read_song(probe, good).ok);
    // Walks the layout to find the counts that follow the tracks, whose place depends on the song:
    // 8 bytes per event, then 4 length bytes and 700 of data for the sysex record.
    size_t tables = kTracksStart;
    for (const Track& t : probe.patinfo) tables += t.events.size() * 8;
    tables += 4 + 700; // the one system-exclusive record
    // The conductor is a two-byte count and 7 bytes per entry, the meter map a two-byte count and
    // 6 per entry. So meters - 7 is the first byte of the last conductor entry, its kind.
    const size_t meters = tables + 2 + 7 * probe.conductor.count();
    const size_t marks = meters + 2 + 6 * probe.metermap.count;
    const std::vector<Damage> damages = {
        {"zero events", [](Bytes& b) { put32(b, kPatinfo + 8 + 4, 0); }},
        {"too many events", [](Bytes& b) { put32(b, kPatinfo + 8 + 4, kMaxEvents + 1); }},
        {"more events than bytes", [](Bytes& b) { put32(b, kPatinfo + 63 * 8 + 4, 100000); }},
        {"sysex beyond the file", [](Bytes& b) { put32(b, kTracksStart + 11 * 8, 0x7FFFFFFF); }},
        {"no conductor entries", [&](Bytes& b) { put16(b, tables, 0); }},
        {"conductor beyond capacity", [&](Bytes& b) { put16(b, tables, 9101); }},
        {"conductor without end", [&](Bytes& b) { b[meters - 7] = kTempo; }},
        {"no meters", [&](Bytes& b) { put16(b, meters, 0); }},
        {"meters beyond capacity", [&](Bytes& b) { put16(b, meters, 101); }},
        {"meter with unit 0", [&](Bytes& b) { put16(b, meters + 2 + 4, 0); }},
        {"meter with no beats", [&](Bytes& b) { put16(b, meters + 2 + 2, 0); }},
        {"bookmarks beyond capacity", [&](Bytes& b) { put16(b, marks, 101); }},
        {"resolution 0", [](Bytes& b) { put16(b, 4 + 82, 0); }},
    };
    Song s = fixtures::rich_song();
    const Bytes before = write_song(s);
    for (const Damage& d : damages) {
        // Each damage starts from a fresh copy, so a refusal is due to that one change alone.
        Bytes f = good;
        d.apply(f);
        const FileResult r = read_song(s, f);
        EXPECT_FALSE(r.ok) << d.what;
        EXPECT_EQ(r.first(), Msg::not_song_file) << d.what;
    }
    // Cuts the file at every fifth length, starting with an empty one. The song is compared only
    // after the loop, which covers all the refused reads together.
    for (size_t n = 0; n < good.size(); n += 5) {
        const FileResult r = read_song(s, std::span(good.data(), n));
        ASSERT_FALSE(r.ok) << n;
        ASSERT_EQ(r.first(), Msg::not_song_file) << n;
    }
    EXPECT_EQ(write_song(s), before);
    EXPECT_EQ(read_song_file(s, fixtures::temp_path("nothing-here.sng")).first(), Msg::file_error);
    EXPECT_EQ(write_song(s), before);
}

TEST(SongFile, ASaveThatFailsLeavesTheOldFileWhole) {
    const std::string path = fixtures::temp_path("keep.sng");
    fixtures::write_file(path, {'o', 'l', 'd'});
    const Song s = loaded_rich_song();
    // By default, writing past the size limit kills the process with this signal. When it is
    // ignored, the write returns an error that the save code can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 200; // both files are larger: their writes fail half way
    setrlimit(RLIMIT_FSIZE, &small);
    const FileResult r = write_song_file(s, path);
    const FileResult m = export_smf_file(s, path, {});
    // The limit must be lifted before the good save below, which needs more than 200 bytes. Only
    // the soft limit was lowered, so it may be raised again without privileges.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.first(), Msg::write_problem);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.first(), Msg::export_failed);
    EXPECT_EQ(fixtures::read_file(path), (Bytes{'o', 'l', 'd'}));
    ASSERT_TRUE(write_song_file(s, path).ok);
    EXPECT_EQ(fixtures::read_file(path), write_song(s));
}

TEST(Comments, FileBesideTheSong) {
    // The new extension follows the case of the old one, a dot in a directory name does not count
    // as an extension, and a name without one gets .TXT added.
    EXPECT_EQ(comments_path("/a/b/SONG.SNG"), "/a/b/SONG.TXT");
    EXPECT_EQ(comments_path("/a/b.dir/song.sng"), "/a/b.dir/song.txt");
    EXPECT_EQ(comments_path("/a/b.dir/SONG"), "/a/b.dir/SONG.TXT");

    Song s;
    // Filling the text with z shows whether the reader ends a shorter text: without a terminator,
    // the z's would follow the ten bytes.
    std::memset(s.comments.data(), 'z', 1024);
    const std::string song = fixtures::temp_path("C.SNG");
    fixtures::write_file(comments_path(song), {'t', 'e', 'n', ' ', 'b', 'y', 't', 'e', 's', '!'});
    ASSERT_TRUE(read_comments_file(s, song).ok);
    EXPECT_STREQ(s.comments.data(), "ten bytes!");
    ASSERT_TRUE(write_comments_file(s, song).ok);
    const Bytes written = fixtures::read_file(comments_path(song));
    // The whole 1024-byte field is written, not just the text, with zero right after the tenth
    // character.
    ASSERT_EQ(written.size(), 1024u);
    EXPECT_EQ(written[9], '!');
    EXPECT_EQ(written[10], 0);

    Bytes big(3000, 'q');
    fixtures::write_file(comments_path(song), big);
    ASSERT_TRUE(read_comments_file(s, song).ok);
    // Longer files are cut at 1024 characters, and the buffer still has room for the terminator.
    EXPECT_EQ(std::strlen(s.comments.data()), 1024u);
    // A song without a comments file is normal: the read succeeds with no notice and leaves the
    // text already in the song.
    const FileResult missing = read_comments_file(s, fixtures::temp_path("NONE.SNG"));
    EXPECT_TRUE(missing.ok);
    EXPECT_TRUE(missing.notices.empty());
    EXPECT_EQ(std::strlen(s.comments.data()), 1024u);
}

} // namespace
