// The window against the real manager service and a real JACK peer: with a song loaded, Play
// from the transport bar makes the position advance and the song's notes reach a JACK MIDI port
// of jack_midi_dump, a client we did not write; Stop ends every note that was sounding.
#include "child_process.h"
#include "engine/qt_link.h"
#include "files/songfile.h"
#include "frame.h"
#include "transport/transport_bar.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using drivers_test::ChildProcess;
using virella::test::wait_until;
using Bytes = std::vector<uint8_t>;

// The messages jack_midi_dump printed, one "time: hex bytes ..." line each.
std::vector<Bytes> dumped(const fs::path& log) {
    std::ifstream in(log);
    std::vector<Bytes> events;
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::istringstream words(line.substr(colon + 1));
        Bytes bytes;
        std::string w;
        while (words >> w && w.size() == 2 && std::isxdigit(uint8_t(w[0])) &&
               std::isxdigit(uint8_t(w[1])))
            bytes.push_back(uint8_t(std::stoul(w, nullptr, 16)));
        if (!bytes.empty()) events.push_back(bytes);
    }
    return events;
}

bool port_exists(const std::string& port) {
    FILE* p = popen("jack_lsp 2>/dev/null", "r");
    if (!p) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, p)) found |= std::string(line).rfind(port, 0) == 0;
    pclose(p);
    return found;
}

// The song's notes on channel 1 as the monitor printed them: key, true for a note-on.
std::vector<std::pair<int, bool>> channel_one_notes(const std::vector<Bytes>& got) {
    std::vector<std::pair<int, bool>> notes;
    for (const Bytes& m : got) {
        if (m.size() != 3 || (m[0] & 0x0F) != 0) continue;
        const uint8_t kind = m[0] & 0xF0;
        if (kind == 0x90 || kind == 0x80) notes.push_back({m[1], kind == 0x90 && m[2] > 0});
    }
    return notes;
}

// Sixteen legato quarter notes, keys 60 upwards, at 120 BPM: one always sounds.
void write_legato_song(const fs::path& file) {
    virella::Song song;
    std::vector<virella::Event> events;
    for (int i = 0; i < 16; ++i) {
        events.push_back(virella::Event{0x90, uint32_t(i * 480), uint8_t(60 + i), 100, 0});
        events.push_back(virella::Event{0x80, uint32_t(i * 480 + 470), uint8_t(60 + i), 0, 0});
    }
    events.push_back(virella::Event{virella::DATA_END, 16 * 480 + 480, 0, 0, 0});
    virella::replace_track_events(song, 0, events);
    song.trkinfo[0].channel = 1;
    song.trkinfo[0].port = 0;
    song.trkinfo[0].play_status = 1;
    ASSERT_TRUE(virella::write_song_file(song, file.string()).ok);
}

class QuietPresenter : public virella::MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString&, virella::MessageButtons,
             virella::MessageIcon) override {
        shown.push_back(text.toStdString());
        return virella::answer_ok;
    }
    std::vector<std::string> shown;
};

class NoFiles : public virella::FileChooser {
  public:
    QString open_name(QWidget*, const QString&, const QString&) override { return {}; }
    QString save_name(QWidget*, const QString&, const QString&) override { return {}; }
};

TEST(WindowPlayThroughJack, PlayFromTheTransportSoundsTheSongAndStopEndsEveryNote) {
    fs::path base = fs::temp_directory_path() / ("virella-window-jack-" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "home");
    fs::create_directories(base / "run");
    fs::permissions(base / "run", fs::perms::owner_all);
    setenv("VIRELLA_HOME", (base / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    std::string server = "virella-window-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    std::ofstream(base / "home" / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::ofstream(base / "home" / "SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthesizer=0\nALSA=0\nJACK=1\n";
    write_legato_song(base / "legato.sng");

    ChildProcess jackd, monitor;
    ASSERT_TRUE(jackd.start({"jackd", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256"},
                            (base / "jackd.log").string()));
    ChildProcess waiter;
    ASSERT_TRUE(waiter.start({"jack_wait", "-w", "-t", "10"}, (base / "wait.log").string()));
    ASSERT_EQ(waiter.wait(std::chrono::seconds(15)), 0) << "the JACK server did not start";
    ASSERT_TRUE(monitor.start({"jack_midi_dump", "midi-monitor"}, (base / "dump.log").string()));
    ASSERT_TRUE(
        wait_until([] { return port_exists("midi-monitor:input"); }, std::chrono::seconds(5)));

    {
        virella::QtManagerLink link;
        QuietPresenter presenter;
        NoFiles chooser;
        virella::FrameDeps deps{link,
                                link,
                                presenter,
                                chooser,
                                virella::DisplayType{5, "600", 44},
                                QString(VIRELLA_TEST_SOURCE_DIR) + "/data/help",
                                QString::fromStdString((base / "home" / "virella.lay").string())};
        virella::Frame frame(deps);
        frame.resize(1024, 700);
        frame.show();
        ASSERT_TRUE(frame.start(QString::fromStdString((base / "legato.sng").string())))
            << (presenter.shown.empty() ? "" : presenter.shown.front());
        virella::TransportBar& bar = *frame.transport();
        const QString stopped_at = bar.position_text();

        // Play through the bar's own button, as a click gives it.
        QWidget* play = bar.childAt(bar.button_rect(virella::TransportButtonId::play).center());
        ASSERT_NE(play, nullptr);
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.engine().clock_running(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return frame.document().song().song_position >= 3 * 480; }, 10000))
            << "the position did not advance";
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar.position_text() != stopped_at; }, 1000));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                int ons = 0;
                for (auto [key, on] : channel_one_notes(dumped(base / "dump.log"))) ons += on;
                return ons >= 3;
            },
            5000))
            << "the monitor heard too few notes";
        ASSERT_TRUE(frame.command(152)); // F4: stop
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.engine().clock_running(); }, 5000));

        // Every key that sounded ends with a note-off, and the notes came in the song's order.
        std::vector<std::pair<int, bool>> notes;
        auto all_ended = [&] {
            notes = channel_one_notes(dumped(base / "dump.log"));
            std::map<int, bool> sounding;
            for (auto [key, on] : notes) sounding[key] = on;
            for (auto [key, on] : sounding)
                if (on) return false;
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(all_ended, 5000)) << "a note still sounds after Stop";
        std::vector<int> on_keys;
        for (auto [key, on] : notes)
            if (on) on_keys.push_back(key);
        ASSERT_GE(on_keys.size(), 3u);
        for (size_t i = 0; i < on_keys.size(); ++i) EXPECT_EQ(on_keys[i], 60 + int(i)) << i;
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    monitor.stop();
    jackd.stop();
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
