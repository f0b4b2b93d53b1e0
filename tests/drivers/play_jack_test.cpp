// The whole system against a real JACK peer: `virella --play` plays a Standard MIDI File
// through the manager service and pxmpc.so into a JACK MIDI port of jack_midi_dump, a client
// we did not write, which prints every message it receives.
#include "testing/jack_peer.h"
#include "testing/private_home.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using virella::test::ChildProcess;
using virella::test::wait_until;
using Bytes = virella::test::MidiBytes;

// Format 0, 480 ticks per quarter, 240 BPM: a program change, a controller and four notes.
Bytes song_file() {
    const Bytes track = {0x00, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, // tempo 250000 us per quarter
                         0x00, 0xC0, 0x05,                         // program 5
                         0x00, 0xB0, 0x07, 0x64,                   // volume 100
                         0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, // C4 for a quarter
                         0x00, 0x90, 0x40, 0x64, 0x83, 0x60, 0x80, 0x40, 0x00, // E4
                         0x00, 0x90, 0x43, 0x64, 0x83, 0x60, 0x80, 0x43, 0x00, // G4
                         0x00, 0x90, 0x48, 0x64, 0x87, 0x40, 0x80, 0x48, 0x00, // C5 for a half
                         0x00, 0xFF, 0x2F, 0x00};
    const Bytes header = {'M', 'T',  'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                          1,   0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, uint8_t(track.size())};
    Bytes f(header.size() + track.size());
    std::copy(track.begin(), track.end(), std::copy(header.begin(), header.end(), f.begin()));
    return f;
}

TEST(PlayThroughJack, JackClientReceivesTheSongInOrder) {
    fs::path base = fs::temp_directory_path() / ("virella-play-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    std::ofstream(base / "home" / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::ofstream(base / "home" / "SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
    const Bytes song = song_file();
    std::ofstream(base / "song.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));

    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-play-" + std::to_string(getpid()), base.string(), error))
        << error;
    ChildProcess player;

    // The monitor's port is the only JACK MIDI input, so pxmpc's output port 0.
    ASSERT_TRUE(player.start({std::string(VIRELLA_TEST_BIN_DIR) + "/virella", "--play",
                              (base / "song.mid").string(), "--port", "0"},
                             (base / "play.log").string()));
    EXPECT_EQ(player.wait(std::chrono::seconds(30)), 0) << "virella --play ends by itself";
    // The click off at the stop comes after the whole song: once the monitor has printed it,
    // it has printed every note.
    const Bytes click_off = {0x99, 0x25, 0x00};
    EXPECT_TRUE(wait_until(
        [&] {
            const std::vector<Bytes> d = jack.messages();
            return std::find(d.begin(), d.end(), click_off) != d.end();
        },
        std::chrono::seconds(5)))
        << "the monitor did not print the click off";

    std::vector<Bytes> got = jack.messages();
    std::vector<Bytes> notes;
    size_t first_note = got.size();
    for (size_t i = 0; i < got.size(); ++i) {
        uint8_t kind = got[i][0] & 0xF0;
        // The song is on channel 1; the manager's click-off at stop goes to channel 10.
        if ((kind == 0x80 || kind == 0x90) && (got[i][0] & 0x0F) == 0) {
            if (first_note == got.size()) first_note = i;
            // A note-on with velocity 0 is a note-off to the listener.
            Bytes n = got[i];
            if (kind == 0x90 && n.size() == 3 && n[2] == 0)
                n = {uint8_t(0x80 | (n[0] & 0x0F)), n[1], 0};
            notes.push_back(n);
        }
    }
    const std::vector<Bytes> expected = {{0x90, 0x3C, 0x64}, {0x80, 0x3C, 0x00}, {0x90, 0x40, 0x64},
                                         {0x80, 0x40, 0x00}, {0x90, 0x43, 0x64}, {0x80, 0x43, 0x00},
                                         {0x90, 0x48, 0x64}, {0x80, 0x48, 0x00}};
    EXPECT_EQ(notes, expected) << "the song's notes, in its order";
    bool program = false, volume = false;
    for (size_t i = 0; i < first_note && i < got.size(); ++i) {
        program |= got[i] == Bytes{0xC0, 0x05};
        volume |= got[i] == Bytes{0xB0, 0x07, 0x64};
    }
    EXPECT_TRUE(program && volume) << "the program and the volume come before the first note";
    jack.stop();
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
