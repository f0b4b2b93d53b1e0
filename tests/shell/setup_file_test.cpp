// The setup file: its 467-byte layout, a round trip into New's defaults, and the files a read
// refuses without changing anything.
#include "files/setup_file.h"

#include "files/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace virella {
namespace {

class SetupFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() writes the final name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/setup_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_;
};

// The offsets add up: the version takes 2 bytes, the settings run from 2 to 166, three directories
// of 96 bytes start at 166, 262 and 358, and the last name has the 13 bytes from 454 to 466.
TEST_F(SetupFile, Is467BytesBeginningWithVersion100AndEachFieldInPlace) {
    SetupData d;
    d.defaults.tempo = 97;
    d.defaults.overdub = 0;
    d.song_dir = "/music/songs";
    d.layout_dir = "/music/layouts";
    d.mutemap_dir = "/music/mute";
    d.instrument_db = "gm.db";
    const std::vector<uint8_t> b = setup_file_bytes(d);
    ASSERT_EQ(b.size(), 467u);
    EXPECT_EQ(b[0] | b[1] << 8, 100);
    EXPECT_EQ(b[2] | b[3] << 8, 97);            // tempo, the first songinfo word
    EXPECT_EQ(b[2 + 78] | b[2 + 79] << 8, 0);   // overdub at 78 of songinfo
    // The test never sets the resolution, so 480 is the default of a fresh SetupData.
    EXPECT_EQ(b[2 + 82] | b[2 + 83] << 8, 480); // resolution
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[166]), "/music/songs");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[262]), "/music/layouts");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[358]), "/music/mute");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[454]), "gm.db");
    EXPECT_EQ(b[466], 0);
}

TEST_F(SetupFile, SavedSettingsAreWhatNewGivesAfterARead) {
    Song song;
    song.songinfo.tempo = 133;
    song.songinfo.metro_record = 1;
    song.songinfo.chan_filter[4] = 0;
    SetupData dirs;
    dirs.song_dir = "/x";
    ASSERT_EQ(write_setup_file(path("virella.cfg"), setup_from_song(song, dirs)), 0);
    // setup_from_song() also changes the song it is given, not only the data it returns.
    EXPECT_EQ(song.default_songinfo.tempo, 133); // the current settings became the defaults

    Song other;
    const SetupRead r = read_setup_file(path("virella.cfg"));
    ASSERT_EQ(r.status, SetupStatus::ok);
    EXPECT_EQ(r.data.song_dir, "/x");
    // apply_setup() fills the defaults and new_song() copies them into the current settings, so
    // the order matters. The second song starts fresh, and 133 can only have come through the
    // file.
    apply_setup(other, r.data);
    new_song(other);
    EXPECT_EQ(other.songinfo.tempo, 133);
    EXPECT_EQ(other.songinfo.metro_record, 1);
    EXPECT_EQ(other.songinfo.chan_filter[4], 0);
}

TEST_F(SetupFile, AFileARefusesLeavesTheDefaultsAlone) {
    Song song;
    // Each case damages its own copy of this good file, so one wrong value at a time decides the
    // status.
    const std::vector<uint8_t> good = setup_file_bytes(setup_from_song(song, {}));
    struct Case {
        const char* what;
        size_t offset;
        uint8_t value;
        SetupStatus status;
    };
    const Case cases[] = {
        {"version 101", 0, 101, SetupStatus::wrong_version},
        {"resolution 0", 2 + 82, 0, SetupStatus::bad_values},
        {"beats per bar 0", 2 + 6, 0, SetupStatus::bad_values},
        {"beat unit 0", 2 + 8, 0, SetupStatus::bad_values},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> b = good;
        b[c.offset] = c.value;
        // The resolution is a 16-bit word: 480 is 0x01E0, and clearing the low byte alone would
        // leave 256, so the high byte has to be cleared as well.
        if (c.offset == 2 + 82) b[c.offset + 1] = 0;
        ASSERT_EQ(write_file_replacing(path("bad.cfg"), b), 0);
        EXPECT_EQ(read_setup_file(path("bad.cfg")).status, c.status);
    }
    // 300 bytes end inside the second directory, after a good version and good settings, so only
    // the length can be the reason for the refusal.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 300);
    ASSERT_EQ(write_file_replacing(path("short.cfg"), cut), 0);
    EXPECT_EQ(read_setup_file(path("short.cfg")).status, SetupStatus::short_file);
    EXPECT_EQ(read_setup_file(path("none.cfg")).status, SetupStatus::missing);
}

} // namespace
} // namespace virella
