// Key and program maps on the way out, the checks on their entries, and where their files are
// looked for.
#include "support.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace midiplx::test {
namespace {

// Sends notes and program changes through assigned maps and compares the bytes that reach the fake
// driver, port by port. Messages go straight into the out ring of an immediate client, or of a
// timed client once the clock runs, and step lets the manager serve the rings. The other tests
// store bad entries, by call and by file, and read back what was kept.
class MapOutput : public ManagerTest {
  protected:
    void SetUp() override {
        ManagerTest::SetUp();
        settings_with_fake();
        now_ = open_client(6, CF_IMMEDIATE);
        use_timer(1);
    }
    // Each handle has two neighbouring rings, in at the even index and out at the odd one, so the
    // first handle's out ring is rings_[1].
    Ring& out_of(int16_t handle) { return *rings_[size_t(handle - MIDIPLX_HANDLE_BASE) * 2 + 1]; }
    std::vector<uint8_t> key(int16_t map, int16_t k) {
        uint8_t e[3] = {};
        manager_->GETKEYMAPDATA(map, k, e);
        return {e[0], e[1], e[2]};
    }
    std::vector<uint8_t> sent_on(uint8_t port) {
        std::vector<uint8_t> out;
        for (const FakeSent& s : sent_records())
            if (s.port == port) out.push_back(s.byte);
        return out;
    }
    int16_t now_ = 0;
};

TEST_F(MapOutput, AKeyMapMovesANoteToAnotherChannelAndPortAndStopEndsItThere) {
    const int16_t seq = open_client(5, CF_TICKTIME);
    manager_->SETKEYMAP(0, 0, 2);
    const uint8_t entry[3] = {64, 5, 1};
    manager_->SETKEYMAPDATA(2, 60, entry);
    // Key 61 passes through map 2 as well, but its default entry is 61, 255, 255, and 255 leaves
    // channel and port alone. Channel 1 has no map assigned.
    out_of(now_).put({0x90, 0, 60, 100, 0x90, 0, 61, 100, 0x91, 0, 60, 1});
    step(1);
    EXPECT_EQ(hex(sent_on(1)), "95 40 64");
    EXPECT_EQ(hex(sent_on(0)), "90 3D 64 91 3C 01"); // other keys, other channels: as they are
    clear_sent();
    ASSERT_EQ(start_clock(), 1);
    // A timed record has four bytes of due time, here zero, between the port and the data.
    out_of(seq).put({0x90, 0, 0, 0, 0, 0, 60, 90});
    step(2);
    ASSERT_EQ(hex(sent_on(1)), "95 40 5A");
    clear_sent();
    manager_->STOPMIDICLOCK();
    // The release ends the note it sent: on port 1, channel 6, key 64, for both notes.
    EXPECT_EQ(hex(sent_on(1)), "A5 40 00 95 40 00 95 40 00");
    // After the metronome's click-off, port 0's own notes.
    EXPECT_EQ(hex(sent_on(0)), "99 25 00 A0 3D 00 90 3D 00 A1 3C 00 91 3C 00");
}

struct EntryCase {
    std::vector<uint8_t> given, kept;
};

TEST_F(MapOutput, EntriesThatAreNoNoteChannelOrPortAreNotKept) {
    // A key above 127 falls back to the entry's own index, here 10, and a channel or port above 15
    // becomes 255.
    const EntryCase cases[] = {
        {{200, 16, 16}, {10, 255, 255}},
        {{128, 254, 200}, {10, 255, 255}},
        {{127, 15, 15}, {127, 15, 15}},
        {{0, 255, 255}, {0, 255, 255}},
    };
    for (const EntryCase& c : cases) {
        manager_->SETKEYMAPDATA(1, 10, c.given.data());
        EXPECT_EQ(key(1, 10), c.kept) << hex(c.given);
    }
    for (auto [value, kept] : {std::pair{24, 24}, {128, 3}, {-1, 3}, {255, 3}, {127, 127}}) {
        manager_->SETPROGMAPDATA(2, 3, int16_t(value));
        EXPECT_EQ(manager_->GETPROGMAPDATA(2, 3), kept) << value;
    }
    // A program map on the way out.
    manager_->SETPROGMAP(1, 4, 2);
    manager_->SETPROGMAPDATA(2, 0, 24);
    // Only port 1, channel 4 has the map, so program 0 leaves there as 24 (hex 18) and stays 0 on
    // port 0.
    out_of(now_).put({0xC4, 1, 0, 0xC4, 0, 0});
    step(1);
    EXPECT_EQ(hex(sent_on(1)), "C4 18");
    EXPECT_EQ(hex(sent_on(0)), "C4 00");
}

TEST_F(MapOutput, FilesAreCheckedAndReadFromTheConfigurationDirectoryOnly) {
    std::vector<uint8_t> f(KEYMAP_FILE_SIZE, 0);
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 128; ++k) {
            const size_t at = 2 + size_t(MAPFILE_MAP_SIZE) * m + 22 + 16 * size_t(k) + 13;
            f[at] = uint8_t(k == 5 ? 0x90 : k);
            f[at + 1] = uint8_t(k == 6 ? 0xC0 : 255);
            f[at + 2] = uint8_t(k == 7 ? 99 : 255);
        }
    // In the current directory only: not read.
    const std::string here = dir_ + "/elsewhere";
    std::filesystem::create_directory(here);
    std::ofstream(here + "/MIDIPLX.KMD", std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(here.c_str()), 0);
    // The result is held until the old directory is back, so a wrong value is reported from there
    // and later tests don't run in the temporary directory.
    const int16_t loaded = manager_->LOADKEYMAPFILE();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(loaded, 0);
    std::filesystem::rename(here + "/MIDIPLX.KMD", dir_ + "/MIDIPLX.KMD");
    // The load counts as complete although three entries per map are bad: 0x90 as a key, 0xC0 as a
    // channel and 99 as a port are replaced one by one, and the file is not refused.
    EXPECT_EQ(manager_->LOADKEYMAPFILE(), 1);
    EXPECT_EQ(key(3, 5), (std::vector<uint8_t>{5, 255, 255}));
    EXPECT_EQ(key(3, 6), (std::vector<uint8_t>{6, 255, 255}));
    EXPECT_EQ(key(3, 7), (std::vector<uint8_t>{7, 255, 255}));
    EXPECT_EQ(key(3, 8), (std::vector<uint8_t>{8, 255, 255}));
}

} // namespace
} // namespace midiplx::test
