// Key maps and program maps: the exports and the two files.
#include "support.h"

#include <fstream>

namespace midiplx::test {
namespace {

// Builds map files with predictable contents, writes them whole or cut short into the test's
// directory, loads them and reads single entries back through the getters. Most of this needs only
// a manager without clients; the last test opens one to run the start-up path. Expected values
// follow from the formulas in key_file and prog_file.
class Maps : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        make_manager();
    }
    // A key-map file whose map m sends key k to note (k + m + 1) & 0x7F on channel m, port 255.
    std::vector<uint8_t> key_file() {
        std::vector<uint8_t> f(KEYMAP_FILE_SIZE, 0);
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < 128; ++k) {
                // Two bytes precede the first map and 22 precede each map's records of 16 bytes,
                // whose last three hold key, channel and port. Map 0, key 0 therefore sits at
                // bytes 37 to 39.
                size_t at = 2 + size_t(MAPFILE_MAP_SIZE) * m + 22 + 16 * size_t(k) + 13;
                f[at] = uint8_t((k + m + 1) & 0x7F);
                f[at + 1] = uint8_t(m);
                f[at + 2] = 255;
            }
        return f;
    }
    // Every map reverses the programs, so 0 becomes 127 and 1 becomes 126; the value is the last
    // byte of its record.
    std::vector<uint8_t> prog_file() {
        std::vector<uint8_t> f(PROGMAP_FILE_SIZE, 0);
        for (int m = 0; m < 8; ++m)
            for (int p = 0; p < 128; ++p)
                f[2 + size_t(MAPFILE_MAP_SIZE) * m + 22 + 16 * size_t(p) + 15] = uint8_t(127 - p);
        return f;
    }
    // A length below bytes.size() makes a truncated file; it must not be larger, or the write
    // reads past the vector. The temporary stream closes at the end of the statement, so the file
    // is complete before any load.
    void write_file(const char* name, const std::vector<uint8_t>& bytes, size_t length) {
        std::ofstream(dir_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
    }
    std::vector<uint8_t> key(int16_t map, int16_t k) {
        // The fill of 1, 2, 3 shows when the getter wrote nothing, as for map 8 below.
        uint8_t e[3] = {1, 2, 3};
        manager_->GETKEYMAPDATA(map, k, e);
        return {e[0], e[1], e[2]};
    }
};

TEST_F(Maps, DefaultsAndAssignments) {
    EXPECT_EQ(key(5, 60), (std::vector<uint8_t>{60, 255, 255}));
    EXPECT_EQ(manager_->GETPROGMAPDATA(7, 33), 33);
    EXPECT_EQ(manager_->GETKEYMAP(0, 9), 255);
    manager_->SETKEYMAP(0, 9, 3);
    EXPECT_EQ(manager_->GETKEYMAP(0, 9), 3);
    manager_->SETKEYMAP(0, 9, 8); // not a map: none
    EXPECT_EQ(manager_->GETKEYMAP(0, 9), 255);
    manager_->SETPROGMAP(15, 15, 7);
    EXPECT_EQ(manager_->GETPROGMAP(15, 15), 7);
    // Out-of-range arguments touch nothing.
    manager_->SETKEYMAP(16, 0, 1);
    manager_->SETPROGMAP(0, -1, 1);
    const uint8_t e[3] = {9, 9, 9};
    manager_->SETKEYMAPDATA(8, 0, e);
    manager_->SETKEYMAPDATA(0, 128, e);
    manager_->SETPROGMAPDATA(0, 200, 5);
    // An index out of range reads as -1, which differs from 255, the answer for a valid channel
    // without a map.
    EXPECT_EQ(manager_->GETKEYMAP(16, 0), -1);
    EXPECT_EQ(manager_->GETPROGMAPDATA(0, 200), -1);
    EXPECT_EQ(key(8, 0), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(key(0, 127), (std::vector<uint8_t>{127, 255, 255}));
}

TEST_F(Maps, WholeFilesLoad) {
    write_file("MIDIPLX.KMD", key_file(), KEYMAP_FILE_SIZE);
    write_file("MIDIPLX.PMD", prog_file(), PROGMAP_FILE_SIZE);
    EXPECT_EQ(manager_->LOADKEYMAPFILE(), 1);
    EXPECT_EQ(manager_->LOADPROGMAPFILE(), 1);
    EXPECT_EQ(key(0, 0), (std::vector<uint8_t>{1, 0, 255}));
    EXPECT_EQ(key(7, 127), (std::vector<uint8_t>{7, 7, 255}));
    EXPECT_EQ(manager_->GETPROGMAPDATA(4, 0), 127);
}

TEST_F(Maps, FileCutShortInMapThreeLoadsWhatItHas) {
    // Map 3 up to and including key 9's values.
    size_t cut = 2 + size_t(MAPFILE_MAP_SIZE) * 3 + 22 + 16 * 10;
    write_file("MIDIPLX.KMD", key_file(), cut);
    EXPECT_EQ(manager_->LOADKEYMAPFILE(), 0);
    EXPECT_EQ(key(2, 127), (std::vector<uint8_t>{2, 2, 255}));
    EXPECT_EQ(key(3, 9), (std::vector<uint8_t>{13, 3, 255}));
    // The full file would give 14 on channel 3 here. Entries past the cut hold defaults, while
    // those before it stay loaded even though the call returned 0.
    EXPECT_EQ(key(3, 10), (std::vector<uint8_t>{10, 255, 255}));
    EXPECT_EQ(key(4, 0), (std::vector<uint8_t>{0, 255, 255}));
}

TEST_F(Maps, MissingFileRestoresDefaults) {
    write_file("MIDIPLX.KMD", key_file(), KEYMAP_FILE_SIZE);
    // Without this load the last check would pass on untouched defaults; entry 0 of map 0 is now
    // 1, 0, 255.
    ASSERT_EQ(manager_->LOADKEYMAPFILE(), 1);
    std::remove((dir_ + "/MIDIPLX.KMD").c_str());
    EXPECT_EQ(manager_->LOADKEYMAPFILE(), 0);
    EXPECT_EQ(key(0, 0), (std::vector<uint8_t>{0, 255, 255}));
}

TEST_F(Maps, StartUpLoadsTheFilesAndClearsAssignments) {
    write_file("MIDIPLX.PMD", prog_file(), PROGMAP_FILE_SIZE);
    manager_->SETPROGMAP(0, 0, 1);
    settings_with_fake();
    // Opening the first client runs the start-up, which replaces the map data from the file and
    // drops the assignment made above.
    manager_->OPENMIDI(1, 5, CF_TICKTIME, nullptr, nullptr);
    EXPECT_EQ(manager_->GETPROGMAPDATA(1, 1), 126);
    EXPECT_EQ(manager_->GETPROGMAP(0, 0), 255);
}

} // namespace
} // namespace midiplx::test
