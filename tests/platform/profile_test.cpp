/*
 * Exercises reading and writing INI settings through the platform functions, against a real file
 * on disk. For each test the fixture empties a private directory, points VIRELLA_HOME at it and
 * writes the same settings text, so no test sees another's edits. Reads are checked by value and
 * by returned count. Edits are checked against the raw bytes, because comments, blank lines and
 * line ends have to survive them.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using platform::get_profile_int;
using platform::get_profile_string;
using platform::write_profile_string;

namespace {

// The tests lean on the oddities here: a section name in two spellings of case, blanks around a
// key, a quoted value, an empty section and a section that appears twice. Lines end in CR LF, so
// the file is written and read in binary mode. A changed line also changes the text expected by
// the write tests.
const char* const fixture = "; settings written by hand\r\n"
                            "[MIDIPlx.Ports]\r\n"
                            "pxmpu.so=2, 330, 0\r\n"
                            "  pxmqx.so = 1,300,1  \r\n"
                            "\r\n"
                            "[midiplx.timer]\r\n"
                            "Multimedia=1\r\n"
                            "Timing = 12ms\r\n"
                            "Quoted=\"  spaced  \"\r\n"
                            "Words=abc\r\n"
                            "Negative=-3\r\n"
                            "[Empty]\r\n"
                            "[MIDIPlx.Ports]\r\n"
                            "late.so=ignored\r\n";

class ProfileTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart; a leftover directory of
        // the same name is cleared first.
        dir = fs::temp_directory_path() / ("virella_profile_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // Must come before profile_path, which resolves bare names under this directory. Nothing
        // here creates the directory, so the stream two lines down depends on profile_path having
        // made it.
        setenv("VIRELLA_HOME", dir.c_str(), 1);
        file = platform::profile_path("MPlxDemo.INI");
        std::ofstream(file, std::ios::binary) << fixture;
    }
    void TearDown() override {
        fs::remove_all(dir);
        unsetenv("VIRELLA_HOME");
    }
    std::string text() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string file;
};

TEST_F(ProfileTest, BareNamesLiveInTheWindowsDirectoryWhateverTheirCase) {
    EXPECT_EQ(platform::windows_directory(), dir.string());
    EXPECT_TRUE(fs::is_directory(platform::system_directory()));
    EXPECT_EQ(file, (dir / "MPlxDemo.INI").string());
    // The file already exists as MPlxDemo.INI, so another spelling must give back the existing
    // name, not a second path.
    EXPECT_EQ(platform::profile_path("mplxdemo.ini"), file);
    EXPECT_EQ(platform::profile_path("/elsewhere/x.ini"), "/elsewhere/x.ini");
}

TEST_F(ProfileTest, StringReads) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expected;
    } cases[] = {
        {"MIDIPlx.Ports", "pxmpu.so", "NONE", "2, 330, 0"},
        {"midiplx.ports", "PXMQX.SO", "NONE", "1,300,1"}, // names without case, blanks trimmed
        {"MIDIPlx.Timer", "Quoted", "", "  spaced  "},    // one pair of quotes removed
        {"MIDIPlx.Ports", "late.so", "NONE", "NONE"},     // only the first section counts
        {"Missing", "key", "NONE", "NONE"},
        {"MIDIPlx.Timer", "missing", nullptr, ""},
    };
    for (const Case& c : cases) {
        char buffer[80];
        const int n =
            get_profile_string(c.section, c.key, c.def, buffer, sizeof buffer, "MPlxDemo.INI");
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(n, int(std::string(c.expected).size())) << c.section << "/" << c.key;
    }
    // Five bytes hold four characters and the NUL: "2, 330, 0" is cut to "2, 3", and the count of
    // 4 leaves the NUL out.
    char small[5];
    EXPECT_EQ(
        get_profile_string("MIDIPlx.Ports", "pxmpu.so", "", small, sizeof small, "MPlxDemo.INI"),
        4);
    EXPECT_STREQ(small, "2, 3");
    char buffer[16];
    EXPECT_EQ(get_profile_string("s", "k", "NONE", buffer, sizeof buffer, "absent.ini"), 4);
    EXPECT_STREQ(buffer, "NONE");
}

// A null key asks for a section's key names, each ended by a NUL, with one more NUL closing the
// list. The count omits only that last one: 8 + 1 + 8 + 1 = 18 for two keys. A cut list keeps two
// bytes for NULs, so size 12 gives 10. Missing and empty sections both yield the default.
TEST_F(ProfileTest, KeyAndSectionLists) {
    struct Case {
        const char* name;
        const char* section;
        int size;
        std::string expected; // including every NUL
        int result;
    } cases[] = {
        {"keys", "MIDIPlx.Ports", 80, std::string("pxmpu.so\0pxmqx.so\0\0", 19), 18},
        {"cut at size - 2", "MIDIPlx.Ports", 12, std::string("pxmpu.so\0p\0\0", 12), 10},
        {"missing section", "MIDIPlx.Missing", 80, std::string("NONE\0\0", 6), 4},
        {"empty section", "Empty", 80, std::string("NONE\0\0", 6), 4},
        {"default cut", "Missing", 4, std::string("NO\0\0", 4), 2},
    };
    for (const Case& c : cases) {
        // The filler shows up in the comparison if a closing NUL is not written.
        std::string buffer(size_t(c.size), '#');
        const int n =
            get_profile_string(c.section, nullptr, "NONE", buffer.data(), c.size, "MPlxDemo.INI");
        EXPECT_EQ(n, c.result) << c.name;
        EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected) << c.name;
    }
    char sections[80];
    const int n =
        get_profile_string(nullptr, nullptr, "", sections, sizeof sections, "MPlxDemo.INI");
    // The repeated [MIDIPlx.Ports] is listed once: 14 + 14 + 6 = 34 bytes are counted, and the
    // closing NUL makes 35.
    EXPECT_EQ(std::string(sections, size_t(n) + 1),
              std::string("MIDIPlx.Ports\0midiplx.timer\0Empty\0\0", 35));
}

// Leading digits are enough, so "12ms" reads as 12, while "abc" has none and gives the default 77
// rather than 0.
TEST_F(ProfileTest, IntegerReads) {
    struct Case {
        const char* key;
        int expected;
    } cases[] = {
        {"Multimedia", 1}, {"Timing", 12}, {"Words", 77}, {"Negative", -3}, {"Missing", 77}};
    for (const Case& c : cases)
        EXPECT_EQ(get_profile_int("MIDIPLX.TIMER", c.key, 77, "MPlxDemo.INI"), c.expected) << c.key;
}

TEST_F(ProfileTest, WritesEditInPlaceAndReadBack) {
    // Section, key and file name all differ in case from what is stored; the edit keeps the file's
    // own spelling, so the line becomes "Timing=6".
    ASSERT_TRUE(write_profile_string("midiplx.TIMER", "TIMING", "6", "mplxdemo.ini"));
    ASSERT_TRUE(write_profile_string("MIDIPlx.Timer", "Fresh", "yes", "MPlxDemo.INI"));
    // A null value deletes the key's line; a null key, as in the next call, deletes the section
    // with its header.
    ASSERT_TRUE(write_profile_string("MIDIPlx.Ports", "pxmqx.so", nullptr, "MPlxDemo.INI"));
    ASSERT_TRUE(write_profile_string("Empty", nullptr, nullptr, "MPlxDemo.INI"));
    ASSERT_TRUE(write_profile_string("New Section", "Key", "v", "MPlxDemo.INI"));
    // Deleting from a section that does not exist succeeds and must not add that section.
    ASSERT_TRUE(write_profile_string("Nowhere", "gone", nullptr, "MPlxDemo.INI"));
    EXPECT_EQ(get_profile_int("MIDIPlx.Timer", "Timing", 0, "MPlxDemo.INI"), 6);
    EXPECT_EQ(text(), "; settings written by hand\r\n"
                      "[MIDIPlx.Ports]\r\n"
                      "pxmpu.so=2, 330, 0\r\n"
                      "\r\n"
                      "[midiplx.timer]\r\n"
                      "Multimedia=1\r\n"
                      "Timing=6\r\n"
                      "Quoted=\"  spaced  \"\r\n"
                      "Words=abc\r\n"
                      "Negative=-3\r\n"
                      "Fresh=yes\r\n"
                      "[MIDIPlx.Ports]\r\n"
                      "late.so=ignored\r\n"
                      "\r\n"
                      "[New Section]\r\n"
                      "Key=v\r\n");
}

TEST_F(ProfileTest, WriteCreatesTheFile) {
    ASSERT_TRUE(write_profile_string("MIDIPlx.Ports", "pxmpu.so", "2, 330, 0", "new.ini"));
    char buffer[32];
    get_profile_string("MIDIPlx.Ports", "pxmpu.so", "", buffer, sizeof buffer, "NEW.INI");
    EXPECT_STREQ(buffer, "2, 330, 0");
}

TEST_F(ProfileTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    // Holding the old file open also keeps its inode in use, so the new file cannot be given the
    // same number and the st_ino comparison stays meaningful.
    std::ifstream old_reader(file, std::ios::binary); // opened before the write
    ASSERT_TRUE(write_profile_string("MIDIPlx.Timer", "Timing", "6", "MPlxDemo.INI"));
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    std::stringstream old_text;
    old_text << old_reader.rdbuf();
    EXPECT_EQ(old_text.str(), fixture); // a reader never sees a half-written file
    int files = 0;
    // Subdirectories are not counted; a temporary file left beside the settings would make this 2.
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(write_profile_string("s", "k", "v", (dir / "no/such/dir.ini").c_str()));
}

// A line break in a value, "=" in a key or "]" in a section name would be read back as different
// lines or names, so each write fails and the file keeps its bytes.
TEST_F(ProfileTest, RefusesTextThatWouldChangeTheFileStructure) {
    EXPECT_FALSE(write_profile_string("MIDIPlx.Timer", "Timing", "6\n[Evil]\nx=1", "MPlxDemo.INI"));
    EXPECT_FALSE(write_profile_string("MIDIPlx.Timer", "a=b", "1", "MPlxDemo.INI"));
    EXPECT_FALSE(write_profile_string("Bad]Name", "k", "1", "MPlxDemo.INI"));
    EXPECT_EQ(text(), fixture);
}

} // namespace
