// The whole system through each emulated interface: `virella --play` plays a Standard MIDI File
// written by python3-mido through the manager service, one interface driver and its device model
// (described in machine.ini), whose output ends in the JACK port of jack_midi_dump.
#include "child_process.h"
#include "testing/jack_peer.h"
#include "testing/private_home.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;
using drivers_test::ChildProcess;

struct Interface {
    const char* driver;
    const char* parameters; // the driver's line in MIDIPlx.Ports
    const char* section;    // its model in machine.ini, less the output
    int port;               // the manager output port the song is played to
};

// Named by its driver in the test's name.
void PrintTo(const Interface& it, std::ostream* out) {
    *out << it.driver;
}

const Interface interfaces[] = {
    {"pxmtp", "7, 340, 1", "Model=MTP\nBase=340\n", 3},
    {"pxmqx", "9, 330, 0", "Model=MQX32M\nBase=330\nIRQ=9\nPorts=2\n", 1},
    {"pxc401", "5, 300, 7", "Model=CMS401\nBase=300\nIRQ=5\nIRQ1=7\n", 1},
    {"pxc444", "5, 300, 4", "Model=CMS444\nBase=300\nIRQ=5\n", 2},
    {"pxc101", "5, 320, 2", "Model=CMS101\nBase=320\nIRQ=5\nPorts=2\n", 1},
    {"pxkey", "3, 2F8, 0", "Model=MIDIATOR\nBase=2F8\nIRQ=3\nPorts=4\n", 2},
};

// Eight notes of different pitches and velocities after a program and a volume, on channel 1,
// at 480 ticks per quarter and 240 beats per minute (an eighth note is 125 ms).
const char song_script[] = R"(
import sys, mido
mid = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack()
mid.tracks.append(t)
t.append(mido.MetaMessage('set_tempo', tempo=250000, time=0))
t.append(mido.Message('program_change', channel=0, program=5, time=0))
t.append(mido.Message('control_change', channel=0, control=7, value=100, time=0))
for note, velocity in zip((60, 64, 67, 72, 71, 69, 65, 62), (100, 90, 80, 70, 60, 50, 40, 30)):
    t.append(mido.Message('note_on', channel=0, note=note, velocity=velocity, time=0))
    t.append(mido.Message('note_off', channel=0, note=note, velocity=0, time=240))
mid.save(sys.argv[1])
)";

std::vector<Bytes> expected_notes() {
    const uint8_t notes[] = {60, 64, 67, 72, 71, 69, 65, 62};
    std::vector<Bytes> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back({0x90, notes[i], uint8_t(100 - 10 * i)});
        out.push_back({0x80, notes[i], 0});
    }
    return out;
}

std::string python_with_mido() {
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(py) + " -c 'import mido' >/dev/null 2>&1").c_str()) == 0)
            return py;
    return "";
}

// The song's channel-1 notes among what was heard, a note-on of velocity 0 as the note-off it is.
std::vector<Bytes> channel_one_notes(const std::vector<Bytes>& heard, size_t& first_note) {
    std::vector<Bytes> notes;
    first_note = heard.size();
    for (size_t i = 0; i < heard.size(); ++i) {
        const uint8_t kind = heard[i][0] & 0xF0;
        if ((kind != 0x80 && kind != 0x90) || (heard[i][0] & 0x0F) != 0 || heard[i].size() != 3)
            continue;
        if (first_note == heard.size()) first_note = i;
        Bytes n = heard[i];
        if (kind == 0x90 && n[2] == 0) n = {0x80, n[1], 0};
        notes.push_back(n);
    }
    return notes;
}

class PlayThroughInterface : public testing::TestWithParam<Interface> {};

TEST_P(PlayThroughInterface, JackClientHearsTheSongInOrder) {
    const Interface& it = GetParam();
    const std::string py = python_with_mido();
    if (py.empty()) GTEST_SKIP() << "python3-mido is not installed";
    const fs::path base =
        fs::temp_directory_path() /
        ("virella-iface-jack-" + std::string(it.driver) + "-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    unsetenv("VIRELLA_MACHINE");
    std::ofstream(base / "home" / "MPlxDemo.INI") << "[MIDIPlx.Ports]\n"
                                                  << it.driver << ".so=" << it.parameters << "\n";
    std::ofstream(base / "home" / "MIDIPlx.INI") << "[MIDIPlx.MIDIATOR]\nOutPorts=4\n";
    std::ofstream(base / "home" / "machine.ini")
        << "[Interface0]\n"
        << it.section << "Output=device:midi-monitor:input\n";
    std::ofstream(base / "home" / "SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
    const std::string song = (base / "song.mid").string();
    std::ofstream(base / "song.py") << song_script;
    ASSERT_EQ(std::system((py + " " + (base / "song.py").string() + " " + song).c_str()), 0);

    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-iface-" + std::to_string(getpid()), base.string(), error))
        << error;
    ChildProcess player;
    ASSERT_TRUE(player.start({std::string(VIRELLA_TEST_BIN_DIR) + "/virella", "--play", song,
                              "--port", std::to_string(it.port)},
                             (base / "play.log").string()));
    EXPECT_EQ(player.wait(std::chrono::seconds(30)), 0) << "virella --play ends by itself";

    const std::vector<Bytes> expected = expected_notes();
    size_t first_note = 0;
    std::vector<Bytes> heard;
    virella::test::wait_until(
        [&] {
            heard = jack.messages();
            return channel_one_notes(heard, first_note).size() >= expected.size();
        },
        std::chrono::seconds(5));
    EXPECT_EQ(channel_one_notes(heard, first_note), expected)
        << it.driver << ": the song's notes, in its order";
    bool program = false, volume = false;
    for (size_t i = 0; i < first_note && i < heard.size(); ++i) {
        program |= heard[i] == Bytes{0xC0, 0x05};
        volume |= heard[i] == Bytes{0xB0, 0x07, 0x64};
    }
    EXPECT_TRUE(program && volume) << it.driver << ": the program and the volume come first";
    jack.stop();
    if (!HasFailure()) fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Drivers, PlayThroughInterface, testing::ValuesIn(interfaces),
                         [](const testing::TestParamInfo<Interface>& info) {
                             return std::string(info.param.driver);
                         });

} // namespace
