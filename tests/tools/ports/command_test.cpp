// The command line for scripted set-ups.
#include "fixture.h"

#include "core/command_line.h"
#include "lzexpand/lzexpand.h"

#include <sstream>

namespace pxports_test {
namespace {

// Starts each test with an INF that offers two drivers and, unless the test writes them, no
// settings file and no driver files.
class Command : public PortsTest {
  protected:
    void SetUp() override {
        PortsTest::SetUp();
        write_inf("[Ports]\npxmpu.so=2, 330, 0,MPU-401\npxkey.so=4, 3F8, 3,Key MIDIATOR\n");
    }
    int run(std::vector<std::string> args) {
        // Emptied before each run, so a test sees the output of its last command alone; session_
        // carries over between runs.
        out_.str("");
        err_.str("");
        return pxports::run_command(args, session_, out_, err_);
    }
    std::ostringstream out_, err_;
};

TEST_F(Command, AddWritesTheLineOfTheDriverItNames) {
    // The driver file has to be in place first: --add for pxkey.so, which has no file, is among
    // the refusals below.
    write_text(drivers_ / "pxmpu.so", "driver");
    // The text after the last comma picks the driver from the INF and is left out of the line
    // written.
    ASSERT_EQ(run({"--add", "2, 330, 0,MPU-401", "--source", dist_.string()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "added pxmpu.so=2, 330, 0\n");
    EXPECT_EQ(line("pxmpu.so"), "2, 330, 0");
    // With --driver the file is named directly. The new values replace the old line, and the
    // address comes back in capitals: 3f8 is stored as 3F8.
    ASSERT_EQ(run({"--add", "3, 3f8, 12", "--driver", "pxmpu.so"}), 0) << err_.str();
    EXPECT_EQ(line("pxmpu.so"), "3, 3F8, 12");
}

// A command line that must fail, and a piece of the error text it must give.
struct Refusal {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(Command, RefusalsSayWhyAndChangeNothing) {
    write_text(drivers_ / "pxmpu.so", "driver");
    write_settings("[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n");
    // The whole file is compared as text after each case, so even a rewrite that keeps the values
    // but changes the layout would show.
    const std::string before = settings();
    // Neighbouring cases differ in how far they get: pxkey.so is in the INF but has no file to
    // install, while nothing.so is not in the INF at all.
    const Refusal cases[] = {
        {{"--add", "2, 33G, 0", "--driver", "pxmpu.so"}, "Interface Port Address"},
        {{"--add", "2, 330, x", "--driver", "pxmpu.so"}, "Extra Port Parameter"},
        {{"--add", "2, 330, 0", "--driver", "../pxmpu.so"}, "not a plain file name"},
        {{"--add", "2, 330, 0", "--driver", "/etc/pxmpu.so"}, "not a plain file name"},
        {{"--add", "4, 3F8, 3,Key MIDIATOR", "--source", dist_.string()}, "is not in"},
        {{"--add", "2, 330, 0,Nobody", "--source", dist_.string()}, "No driver named"},
        {{"--remove", "../pxmpu.so"}, "not a plain file name"},
        {{"--remove", "pxkey.so"}, "No line for pxkey.so"},
        {{"--install", dist_.string(), "pxkey.so"}, "Can't Open"},
        {{"--install", dist_.string(), "nothing.so"}, "No driver nothing.so"},
        {{"--frobnicate"}, "unknown command"},
    };
    for (const Refusal& c : cases) {
        EXPECT_NE(run(c.args), 0) << c.args[0] << " " << c.args[1];
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_EQ(settings(), before) << c.args[1];
    }
}

TEST_F(Command, InstallCopiesTheDriverWritesItsLineAndRemoveUndoesBoth) {
    const std::vector<uint8_t> driver = driver_bytes(9000, 8);
    // The distribution holds the driver packed, under a name whose last letter is an underscore;
    // the letter it replaces, o, is given to compress.
    write_file(dist_ / "pxkey.s_", lzexpand::compress(driver, 'o'));
    ASSERT_EQ(run({"--install", dist_.string(), "Key MIDIATOR"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "copied pxkey.so into " + drivers_.string() + "\nadded pxkey.so=4, 3F8, 3\n");
    // The installed copy must equal the unpacked bytes, under the full name.
    EXPECT_EQ(read_file(drivers_ / "pxkey.so"), driver);
    EXPECT_EQ(line("pxkey.so"), "4, 3F8, 3");

    ASSERT_EQ(run({"--list", "--source", dist_.string()}), 0) << err_.str();
    // An installed driver is listed with its settings line, without the description. The other is
    // listed from the INF, and pxkey.so is not offered a second time.
    EXPECT_EQ(out_.str(), "installed pxkey.so=4, 3F8, 3\noffered pxmpu.so=2, 330, 0,MPU-401\n");

    ASSERT_EQ(run({"--remove", "pxkey.so", "--delete-file"}), 0) << err_.str();
    // NONE is what line returns for a key that is gone.
    EXPECT_EQ(line("pxkey.so"), "NONE");
    EXPECT_FALSE(fs::exists(drivers_ / "pxkey.so"));
}

} // namespace
} // namespace pxports_test
