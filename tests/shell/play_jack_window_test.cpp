// The window against the real manager service and a real JACK peer: with a song loaded, Play
// from the transport bar makes the position advance and the song's notes reach a JACK MIDI port
// of jack_midi_dump, a client we did not write; Stop ends every note that was sounding.
#include "files/songfile.h"
#include "testing/jack_peer.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"
#include "transport/transport_bar.h"

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;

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

TEST(WindowPlayThroughJack, PlayFromTheTransportSoundsTheSongAndStopEndsEveryNote) {
    fs::path base = fs::temp_directory_path() / ("virella-window-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    virella::test::write_jack_only_settings(base / "home");
    write_legato_song(base / "legato.sng");

    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-window-" + std::to_string(getpid()), base.string(), error))
        << error;

    {
        virella::test::LiveFrame live(base / "home");
        virella::Frame& frame = live.frame;
        virella::test::AnsweringPresenter& presenter = live.presenter;
        ASSERT_TRUE(frame.start(QString::fromStdString((base / "legato.sng").string())))
            << presenter.first_shown();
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
                for (auto [key, on] : channel_one_notes(jack.messages())) ons += on;
                return ons >= 3;
            },
            5000))
            << "the monitor heard too few notes";
        ASSERT_TRUE(frame.command(152)); // F4: stop
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.engine().clock_running(); }, 5000));

        // Every key that sounded ends with a note-off, and the notes came in the song's order.
        std::vector<std::pair<int, bool>> notes;
        auto all_ended = [&] {
            notes = channel_one_notes(jack.messages());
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
    jack.stop();
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
