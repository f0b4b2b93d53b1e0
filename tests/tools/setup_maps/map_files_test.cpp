// The map files: their bytes at the places the layout gives, what a missing or short file reads
// as, names too long for their fields, and the files the manager reads as the editor wrote them.
#include "live_manager.h"
#include "setup_maps/map_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace virella::setup;

// The tests write map sets with the functions under test and then check the raw bytes against
// offsets worked out by hand, or read them back into a second set. Damaged, short and missing
// files are put in place directly to see what the readers make of them. A file is 2 bytes followed
// by 8 maps of 2070 bytes, each a 22-byte name and 128 entries of 16 bytes, 16562 in all. The last
// test alone starts a manager, to compare its view of the same files.
std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The NUL-terminated text at offset, at most size bytes with its NUL.
std::string text_at(const std::vector<uint8_t>& b, size_t offset, size_t size) {
    // The search stays within the field, but nothing here checks that the field lies within b, so
    // callers assert the file's size first.
    const char* p = reinterpret_cast<const char*>(b.data() + offset);
    const size_t n = strnlen(p, size);
    EXPECT_LT(n, size) << "no NUL in the field at " << offset;
    return std::string(p, n);
}

// "k3.17" and the like; snprintf, as gcc 12 warns falsely of overlap on chains of string +.
std::string mark(const char* prefix, int m, int k = -1) {
    char text[32];
    // Without an entry number the text names a map, as in "keys 3".
    if (k < 0) std::snprintf(text, sizeof text, "%s %d", prefix, m);
    else std::snprintf(text, sizeof text, "%s%d.%d", prefix, m, k);
    return text;
}

// Maps whose every name and value tells where it belongs.
MapSet marked_maps() {
    MapSet set;
    for (int m = 0; m < map_count; ++m) {
        set.key_maps[m].name = mark("keys", m);
        set.program_maps[m].name = mark("programs", m);
        for (int k = 0; k < map_entries; ++k) {
            // The masks keep notes in 0 to 127 and channels in 0 to 15, since values beyond these
            // would not read back as written. Key 9 of map 3 gets note 30 and channel 12. Odd keys
            // carry map_keep as their port, so that this value makes the trip as well.
            set.key_maps[m].keys[k] = MapKey{mark("k", m, k),
                                             uint8_t((k * 3 + m) & 0x7F), uint8_t((k + m) & 15),
                                             uint8_t(k % 2 ? map_keep : m)};
            // 127 - k never equals k, so an entry left at its identity default cannot pass for one
            // that was read.
            set.program_maps[m].programs[k] =
                MapProgram{mark("p", m, k), uint8_t(127 - k)};
        }
    }
    return set;
}

class MapFiles : public testing::Test {
  protected:
    void SetUp() override {
        // The process number keeps test programs running at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("setup-maps-files-" + std::to_string(getpid()));
        ASSERT_TRUE(virella::test::make_private_home(dir_));
    }
    void TearDown() override {
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }
    fs::path home() const { return dir_ / "home"; }
    fs::path dir_;
};

struct Place {
    int map, entry;
};
// The first and last entries of the outer maps catch a wrong step between records, which grows
// with distance. In map 7 entry 127 the last value is at 39 + 14490 + 2032 = 16561, the final byte
// of the file.
const Place places[] = {{0, 0}, {0, 127}, {3, 60}, {7, 0}, {7, 127}};

