// The sheet against the real manager service and a JACK peer: a patch and a volume changed in
// the sheet reach jack_midi_dump, a client we did not write, at once.
#include "files/songfile.h"
#include "frame_tracks.h"
#include "testing/jack_peer.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"
#include "track_sheet_view.h"

#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using Bytes = virella::test::MidiBytes;

// Compares whole messages, so a right status byte with a wrong value does not count.
bool heard(const std::vector<Bytes>& got, const Bytes& message) {
    return std::find(got.begin(), got.end(), message) != got.end();
}

TEST(SheetThroughJack, PatchAndVolumeChangedInTheSheetAreHeardAtOnce) {
    // The process number keeps the directories of runs going on at the same time apart.
    fs::path base = fs::temp_directory_path() / ("virella-sheet-jack-" + std::to_string(getpid()));
    ASSERT_TRUE(virella::test::make_private_home(base));
    virella::test::write_jack_only_settings(base / "home");
    {
        virella::Song song;
        // Stored channels count from 1, so channel 3 appears as the 2 in 0xC2 and 0xB2 below.
        // Patch 0 means none.
        song.trkinfo[0].channel = 3;
        song.trkinfo[0].patch = 0;
        song.trkinfo[0].volume = 100;
        ASSERT_TRUE(virella::write_song_file(song, (base / "sheet.sng").string()).ok);
    }
    // The peer is started before the frame and stopped after the block below has destroyed it, so
    // it is there for everything the frame sends.
    virella::test::JackPeer jack;
    std::string error;
    ASSERT_TRUE(jack.start("virella-sheet-" + std::to_string(getpid()), base.string(), error))
        << error;
    {
        virella::test::LiveFrame live(base / "home");
        virella::Frame& frame = live.frame;
        virella::test::AnsweringPresenter& presenter = live.presenter;
        ASSERT_TRUE(frame.start(QString::fromStdString((base / "sheet.sng").string())))
            << presenter.first_shown();
        virella::TrackSheetView& sheet = *frame.tracks().sheet();
        sheet.parentWidget()->showMaximized();
        sheet.setFocus();
        sheet.set_current_column(virella::col_patch);
        // The step needs the keypad modifier; the main keyboard's plus or minus does nothing here.
        QTest::keyClick(&sheet, Qt::Key_Plus, Qt::KeypadModifier);
        sheet.set_current_column(virella::col_vol);
        QTest::keyClick(&sheet, Qt::Key_Plus, Qt::KeypadModifier);
        EXPECT_EQ(frame.document().song().trkinfo[0].patch, 1);
        EXPECT_EQ(frame.document().song().trkinfo[0].volume, 101);
        // Both values go out one below what is stored: patch 1 as program 0, volume 101 as 100.
        const Bytes program{0xC2, 0x00}, volume{0xB2, 0x07, 100};
        // The messages come back through another process, so the test polls for up to five seconds
        // instead of looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard(jack.messages(), program); }, 5000))
            << "the program change was not heard";
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard(jack.messages(), volume); }, 5000))
            << "controller 7 was not heard";
        // In the order they were made.
        const auto got = jack.messages();
        // Compares positions in the list of messages; the program change was stepped first and
        // must be heard first.
        EXPECT_LT(std::find(got.begin(), got.end(), program) - got.begin(),
                  std::find(got.begin(), got.end(), volume) - got.begin());
        // The two steps left the song changed; marking it saved means close() meets no unsaved
        // edit.
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    jack.stop();
    // A failed run keeps its directory, with the song and settings it used.
    if (!HasFailure()) fs::remove_all(base);
}

} // namespace
