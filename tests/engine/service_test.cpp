// The headless player with the real service: `virella --play` (or the test's stand-in while the
// program lacks it) plays a Standard MIDI File through pxmpu.so into the MPU-401 model, whose
// wire ends in a capture file. Every captured byte is checked, in order. When each byte leaves
// is checked exactly under the test clock (test_play.cpp) and measured over the real timer by
// bench_engine --realtime.
#include "service_home.h"
#include "support.h"
#include "testing/tempo_song.h"
#include "testing/wait.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace virella::test {
namespace {

// `virella --play` when the program has it, else the stand-in built beside these tests.
std::vector<std::string> player_command() {
    const std::string virella = bin_dir() + "/virella";
    if (access(virella.c_str(), X_OK) == 0) {
        const std::string probe = "\"" + virella + "\" --help 2>&1";
        if (FILE* p = popen(probe.c_str(), "r")) {
            std::string text;
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) text += buf;
            pclose(p);
            if (text.find("--play") != std::string::npos) return {virella, "--play"};
        }
    }
    return {bin_dir() + "/engine_play"};
}

std::vector<std::string> play_command(std::initializer_list<std::string> args) {
    std::vector<std::string> cmd = player_command();
    cmd.insert(cmd.end(), args.begin(), args.end());
    return cmd;
}

TEST(Service, PlayedFileLeavesTheInterfaceByteForByteInOrder) {
    ServiceHome env;
    const std::string song = env.home + "/song.mid";
    write_file(song, tempo_song_file());
    Player player(play_command({song}), env.home + "/out.txt", env.home + "/err.txt");
    ASSERT_EQ(player.wait(30000), 0) << read_text(env.home + "/err.txt");
    ASSERT_TRUE(env.wait_service_gone());
    const std::vector<platform::CapturedByte> got = env.bytes();

    // Before the song: controllers reset on each channel of the one port, then the chase of
    // the program change at the start.
    std::vector<uint8_t> want;
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (std::vector<uint8_t> m : std::vector<std::vector<uint8_t>>{{0xB0, 121, 0},
                                                                        {0xB0, 1, 0},
                                                                        {0xE0, 0, 64},
                                                                        {0xB0, 8, 64},
                                                                        {0xB0, 10, 64},
                                                                        {0xB0, 7, 127}}) {
            m[0] = uint8_t(m[0] | ch);
            want.insert(want.end(), m.begin(), m.end());
        }
    want.insert(want.end(), {0xC0, 0x05});
    for (const PlannedEvent& e : tempo_song_plan())
        want.insert(want.end(), e.bytes.begin(), e.bytes.end());
    want.insert(want.end(), {0x99, 0x25, 0x00}); // the click off at the stop
    std::vector<uint8_t> bytes;
    for (const platform::CapturedByte& b : got) bytes.push_back(b.byte);
    ASSERT_EQ(hex(bytes), hex(want));
    for (size_t i = 1; i < got.size(); ++i)
        EXPECT_GE(got[i].time_ns, got[i - 1].time_ns)
            << "byte " << i << " left before byte " << i - 1;
}

TEST(Service, InterruptedPlayEndsEverySoundingNote) {
    ServiceHome env;
    const std::string song = env.home + "/long.mid";
    write_file(song, smf_bytes(96, {{{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}},
                                    {{0, {0x90, 60, 100}},
                                     {0, {0x91, 64, 90}},
                                     {7680, {0x80, 60, 0}},
                                     {7680, {0x81, 64, 0}}}}));
    Player player(play_command({song, "--port", "0"}), env.home + "/out.txt",
                  env.home + "/err.txt");
    const bool sounding = wait_until(
        [&] {
            const std::vector<platform::CapturedByte> b = env.bytes();
            for (size_t j = 0; j + 1 < b.size(); ++j)
                if (b[j].byte == 0x91 && b[j + 1].byte == 64) return true;
            return false;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(sounding) << read_text(env.home + "/err.txt");
    player.signal(SIGINT);
    EXPECT_EQ(player.wait(10000), 130) << read_text(env.home + "/err.txt");
    ASSERT_TRUE(env.wait_service_gone());
    std::vector<uint8_t> bytes;
    for (const platform::CapturedByte& b : env.bytes()) bytes.push_back(b.byte);
    const std::vector<std::string> m = split_messages(bytes);
    ASSERT_GE(m.size(), 5u) << hex(bytes);
    const std::vector<std::string> tail(m.end() - 5, m.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"99 25 00", "A0 3C 00", "90 3C 00", "A1 40 00",
                                              "91 40 00"}))
        << hex(bytes);
}

TEST(Service, FileThatDoesNotOpenGivesItsMessageAndExitCode) {
    ServiceHome env;
    Player player(play_command({env.home + "/nothing.mid"}), env.home + "/out.txt",
                  env.home + "/err.txt");
    EXPECT_EQ(player.wait(10000), 1);
    const std::string err = read_text(env.home + "/err.txt");
    EXPECT_EQ(err.rfind("virella: ", 0), 0u) << err;
    EXPECT_FALSE(env.service_ran()) << "no manager is started for a file that does not open";
}

} // namespace
} // namespace virella::test