TEST_F(MapFiles, KeyMapFileHoldsNamesAndValuesAtTheirOffsets) {
    const MapSet set = marked_maps();
    std::string message;
    ASSERT_TRUE(write_key_map_file(key_map_file_path(), set.key_maps, message)) << message;
    const auto b = file_bytes(home() / "MIDIPLX.KMD");
    ASSERT_EQ(b.size(), 16562u);
    for (const Place& p : places) {
        // For map 3 key 60 these are 6210 and 960, which puts its note at byte 37 + 7170 = 7207.
        const size_t m = size_t(p.map) * 2070, k = size_t(p.entry) * 16;
        const MapKey& key = set.key_maps[p.map].keys[p.entry];
        EXPECT_EQ(text_at(b, 2 + m, 22), set.key_maps[p.map].name);
        // A key's 16 bytes are 13 for the name with its NUL, then note, channel and port.
        EXPECT_EQ(text_at(b, 24 + m + k, 13), key.name);
        EXPECT_EQ(b[37 + m + k], key.note) << p.map << "/" << p.entry;
        EXPECT_EQ(b[38 + m + k], key.channel) << p.map << "/" << p.entry;
        EXPECT_EQ(b[39 + m + k], key.port) << p.map << "/" << p.entry;
    }
}

TEST_F(MapFiles, ProgramMapFileHoldsNamesAndValuesAtTheirOffsets) {
    const MapSet set = marked_maps();
    std::string message;
    ASSERT_TRUE(write_program_map_file(program_map_file_path(), set.program_maps, message));
    const auto b = file_bytes(home() / "MIDIPLX.PMD");
    ASSERT_EQ(b.size(), 16562u);
    for (const Place& p : places) {
        const size_t m = size_t(p.map) * 2070, k = size_t(p.entry) * 16;
        EXPECT_EQ(text_at(b, 2 + m, 22), set.program_maps[p.map].name);
        // A program has only one value, so its name field is two bytes longer than a key's and the
        // value takes the sixteenth byte.
        EXPECT_EQ(text_at(b, 24 + m + k, 15), set.program_maps[p.map].programs[p.entry].name);
        EXPECT_EQ(b[39 + m + k], 127 - p.entry);
    }
}

TEST_F(MapFiles, WrittenMapsReadBackWhole) {
    const MapSet set = marked_maps();
    std::string message;
    ASSERT_TRUE(write_map_set(set, message)) << message;
    const MapSet back = read_map_set();
    for (int m = 0; m < map_count; ++m) {
        EXPECT_EQ(back.key_maps[m].name, set.key_maps[m].name);
        EXPECT_EQ(back.program_maps[m].name, set.program_maps[m].name);
        for (int k = 0; k < map_entries; ++k) {
            const MapKey &a = back.key_maps[m].keys[k], &b = set.key_maps[m].keys[k];
            // The values go through to_string because a uint8_t streamed by itself would be shown
            // as a character.
            EXPECT_EQ(a.name + "/" + std::to_string(a.note) + "/" + std::to_string(a.channel) +
                          "/" + std::to_string(a.port),
                      b.name + "/" + std::to_string(b.note) + "/" + std::to_string(b.channel) +
                          "/" + std::to_string(b.port));
            EXPECT_EQ(back.program_maps[m].programs[k].name, set.program_maps[m].programs[k].name);
            EXPECT_EQ(back.program_maps[m].programs[k].program,
                      set.program_maps[m].programs[k].program);
        }
    }
}

TEST_F(MapFiles, MissingFilesGiveTheDefaultNamesAndIdentityMaps) {
    // Starting from marked maps proves that the readers put the defaults in themselves, even
    // though they return false.
    KeyMaps keys = marked_maps().key_maps;
    ProgramMaps programs = marked_maps().program_maps;
    EXPECT_FALSE(read_key_map_file(key_map_file_path(), keys));
    EXPECT_FALSE(read_program_map_file(program_map_file_path(), programs));
    EXPECT_EQ(keys[5].name, "General MIDI Def   ");
    EXPECT_EQ(keys[5].keys[60].name, "Undefined ");
    EXPECT_EQ(keys[5].keys[60].note, 60);
    EXPECT_EQ(keys[5].keys[60].channel, 255);
    EXPECT_EQ(keys[5].keys[60].port, 255);
    EXPECT_EQ(programs[2].name, "Default Program Map ");
    // The names count from 1 while the entries count from 0, so entry 127 is "Program 128 ".
    EXPECT_EQ(programs[2].programs[0].name, "Program 1 ");
    EXPECT_EQ(programs[2].programs[127].name, "Program 128 ");
    EXPECT_EQ(programs[2].programs[33].program, 33);
}

