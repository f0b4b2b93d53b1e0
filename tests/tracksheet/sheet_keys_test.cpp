// The sheet's keys and cells: status and solo, keypad steps with what they send at once on the
// track's output, the cursor and selection, and the redraw on 2001.
#include "help_window.h"
#include "sheet_fixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <cstring>

namespace virella::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST_F(SheetTest, ThePermanentTrackSheetIsTheSheetAndCloseMinimisesIt) {
    open_window();
    ASSERT_EQ(frame_->permanent_view(0), &sheet());
    EXPECT_EQ(sheet().objectName(), "TrkSheet");
    // Closing the subwindow only minimises it. Qt still reports a minimised window as visible, so
    // the two checks below together tell minimised from hidden.
    sheet().parentWidget()->close();
    run_ms(5);
    EXPECT_TRUE(sheet().parentWidget()->isMinimized());
    EXPECT_TRUE(sheet().parentWidget()->isVisible());
}

// Status 0 is blank, 1 is Play and 2 is Mute. From blank, Enter goes to 1 while keypad minus goes
// straight to 2, so the blank status is set again between the two keys.
TEST_F(SheetTest, EnterOnABlankStatusGivesPlayAndKeypadMinusGivesMute) {
    open_window();
    set_up([](Song& s) { s.trkinfo[0].play_status = 0; });
    sheet().set_current_column(col_status);
    key(Qt::Key_Return);
    EXPECT_EQ(song().trkinfo[0].play_status, 1);
    EXPECT_TRUE(song().changed);
    set_up([](Song& s) { s.trkinfo[0].play_status = 0; });
    key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(song().trkinfo[0].play_status, 2);
    EXPECT_EQ(sheet().layout().visible[0].cells[col_status], " Mute   ") << "redrawn from 2001";
    key(Qt::Key_Minus); // the main keyboard's minus is not a step
    EXPECT_EQ(song().trkinfo[0].play_status, 2);
}

// solo_track holds the track number counted from 1, with 0 for no solo, so soloing trkinfo[0]
// gives 1. On a muted track both Enter and the keypad step are refused.
TEST_F(SheetTest, SoloOnAMutedTrackSetsNoSolo) {
    open_window();
    set_up([](Song& s) { s.trkinfo[0].play_status = 2; });
    sheet().set_current_column(col_solo);
    key(Qt::Key_Return);
    EXPECT_EQ(song().solo_track, 0);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(song().solo_track, 0);
    set_up([](Song& s) { s.trkinfo[0].play_status = 1; });
    key(Qt::Key_Return);
    EXPECT_EQ(song().solo_track, 1);
    EXPECT_EQ(sheet().layout().visible[0].cells[col_solo], " +");
}

// One keypad step on track 0: before prepares the track, stored reads back the field under test,
// and bytes is the complete output expected, not just a part of it.
struct SendCase {
    const char* what;
    int column;
    int key;
    Qt::KeyboardModifiers mods;
    std::function<void(TrkInfo&)> before;
    std::function<int(const TrkInfo&)> stored;
    int expected_stored;
    Bytes bytes;
};

