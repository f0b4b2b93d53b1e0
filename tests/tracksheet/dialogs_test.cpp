// The Links and Key dialogs on the screen: their rules, found by their controls' identifiers.
#include "dialogs/key_signature_dialog.h"
#include "links_dialog.h"
#include "sheet_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace virella::test {
namespace {

// A list that starts out with 0 in its first place makes OK (button 1) put up the message instead
// of closing. Inserting 12 pushes the 0 to the second line, so the next OK is accepted. The two
// inputs refused in between, deleting the 0 line and inserting 65, only raise the beep count and
// show no message.
TEST(LinksDialogTest, OkOnALeadingZeroShowsMessage116AndStaysOpen) {
    ScriptedPresenter presenter;
    LinksDialog d(LinksList{}, presenter);
    d.show();
    d.findChild<QPushButton*>("button 1")->click();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text,
              "Zero not allowed in first position. Please specify a track.");
    EXPECT_TRUE(d.isVisible());
    d.findChild<QLineEdit*>("edit 102")->setText("12");
    d.findChild<QPushButton*>("button 103")->click();
    EXPECT_EQ(d.list().lines(), (std::vector<int>{12, 0}));
    EXPECT_EQ(d.lines()->currentRow(), 1) << "the line after the insert is selected";
    d.findChild<QPushButton*>("button 104")->click(); // on the "0" line: a beep
    EXPECT_EQ(d.beeps(), 1);
    d.findChild<QLineEdit*>("edit 102")->setText("65");
    d.findChild<QPushButton*>("button 103")->click();
    EXPECT_EQ(d.beeps(), 2);
    d.findChild<QPushButton*>("button 1")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Still the one message of the first OK: neither the beeps nor the accepted OK added another.
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// Command 605 runs the dialog modally and does not return until it closes, so the checks are
// queued beforehand and run inside the dialog's own event loop. The ASSERT in the lambda leaves
// only the lambda, not the test.
TEST_F(SheetTest, KeySignatureSetsTheSongsKeyAndTheNoteNames) {
    open_window();
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<KeySignatureDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Key");
        EXPECT_EQ(d->list()->count(), 15);
        EXPECT_EQ(d->list()->item(6)->text(), "F# Major / D# minor");
        // The row number is stored as the key itself: row 8 becomes key 8.
        d->list()->setCurrentRow(8);
        d->accept();
    });
    ASSERT_TRUE(frame_->command(605));
    EXPECT_EQ(song().songinfo.key, 8);
    // Note 61 can be written C# or Db; key 8 takes the flat.
    EXPECT_EQ(frame_->tracks().note_names().name(61), "Db3");
    EXPECT_TRUE(song().changed);
    // A song that arrives with another key brings its own spellings.
    set_up([](Song& s) { s.songinfo.key = 7; });
    EXPECT_EQ(frame_->tracks().note_names().name(60), "B#3");
}

} // namespace
} // namespace virella::test