TEST_F(MapFiles, AFileCutShortInMapThreeKeepsWhatItHadBeyondTheCut) {
    std::string message;
    ASSERT_TRUE(write_key_map_file(key_map_file_path(), marked_maps().key_maps, message));
    fs::resize_file(home() / "MIDIPLX.KMD", 2 + 2070 * 3 + 22 + 16 * 10); // keys 0..9 of map 3
    // The reader is handed defaults, so an entry it does not reach shows up under its default
    // name.
    KeyMaps keys = MapSet::default_key_maps();
    EXPECT_FALSE(read_key_map_file(key_map_file_path(), keys));
    EXPECT_EQ(keys[2].keys[127].name, "k2.127");
    EXPECT_EQ(keys[3].name, "keys 3");
    EXPECT_EQ(keys[3].keys[9].name, "k3.9");
    // 30 is the marked value, 9 * 3 + 3, where the default would have been 9.
    EXPECT_EQ(keys[3].keys[9].note, 30);
    // Key 10 is the first whose record lies wholly beyond the cut.
    EXPECT_EQ(keys[3].keys[10].name, "Undefined ");
    EXPECT_EQ(keys[4].name, "General MIDI Def   ");
}

TEST_F(MapFiles, NamesLongerThanTheirFieldsAreCutAndStayTerminated) {
    // The set starts with identity maps, so the 5 expected after each cut name is the entry's own
    // number.
    MapSet set;
    set.key_maps[1].name = std::string(30, 'M');
    set.key_maps[1].keys[5].name = std::string(20, 'K');
    set.program_maps[1].programs[5].name = std::string(15, 'P'); // a full field leaves no NUL
    std::string message;
    ASSERT_TRUE(write_map_set(set, message)) << message;
    const auto k = file_bytes(home() / "MIDIPLX.KMD");
    const auto p = file_bytes(home() / "MIDIPLX.PMD");
    ASSERT_EQ(k.size(), 16562u);
    ASSERT_EQ(p.size(), 16562u);
    // One byte of each field is kept for the NUL: 30 letters become 21, 20 become 12 and 15 become
    // 14.
    EXPECT_EQ(text_at(k, 2 + 2070, 22), std::string(21, 'M'));
    EXPECT_EQ(text_at(k, 24 + 2070 + 16 * 5, 13), std::string(12, 'K'));
    EXPECT_EQ(k[37 + 2070 + 16 * 5], 5) << "the note after the name is untouched";
    EXPECT_EQ(text_at(p, 24 + 2070 + 16 * 5, 15), std::string(14, 'P'));
    EXPECT_EQ(p[39 + 2070 + 16 * 5], 5);
}