TEST_F(SheetTest, KeypadStepsSendTheirMessageAtOnceOnTheTracksOutput) {
    open_window();
    const Qt::KeyboardModifiers kp = Qt::KeypadModifier;
    // The stored values run one above what is sent for patch, bank and volume. Volume 101 less a
    // Ctrl step of 10 is 91 and goes out as 90. Bank 301 goes out as 300, which is 2 * 128 + 44,
    // hence 0x02 and 0x2C, followed by patch 5 as program 4. Pan 128, shown as 64, goes out as
    // 127. The channel in the status byte is one below the stored one.
    const SendCase cases[] = {
        {"pan +64",
         col_pan,
         Qt::Key_Plus,
         kp,
         [](TrkInfo& t) { t.channel = 3, t.pan = 127; },
         [](const TrkInfo& t) { return int(t.pan); },
         128,
         {0xB2, 0x0A, 0x7F}},
        {"patch none +",
         col_patch,
         Qt::Key_Plus,
         kp,
         [](TrkInfo& t) { t.channel = 5, t.patch = 0; },
         [](const TrkInfo& t) { return int(t.patch); },
         1,
         {0xC4, 0x00}},
        {"volume ctrl -",
         col_vol,
         Qt::Key_Minus,
         kp | Qt::ControlModifier,
         [](TrkInfo& t) { t.channel = 1, t.volume = 101; },
         [](const TrkInfo& t) { return int(t.volume); },
         91,
         {0xB0, 0x07, 90}},
        {"bank +",
         col_bank,
         Qt::Key_Plus,
         kp,
         [](TrkInfo& t) { t.channel = 2, t.bank = 300, t.patch = 5, t.bank_method = 0; },
         [](const TrkInfo& t) { return int(t.bank); },
         301,
         // The sample's first method: controllers 0 and 32 with the bank's two halves.
         {0xB1, 0x00, 0x02, 0xB1, 0x20, 0x2C, 0xC1, 0x04}},
    };
    for (const SendCase& c : cases) {
        set_up([&](Song& s) { c.before(s.trkinfo[0]); });
        sheet().set_current_column(c.column);
        // Lets anything that set_up or the column change causes arrive before the capture is
        // emptied, so it is not taken for the step's output.
        run_ms(20);
        capture_.clear();
        key(c.key, c.mods);
        EXPECT_EQ(c.stored(song().trkinfo[0]), c.expected_stored) << c.what;
        // sent() waits a little past the expected length, so an extra message fails the case as
        // well as a missing one.
        EXPECT_EQ(sent(c.bytes.size()), c.bytes) << c.what;
    }
}

// Channel 0 means none. The step still edits the patch, 4 to 5, but there is no channel to send it
// on.
TEST_F(SheetTest, NothingIsSentWithoutAChannel) {
    open_window();
    set_up([](Song& s) { s.trkinfo[0].channel = 0, s.trkinfo[0].patch = 4; });
    sheet().set_current_column(col_patch);
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(song().trkinfo[0].patch, 5);
    // There are no bytes to wait for, so a fixed time has to pass before silence can be checked.
    run_ms(50);
    EXPECT_TRUE(capture_.data().empty());
}

// Home and Down leave track index 1 as the only one selected, and that is where the range starts.
// Shift+Down stretches it to 2 and Ctrl+End to the last track, 63, while index 0 stays out. A
// plain Home then drops the whole range.
TEST_F(SheetTest, CursorKeysMoveTheCurrentTrackAndShiftExtendsTheSelection) {
    open_window();
    key(Qt::Key_Home);
    key(Qt::Key_Down);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(song().current_track, 2);
    EXPECT_FALSE(song().trkinfo[0].selected);
    EXPECT_TRUE(song().trkinfo[1].selected);
    EXPECT_TRUE(song().trkinfo[2].selected);
    EXPECT_FALSE(song().changed) << "moving the cursor is no edit";
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(song().current_track, 63);
    for (int t = 1; t < 64; ++t) EXPECT_TRUE(song().trkinfo[size_t(t)].selected) << t;
    // The sheet has scrolled just far enough to put the last of the 64 tracks in the bottom row.
    EXPECT_EQ(sheet().top_track(), 64 - sheet().layout().rows);
    key(Qt::Key_Home);
    EXPECT_EQ(song().current_track, 0);
    EXPECT_EQ(sheet().top_track(), 0);
    // Counts over the whole song, so a track left selected anywhere below the visible rows is
    // found too.
    int selected = 0;
    for (const TrkInfo& t : song().trkinfo) selected += t.selected;
    EXPECT_EQ(selected, 1);
    // The column cursor goes round between Name and Pan: the number column left of Name and the
    // Events column right of Pan are passed over.
    key(Qt::Key_Left);
    EXPECT_EQ(sheet().current_column(), col_pan) << "Left from Name wraps to Pan";
    key(Qt::Key_Right);
    EXPECT_EQ(sheet().current_column(), col_name);
}

