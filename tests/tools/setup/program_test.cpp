// The pxsetup program as a user and a script start it: one copy at a time, the scripted
// set-ups with their refusals, and the screenshot.
#include "midiplx/midiplx.h"
#include "program.h"
#include "testing/child_process.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
// The real program is started from the directory of built test binaries, which the build passes in
// as a macro.
const std::string pxsetup = std::string(VIRELLA_TEST_BIN_DIR) + "/pxsetup";

// A file that cannot be opened reads as empty, so the search for a text in it fails the test in
// the ordinary way.
std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Outcome {
    int code;
    std::string output;
};

// Starts the program with these arguments and waits up to 30 seconds for its end before reading
// the output. A program that cannot be started gives code -1, which no test expects.
Outcome run(const ServiceEnvironment& env, const std::vector<std::string>& args) {
    virella::test::ChildProcess p;
    std::vector<std::string> line{pxsetup};
    line.insert(line.end(), args.begin(), args.end());
    const std::string out = env.home + "/pxsetup.out";
    if (!p.start(line, out)) return {-1, "not started"};
    const int code = p.wait(30000ms);
    return {code, read_file(out)};
}

// Tries to take the lock without waiting: a refusal means that someone else has it. The file is
// not created here, so the answer is false until the program has made it. If the lock is obtained,
// close() gives it up again, so the probe does not keep the program out.
bool lock_held(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

TEST(Pxsetup, ASecondStartBringsTheFirstToTheFrontAndEnds) {
    ServiceEnvironment env;
    // The child processes inherit this, so the windows need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    virella::test::ChildProcess first;
    ASSERT_TRUE(first.start({pxsetup}, env.home + "/first.out"));
    // The second start makes sense only once the first copy owns the lock. Otherwise either of
    // them could become the first.
    ASSERT_TRUE(virella::test::wait_until(
        [&] { return lock_held(env.runtime + "/virella/pxsetup.lock"); }, 20000ms));
    const Outcome second = run(env, {});
    EXPECT_EQ(second.code, 0);
    EXPECT_NE(second.output.find("brought it to the front"), std::string::npos) << second.output;
    // The first copy is still the setup window: the manager counts no extra client for it.
    Program client;
    ASSERT_GE(client.number("open 1 7 0"), 32);
    EXPECT_EQ(client.number("info 35"), 1);
}

TEST(Pxsetup, ScriptedSetUpsActOnTheRunningServiceAndRefuseWithAMessage) {
    ServiceEnvironment env;
    Program client; // keeps the service running between the runs
    ASSERT_GE(client.number("open 1 7 0"), 32);
    Outcome r = run(env, {"--metronome", "on", "--store"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Metronome on"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Settings saved"), std::string::npos) << r.output;
    // The change must be seen in the running service as well as in the file that --store writes.
    EXPECT_EQ(client.number("info 10"), 1);
    EXPECT_NE(read_file(env.home + "/MPlxDemo.INI").find("Metronome=1"), std::string::npos);

    // A value that is neither on nor off ends with code 1 and a message, not with a guess.
    r = run(env, {"--metronome", "loud"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("--metronome takes on or off"), std::string::npos) << r.output;
    r = run(env, {"--sync", "internal"});
    EXPECT_EQ(r.code, 0) << r.output;

    // Thirteen characters of plain text are far from a key-map file, so the load must be refused
    // by content even though the file exists and can be read.
    std::ofstream(env.home + "/short.kmd") << "not a key map";
    r = run(env, {"--load-keymap", env.home + "/short.kmd"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("no key-map file"), std::string::npos) << r.output;
}

// With no port configured there is nothing to synchronise to. The program must fail with code 1
// and say that the old mode remains.
TEST(Pxsetup, ASyncModeWithoutASyncPortIsRefused) {
    ServiceEnvironment env;
    std::ofstream(env.home + "/MPlxDemo.INI") << "[MIDIPlx.Timer]\nMultimedia=0\n"; // no ports
    const Outcome r = run(env, {"--sync", "mtc"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("refused sync mtc; sync stays internal"), std::string::npos)
        << r.output;
}

TEST(Pxsetup, LoadKeymapPutsTheFileIntoTheRunningManager) {
    ServiceEnvironment env;
    Program client;
    ASSERT_GE(client.number("open 1 7 0"), 32);
    std::string bytes(KEYMAP_FILE_SIZE, '\0');
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 128; ++k) {
            // The first entry is at byte 37. A map holds 128 entries of 16 bytes, which is 2048,
            // and the next map starts 2070 bytes on, so 22 bytes lie between the entries of
            // neighbouring maps.
            const size_t at = 37 + 2070 * size_t(m) + 16 * size_t(k);
            // Every key is first mapped to itself, so a key that is not changed below reads back
            // as its own number.
            bytes[at] = char(k);
            bytes[at + 1] = char(0xFF);
            bytes[at + 2] = char(0xFF);
        }
    // Map 1, key 60 is at 37 + 2070 + 960 = 3067. The byte after the note is the channel, counted
    // from 0.
    bytes[37 + 2070 * 1 + 16 * 60] = char(72); // map 1 sends key 60 to note 72 ...
    bytes[38 + 2070 * 1 + 16 * 60] = char(9);  // ... on channel 10
    const std::string file = env.home + "/drums.kmd";
    std::ofstream(file, std::ios::binary) << bytes;
    const Outcome r = run(env, {"--load-keymap", file});
    EXPECT_EQ(r.code, 0) << r.output;
    uint8_t entry[3] = {};
    // Asks the running manager and not the file, so it proves that the other process really loaded
    // the map.
    GETKEYMAPDATA(1, 60, entry);
    EXPECT_EQ(entry[0], 72);
    EXPECT_EQ(entry[1], 9);
    // The neighbouring key must still give its own number, which would fail if the entries were
    // read at the wrong distance.
    GETKEYMAPDATA(1, 61, entry);
    EXPECT_EQ(entry[0], 61);
}

TEST(Pxsetup, ScreenshotsOfTheMainWindowAndADialog) {
    ServiceEnvironment env;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* dialog : {"", "METRODIAL"}) {
        const std::string out = env.home + "/shot" + dialog + ".png";
        std::vector<std::string> args{"--screenshot", out};
        // The dialog form takes the dialog's name before the file. Otherwise the main window is
        // drawn.
        if (*dialog) args = {"--screenshot-dialog", dialog, out};
        const Outcome r = run(env, args);
        EXPECT_EQ(r.code, 0) << r.output;
        QImage image(QString::fromStdString(out));
        // An image that is missing or cannot be decoded loads as null, and the width check then
        // rules out a tiny picture.
        EXPECT_FALSE(image.isNull()) << out;
        EXPECT_GT(image.width(), 100) << dialog;
    }
    // An unknown dialog name must be refused with code 1 and a message.
    const Outcome bad = run(env, {"--screenshot-dialog", "NODIAL", env.home + "/x.png"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.output.find("unknown dialog"), std::string::npos) << bad.output;
}

} // namespace
