// `virella --play` on a machine without sound: it says so when no port can take the song, and
// the built-in synthesizer renders into a WAV file, asked for or not, with the console saying
// where.
#include "program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// One note of a quarter at 120 BPM, then the end of the track.
void write_song(const std::string& file) {
    // A format 0 file with one track of 13 bytes and 0x01E0 = 480 ticks to the quarter. The
    // note-off's delta time 0x83 0x60 is 3 * 128 + 96 = 480 ticks, so the note lasts one quarter.
    // No tempo event is present, which makes the MIDI default of 120 BPM apply: half a second.
    const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,
                                   0,    0,    1,    0x01, 0xE0, 'M',  'T',  'r',  'k',
                                   0,    0,    0,    13,   0x00, 0x90, 0x3C, 0x64, 0x83,
                                   0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

struct PlayRun {
    int code = -1;
    std::string err;
};

// Standard error is merged into the pipe, so err holds both streams in the order they arrive. The
// code stays -1 when the command could not be started or was ended by a signal.
PlayRun play(const std::string& args) {
    std::string command = std::string(VIRELLA_TEST_BIN_DIR) + "/virella --play " + args + " 2>&1";
    PlayRun r;
    FILE* p = popen(command.c_str(), "r");
    char line[512];
    while (p && std::fgets(line, sizeof line, p)) r.err += line;
    int status = p ? pclose(p) : -1;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int loudest(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int top = 0;
    // Samples start after the 44-byte WAV header, low byte first: 0x18 0xFC is 0xFC18, which is
    // -1000 and counts as 1000. A missing file or one with no data gives 0, so the callers' check
    // against 1000 fails on it.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2)
        top = std::max(top, std::abs(int(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8))));
    return top;
}

TEST(Play, NoPortForTheSongIsAFailureThatSaysSo) {
    ServiceEnvironment env;
    // Replaces the settings that the environment's constructor wrote, which name pxmpu.so.
    std::ofstream(env.home + "/MPlxDemo.INI") << "[MIDIPlx.Timer]\nMultimedia=0\n"; // no ports
    write_song(env.home + "/song.mid");
    PlayRun r = play(env.home + "/song.mid");
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find("no output port can take the song"), std::string::npos) << r.err;
}

TEST(Play, WavAsksTheBuiltInSynthesizerToRenderTheSong) {
    ServiceEnvironment env;
    std::ofstream(env.home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    write_song(env.home + "/song.mid");
    std::string wav = env.home + "/out.wav";
    PlayRun r = play(env.home + "/song.mid --wav " + wav);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("the song is in " + wav), std::string::npos) << r.err;
    EXPECT_GT(loudest(wav), 1000) << "the note is in the file";
    EXPECT_FALSE(env.service_running()) << "the run's own manager has ended";
}

TEST(Play, SynthesizerWithoutAudioOutputRendersIntoAFileAndTheConsoleSaysWhere) {
    ServiceEnvironment env;
    std::ofstream(env.home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::string wav = env.home + "/fallback.wav";
    std::ofstream(env.home + "/SYSTEM.INI")
        << "[Virella.MMSystem]\nAudioDriver=no-such-audio-driver\nFallbackWave=" << wav << "\n";
    write_song(env.home + "/song.mid");
    PlayRun r = play(env.home + "/song.mid");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("renders into \"" + wav + "\""), std::string::npos) << r.err;
    // The file is read only after the manager has let go of its lock, so that the check does not
    // look at a WAV still being written.
    ASSERT_TRUE(env.wait_service_gone(10000));
    EXPECT_GT(loudest(wav), 1000) << "the note is in the file";
}

} // namespace