TEST_F(SheetTest, ClicksSelectCtrlAddsAndShiftTakesTheRange) {
    open_window();
    const SheetGeometry& g = sheet().layout().geometry;
    // A point a few pixels inside the Status cell of a row. The sheet stands at its top here, so
    // the row number is also the track index.
    auto row_point = [&](int row) { return QPoint(g.left[col_status] + 3, g.row_top(row) + 2); };
    // While another view is active the first click only activates the sheet.
    auto* sub = qobject_cast<QMdiSubWindow*>(sheet().parentWidget());
    // Puts another view in front, so that the next click on the sheet is an activating one.
    frame_->mdi()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(frame_->permanent_view(1)->parentWidget()));
    QTest::mouseClick(&sheet(), Qt::LeftButton, {}, row_point(3));
    run_ms(5);
    EXPECT_EQ(frame_->mdi()->activeSubWindow(), sub);
    EXPECT_EQ(song().current_track, 0) << "the activating click selects nothing";
    QTest::mouseClick(&sheet(), Qt::LeftButton, {}, row_point(1));
    // With Shift and Ctrl held together the click takes the range from the last plain click,
    // tracks 1 to 4.
    QTest::mouseClick(&sheet(), Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier,
                      row_point(4));
    run_ms(5);
    EXPECT_EQ(song().current_track, 4);
    EXPECT_EQ(sheet().current_column(), col_status);
    // Tracks 0 and 5 are looked at as well, to show that the range stops at both ends.
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(bool(song().trkinfo[size_t(t)].selected), t >= 1 && t <= 4) << t;
    // A click without modifiers replaces the range with the one track.
    QTest::mouseClick(&sheet(), Qt::LeftButton, {}, row_point(7));
    run_ms(5);
    for (int t = 0; t < 9; ++t) EXPECT_EQ(bool(song().trkinfo[size_t(t)].selected), t == 7) << t;
}

// The test asks for no redraw itself: the document sends 2001 after the change, and the sheet's
// layout must then hold the new name.
TEST_F(SheetTest, TheSheetRedrawsOnTheSongChangedNotice) {
    open_window();
    SongChange c;
    c.touches = touch_tracks;
    c.tracks = {1};
    frame_->document().apply(c, [](Song& s) {
        std::strcpy(s.trkinfo[1].name, "Strings");
        return true;
    });
    EXPECT_EQ(sheet().layout().visible[1].cells[col_name], " Strings              ");
    ASSERT_FALSE(sheet().received().empty());
    EXPECT_EQ(sheet().received().back().command, 2001);
}

TEST_F(SheetTest, TheRightButtonMenuOpensTheOtherViewsForTheCurrentTrack) {
    open_window();
    QMenu* menu = sheet().popup_menu();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_EQ(menu->actions()[0]->text(), "Note Editor");
    EXPECT_EQ(menu->actions()[7]->text(), "Faders Window");
    // The number of views already open is not assumed; only the increase by one is checked.
    const int before = frame_->view_table().used();
    menu->actions()[2]->trigger(); // Event List: command 1111
    run_ms(5);
    ASSERT_EQ(frame_->view_table().used(), before + 1);
    // A newly opened view is the last in the list.
    EXPECT_EQ(frame_->views().back()->objectName(), "EvList");
}

} // namespace
} // namespace virella::test

namespace virella::test {
namespace {

TEST_F(SheetTest, F1OnTheSheetOpensItsOwnHelpTopic) {
    open_window();
    key(Qt::Key_F1);
    EXPECT_EQ(frame_->help()->current().fragment(), "ctx500");
}

} // namespace
} // namespace virella::test

namespace virella::test {
namespace {

// The scripted dialog records the entries it was offered before it answers, so the list can be
// checked even though the answer is Cancel.
TEST_F(SheetTest, ThePortDialogListsEachOutputByDeviceAndNumber) {
    open_window();
    sheet().set_current_column(col_port);
    // An empty optional is Cancel.
    dialogs_.ports = {std::nullopt};
    key(Qt::Key_Return);
    // Has to stop the test when it fails, since front() on an empty vector is undefined.
    ASSERT_FALSE(dialogs_.port_entries.empty());
    for (const std::string& e : dialogs_.port_entries)
        EXPECT_NE(e.find(" Output "), std::string::npos) << e;
    // The number is the port's own inside its driver, as the manager gives it: 0 for the first.
    EXPECT_EQ(dialogs_.port_entries.front().substr(dialogs_.port_entries.front().size() - 9),
              " Output 0");
    // " Output 0" is nine characters by itself, so anything longer has text in front of it.
    EXPECT_GT(dialogs_.port_entries.front().size(), 9u) << "the device's name comes first";
    EXPECT_EQ(song().trkinfo[0].port, 0) << "Cancel changes nothing";
    EXPECT_FALSE(song().changed);
}

} // namespace
} // namespace virella::test
