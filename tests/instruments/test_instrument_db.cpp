/*
 * Checks the instrument database through real files on disk. The fixture tests fill an
 * InstrumentDb or write raw bytes, then save and load, and the round trips read back into a second
 * object so that nothing left in memory can hide a loss. Other tests cover lookup, sorting and the
 * choice of folder. Each fixture test works in a directory of its own, made before it and removed
 * after it.
 */
#include "instruments/instrument_db.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace virella {
namespace {

namespace fs = std::filesystem;

class InstrumentDbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name both go into the directory name, so test processes
        // running side by side do not touch each other's files.
        dir_ = fs::temp_directory_path() /
               ("virella-db-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& n) const { return (dir_ / n).string(); }
    // Opening for output truncates, so a second call with the same name replaces the file. A count
    // of 0 still creates it, empty.
    void write_bytes(const std::string& n, size_t count, uint8_t fill = 'A') {
        std::ofstream f(path(n), std::ios::binary);
        std::string bytes(count, char(fill));
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
    fs::path dir_;
};

TEST_F(InstrumentDbTest, WholeRecordsAreReadAndAPartialOneIgnored) {
    // The count is the size divided by 71, rounded down: 100 bytes give one record and 29 ignored
    // bytes, and the load still succeeds.
    const struct {
        size_t bytes;
        size_t records;
    } cases[] = {{0, 0}, {70, 0}, {71, 1}, {100, 1}, {142, 2}, {213, 3}};
    for (const auto& c : cases) {
        write_bytes("x.db", c.bytes);
        InstrumentDb db;
        const DbResult r = db.load(path("x.db"));
        EXPECT_TRUE(r.ok) << r.text;
        EXPECT_EQ(db.records().size(), c.records) << c.bytes << " bytes";
    }
}

TEST_F(InstrumentDbTest, SavingWrites71BytesARecordAndReloadingKeepsTheSet) {
    InstrumentDb db;
    for (int i = 0; i < 3; ++i) {
        InstrumentRecord r;
        set_record_name(r, "Piano " + std::to_string(i));
        r.port = uint16_t(i);
        r.channel = uint16_t(i + 1);
        r.patch = uint16_t(10 + i);
        // 300 and up does not fit in one byte, so the 302 expected after reloading shows that both
        // bytes of the bank survive.
        r.bank = uint16_t(300 + i);
        r.bank_method = uint16_t(i);
        r.unused[5] = uint8_t(0x40 + i);
        db.records().push_back(r);
    }
    db.records()[1].deleted = 1; // marked in the dialog: not written
    ASSERT_TRUE(db.save(path("s.db")).ok);
    EXPECT_EQ(fs::file_size(path("s.db")), 2u * 71u);

    InstrumentDb back;
    ASSERT_TRUE(back.load(path("s.db")).ok);
    ASSERT_EQ(back.records().size(), 2u);
    // Each record read goes in front of the ones before it.
    EXPECT_EQ(record_name(back.records()[0]), "Piano 2");
    EXPECT_EQ(record_name(back.records()[1]), "Piano 0");
    const InstrumentRecord& p2 = back.records()[0];
    EXPECT_EQ(p2.port, 2);
    EXPECT_EQ(p2.channel, 3);
    EXPECT_EQ(p2.patch, 12);
    EXPECT_EQ(p2.bank, 302);
    EXPECT_EQ(p2.bank_method, 2);
    EXPECT_EQ(p2.unused[5], 0x42);
    EXPECT_EQ(p2.deleted, 0);
}

TEST_F(InstrumentDbTest, ANameTakesTwentyCharacters) {
    InstrumentRecord r;
    set_record_name(r, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(record_name(r), "ABCDEFGHIJKLMNOPQRST");
    InstrumentDb db;
    db.records().push_back(r);
    ASSERT_TRUE(db.save(path("n.db")).ok);
    InstrumentDb back;
    ASSERT_TRUE(back.load(path("n.db")).ok);
    EXPECT_EQ(record_name(back.records()[0]), "ABCDEFGHIJKLMNOPQRST");
    // Index 20 is the byte after the twenty characters, so the field needs room for 21.
    EXPECT_EQ(back.records()[0].name[20], '\0');
}

TEST_F(InstrumentDbTest, AMissingFileIsEmptyAndAnUnreadableOneIsReported) {
    InstrumentDb db;
    EXPECT_TRUE(db.load(path("absent.db")).ok);
    EXPECT_TRUE(db.records().empty());
    fs::create_directories(path("adir.db")); // exists but cannot be read as a file
    const DbResult r = db.load(path("adir.db"));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error, 0);
    EXPECT_NE(r.text.find(path("adir.db")), std::string::npos) << r.text;
}

TEST_F(InstrumentDbTest, FindIgnoresCaseAndNamesComeSorted) {
    InstrumentDb db;
    for (const char* n : {"Strings", "bass", "Piano"}) {
        InstrumentRecord r;
        set_record_name(r, n);
        db.records().push_back(r);
    }
    ASSERT_NE(db.find("PIANO"), nullptr);
    EXPECT_EQ(record_name(*db.find("piano")), "Piano");
    EXPECT_EQ(db.find("Organ"), nullptr);
    // Sorting goes by character code although find ignores case: 'P' is 0x50, 'S' 0x53 and 'b'
    // 0x62, so the lower-case name comes last.
    EXPECT_EQ(db.sorted_names(), (std::vector<std::string>{"Piano", "Strings", "bass"}));
}

TEST(InstrumentDbNames, ExtensionAndPlaces) {
    EXPECT_EQ(database_file_name("mysynths"), "mysynths.db");
    EXPECT_EQ(database_file_name("instrmnt.db"), "instrmnt.db");
    // An empty name stays empty instead of turning into a bare extension.
    EXPECT_EQ(database_file_name(""), "");
    const auto tmp = fs::temp_directory_path() / ("virella-places-" + std::to_string(getpid()));
    fs::create_directories(tmp / "cfg");
    fs::create_directories(tmp / "data");
    InstrumentPlaces places{(tmp / "cfg").string(), (tmp / "data").string()};
    EXPECT_EQ(places.read_path("a.db"), (tmp / "cfg" / "a.db").string());
    // The temporary stream closes at the end of the statement, so the empty file exists before
    // read_path looks for it. With the file only in data, that path is returned; once cfg has one
    // too, cfg wins.
    std::ofstream((tmp / "data" / "a.db").string()) << "";
    EXPECT_EQ(places.read_path("a.db"), (tmp / "data" / "a.db").string());
    std::ofstream((tmp / "cfg" / "a.db").string()) << "";
    EXPECT_EQ(places.read_path("a.db"), (tmp / "cfg" / "a.db").string());
    EXPECT_EQ(places.write_path("a.db"), (tmp / "cfg" / "a.db").string());
    fs::remove_all(tmp);
}

} // namespace
} // namespace virella
