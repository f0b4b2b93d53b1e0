// A system-exclusive message edited in the editor and sent with Send reaches jack_midi_dump, a
// client we did not write, whole, through the real manager service.
#include "files/songfile.h"
#include "modal_script.h"
#include "testing/jack_peer.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"
#include "view_plugins.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;

// Writes a song holding one exclusive to a private home, opens it in a live frame and edits the
// message in the modal dialog, then looks for the framed bytes among those the peer printed. The
// song file and settings have to exist before the frame starts. The script has to be set before
// the editor opens, because that call returns only when the dialog closes. The peer is started
// before the frame and stopped after the frame's scope ends.
TEST(SysexThroughJack, AnEditedMessageSentReachesThePeerWhole) {
    fs::path base = fs::temp_directory_path() / ("virella-sysex-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    virella::test::write_jack_only_settings(base / "home");
    {
        virella::Song song;
        bool ok = false;
        const std::vector<uint8_t> data{0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e};
        virella::Event x{virella::SYSEX, 0, 0, 0, 0};
        virella::set_sysex_handle(x, song.sysex.create(data, ok));
        ASSERT_TRUE(ok);
        virella::replace_track_events(song, 0,
                                      {x, virella::Event{virella::DATA_END, 1920, 0, 0, 0}});
        ASSERT_TRUE(virella::write_song_file(song, (base / "sysex.sng").string()).ok);
    }
    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-sysex-" + std::to_string(getpid()), base.string(), error))
        << error;
    {
        virella::test::LiveFrame live(base / "home");
        virella::Frame& frame = live.frame;
        ASSERT_TRUE(frame.start(QString::fromStdString((base / "sysex.sng").string())))
            << live.presenter.first_shown();
        // The last byte becomes 0x00 and one more is typed after it.
        const Bytes expected{0xF0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x00, 0x41, 0xF7};
        bool heard = false;
        virella::test::ModalScript script(20000);
        script.then("SYSEXEDIT", [&](QDialog& d) {
            // Cell 5 holds the last of the six bytes, 0x7e; cell 6 lies just past the end, so
            // typing there lengthens the message to seven.
            for (auto [k, text] : {std::pair{5, "00"}, std::pair{6, "41"}}) {
                auto* cell = d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(100 + k));
                cell->setFocus();
                // With the old text selected, the typed digits replace it.
                cell->selectAll();
                QTest::keyClicks(cell, text);
            }
            virella::test::click_button(d, 17);
            // The wait keeps the event loop running between looks at the peer's output, so the
            // program can go on sending meanwhile.
            heard = QTest::qWaitFor(
                [&] {
                    const auto got = jack.messages();
                    return std::find(got.begin(), got.end(), expected) != got.end();
                },
                10000);
            // Closes the dialog whether or not the message was heard; otherwise the modal call
            // below would not return.
            virella::test::click_button(d, 2);
        });
        // False because the dialog was left by Cancel: sending does not count as a change to the
        // song.
        EXPECT_FALSE(virella::edit_system_exclusive(frame, nullptr, 0, 0));
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(heard) << "jack_midi_dump did not print the message; it printed "
                           << jack.messages().size() << " messages";
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    jack.stop();
    // After a failure the directory stays, with its song and settings, for a look at what
    // happened.
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