TEST_F(MapFiles, ValuesTheManagerWouldNotUseReadAsItUsesThem) {
    // All zeros is a valid file: note, channel and port 0 are real values, so only the bytes set
    // below may be replaced on reading.
    std::vector<uint8_t> b(16562, 0);
    b[37 + 16 * 7] = 200; // map 0 key 7: note 200, channel 16, port 16
    b[38 + 16 * 7] = 16;
    b[39 + 16 * 7] = 16;
    // The same buffer is written to both files, and byte 39 of a record is the port in one and the
    // program in the other. The index is therefore also the port of key 9 in key map 1, which is
    // not checked.
    b[39 + 2070 + 16 * 9] = 128; // map 1 program 9: 128
    std::ofstream(home() / "MIDIPLX.KMD", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    std::ofstream(home() / "MIDIPLX.PMD", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    const MapSet set = read_map_set();
    // Each value falls back separately, the note to the key's own number and channel and port to
    // 255.
    EXPECT_EQ(set.key_maps[0].keys[7].note, 7);
    EXPECT_EQ(set.key_maps[0].keys[7].channel, 255);
    EXPECT_EQ(set.key_maps[0].keys[7].port, 255);
    EXPECT_EQ(set.key_maps[0].keys[6].channel, 0) << "channel 0 is channel 1, not the message's";
    EXPECT_EQ(set.program_maps[1].programs[9].program, 9);
}

TEST_F(MapFiles, LoadingAFileThatIsNoKeyMapFileChangesNothing) {
    const fs::path bad = dir_ / "short.kmd";
    std::ofstream(bad, std::ios::binary) << std::string(100, 'x');
    std::string message;
    EXPECT_FALSE(load_keymap_file(bad.string(), message));
    EXPECT_NE(message.find("100 bytes"), std::string::npos) << message;
    EXPECT_FALSE(load_keymap_file((dir_ / "none.kmd").string(), message));
    EXPECT_NE(message.find("Cannot open"), std::string::npos) << message;
    // The refusal has to come before anything is copied, so no configuration file may appear.
    EXPECT_FALSE(fs::exists(home() / "MIDIPLX.KMD"));
}

// The manager started on files the editor wrote uses them as written, and a file loaded from
// the command line reaches the running manager and becomes the configuration's.
TEST(MapFilesWithTheManager, TheManagerReadsWhatTheEditorWroteAndTakesALoadedFile) {
    virella::test::LiveManager live;
    ASSERT_TRUE(live.make_home("setup-maps-manager", virella::test::LiveManager::Port::mpu401));
    MapSet set = marked_maps();
    std::string message;
    // The files must be in the home before open(), because this part tests what the manager reads
    // when it starts.
    ASSERT_TRUE(write_map_set(set, message)) << message;
    ASSERT_NE(live.open(), 0) << MIDIMANAGERERROR();
    for (const Place& p : places) {
        const MapKey& k = set.key_maps[p.map].keys[p.entry];
        EXPECT_EQ(virella::test::manager_key(p.map, p.entry),
                  (std::array<uint8_t, 3>{k.note, k.channel, k.port}))
            << p.map << "/" << p.entry;
        EXPECT_EQ(GETPROGMAPDATA(int16_t(p.map), int16_t(p.entry)), 127 - p.entry);
    }

    // Another file, loaded while the manager runs.
    set.key_maps[6].name = "Drums";
    set.key_maps[6].keys[36] = MapKey{"Kick", 35, 9, 0};
    const fs::path other = live.base() / "drums.kmd";
    ASSERT_TRUE(write_key_map_file(other.string(), set.key_maps, message)) << message;
    ASSERT_TRUE(load_keymap_file(other.string(), message)) << message;
    EXPECT_NE(message.find("the running manager has all 8 maps"), std::string::npos) << message;
    EXPECT_EQ(virella::test::manager_key(6, 36), (std::array<uint8_t, 3>{35, 9, 0}));
    // The loaded file becomes the configuration byte for byte, so the next start would use the
    // same maps.
    EXPECT_EQ(file_bytes(other), file_bytes(live.home() / "MIDIPLX.KMD"));
    KeyMaps kept = MapSet::default_key_maps();
    EXPECT_TRUE(read_key_map_file(key_map_file_path(), kept));
    EXPECT_EQ(kept[6].name, "Drums");
    // Passing true keeps the directory, whose files the next part still needs, and close() also
    // waits for the service to end, which the next message depends on.
    live.close(true);

    // With no manager running the file is kept for its next start.
    set.key_maps[6].keys[36].note = 40;
    ASSERT_TRUE(write_key_map_file(other.string(), set.key_maps, message)) << message;
    ASSERT_TRUE(load_keymap_file(other.string(), message)) << message;
    EXPECT_NE(message.find("no manager is running"), std::string::npos) << message;
    EXPECT_EQ(file_bytes(other), file_bytes(live.home() / "MIDIPLX.KMD"));
    std::error_code ec;
    // There is no fixture here to clean up, and close(true) left the directory, so it is removed
    // by hand unless something failed.
    if (!testing::Test::HasFailure()) fs::remove_all(live.base(), ec);
}

} // namespace
