// The Edit Book Marks dialog driven as a person would, with the one-bookmark dialog answered
// from a script (and once the real one): added, edited (staying in time order), deleted and
// gone to; the names over their bars in the editor's header.
#include "bookmarks_dialog.h"
#include "editor_fixture.h"
#include "modal_script.h"
#include "song_editor/bookmarks.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace virella::test {
namespace {

// Reads only the first bookmark_count entries; the array behind them has a fixed size and may hold
// unused slots.
std::vector<std::string> names(const Song& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.bookmark_count; ++i)
        out.push_back(song_editor::bookmark_name(s.bookmarks[size_t(i)]));
    return out;
}

// Returns an empty list when the dialog has no such list box, so the caller's comparison fails
// instead of a null pointer being followed.
QStringList lines(QDialog& d) {
    QStringList out;
    auto* list = d.findChild<QListWidget*>("listbox 101");
    for (int i = 0; list && i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

void select_line(QDialog& d, int row) {
    auto* list = d.findChild<QListWidget*>("listbox 101");
    // A failed ASSERT leaves only this helper: the row is not touched, the test is marked as
    // failed, and the calling script step carries on.
    ASSERT_TRUE(list && row < list->count()) << "no line " << row;
    list->setCurrentRow(row);
    list->item(row)->setSelected(true);
}

class BookmarkTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The window has to exist before set_up, which applies its change through the frame's
        // document.
        open_window();
        set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 20); });
    }
    // Leaves three bookmarks in the song and three entries in dialogs_.shown. The answers are
    // given out of time order on purpose: the list ends up as intro in row 0, verse in row 1 and
    // chorus in row 2, and the tests below pick their rows by that.
    void add_three() {
        dialogs_.answers = {BookmarkChoice{"verse", bar(5)}, BookmarkChoice{"intro", bar(1)},
                            BookmarkChoice{"chorus", bar(9)}};
        // The script is prepared before the command, because its steps run while the dialog is
        // open and command returns only after it has closed.
        ModalScript script;
        script.then("EDITBOOKMARKS", [](QDialog& d) {
            for (int i = 0; i < 3; ++i) click_button(d, EditBookmarksDialog::id_add);
            click_button(d, 1);
        });
        ASSERT_TRUE(frame_->command(808));
        ASSERT_TRUE(script.done()) << script.waiting().toStdString();
    }
};

TEST_F(BookmarkTest, AddedBookmarksAreListedInTimeOrderAndNamedOverTheirBars) {
    QStringList shown;
    // The later bookmark is added first, so plain appending would give the wrong order. The time
    // bar(1) + 480 is one quarter into bar 1, listed as beat 2: 1:02:000.
    dialogs_.answers = {BookmarkChoice{"verse", bar(5)}, BookmarkChoice{"intro", bar(1) + 480}};
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        click_button(d, EditBookmarksDialog::id_add);
        click_button(d, EditBookmarksDialog::id_add);
        // The lines have to be read here, while the dialog is still open.
        shown = lines(d);
        click_button(d, 1);
    });
    frame_->engine().set_position(bar(3));
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    EXPECT_EQ(shown, (QStringList{"  1:02:000\tintro", "  5:01:000\tverse"}));
    EXPECT_EQ(names(song()), (std::vector<std::string>{"intro", "verse"}));
    ASSERT_EQ(dialogs_.shown.size(), 2u);
    EXPECT_EQ(dialogs_.shown[0].name, "");
    EXPECT_EQ(dialogs_.shown[0].time, bar(3)) << "a new bookmark starts at the song position";
    EXPECT_TRUE(song().changed);
    const auto& l = editor().layout();
    // The names are indexed by column from 0, so bar 1 is at index 0 and bar 5 at index 4.
    EXPECT_EQ(l.bookmark_names[0], "intro");
    EXPECT_EQ(l.bookmark_names[4], "verse");
    EXPECT_EQ(l.bookmark_names[1], "");
}

TEST_F(BookmarkTest, EditingTheFirstOfThreeKeepsTheListInTimeOrder) {
    add_three();
    // Moves intro from bar 1 to bar 7, between verse at 5 and chorus at 9, so it has to go from
    // the first row to the second.
    dialogs_.answers = {BookmarkChoice{"intro", bar(7)}};
    QStringList shown;
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        select_line(d, 0);
        click_button(d, EditBookmarksDialog::id_edit);
        shown = lines(d);
        click_button(d, 1);
    });
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    // Uses the last entry because add_three has already recorded three. The dialog must be offered
    // the bookmark's old values, not blank ones.
    EXPECT_EQ(dialogs_.shown.back().name, "intro");
    EXPECT_EQ(dialogs_.shown.back().time, bar(1));
    EXPECT_EQ(names(song()), (std::vector<std::string>{"verse", "intro", "chorus"}));
    EXPECT_EQ(shown, (QStringList{"  5:01:000\tverse", "  7:01:000\tintro", "  9:01:000\tchorus"}));
}

TEST_F(BookmarkTest, GotoSendsTheBookmarksPositionAndClosesTheDialog) {
    add_three();
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        select_line(d, 2);
        // No closing click follows: Goto has to end the dialog by itself.
        click_button(d, EditBookmarksDialog::id_goto);
    });
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    EXPECT_EQ(song().song_position, bar(9));
    EXPECT_TRUE(frame_->engine().run().reposition_pending);
    // Columns count from the first bar in view. Bar 9 is 8 from zero, so it is column 8 when the
    // view starts at bar 1 and would be column 4 if it started at bar 5.
    EXPECT_EQ(editor().layout().position_column, int(8 - (editor().layout().first_bar - 1)));
}

TEST_F(BookmarkTest, DeleteRemovesTheSelectedOneAndButtonsWithoutASelectionBeep) {
    add_three();
    // Taken after add_three, so only beeps from the steps below are counted: one each for Edit,
    // Delete and Goto without a selection. The later Delete on row 1 removes verse and must stay
    // silent.
    const int beeps = frame_->beeps();
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        click_button(d, EditBookmarksDialog::id_edit);
        click_button(d, EditBookmarksDialog::id_delete);
        click_button(d, EditBookmarksDialog::id_goto);
        select_line(d, 1);
        click_button(d, EditBookmarksDialog::id_delete);
        click_button(d, 1);
    });
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    EXPECT_EQ(frame_->beeps(), beeps + 3);
    EXPECT_EQ(names(song()), (std::vector<std::string>{"intro", "chorus"}));
    EXPECT_EQ(dialogs_.shown.size(), 3u) << "Edit without a selection opened nothing";
}

TEST_F(BookmarkTest, WithAHundredBookmarksAddDoesNothing) {
    // Fills the song to its limit directly, each bookmark one tick after the last, without going
    // through the dialog.
    set_up([](Song& s) {
        for (int i = 0; i < kMaxBookmarks; ++i)
            song_editor::add_bookmark(s, song_editor::make_bookmark("b", uint32_t(i)));
    });
    dialogs_.answers = {BookmarkChoice{"extra", 0}};
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        click_button(d, EditBookmarksDialog::id_add);
        click_button(d, 1);
    });
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    // Add must stop before it asks for a name: the prepared answer is never requested.
    EXPECT_TRUE(dialogs_.shown.empty());
    EXPECT_EQ(song().bookmark_count, kMaxBookmarks);
}

TEST_F(BookmarkTest, TheHeadersButtonOpensTheDialogAndTheRealOneBookmarkDialogStoresWhatIsTyped) {
    // Takes the scripted answers away, so that the editor opens its own one-bookmark dialog.
    editor().host().set_dialogs(nullptr);
    QString caption;
    ModalScript script;
    // The steps follow the nesting of the dialogs: Add opens the one-bookmark dialog over the
    // list, and once that is accepted the list is in front again and is closed by the third step.
    script.then("EDITBOOKMARKS", [](QDialog& d) { click_button(d, EditBookmarksDialog::id_add); })
        .then("EDITBOOKMARK",
              [&](QDialog& d) {
                  caption = d.windowTitle();
                  set_edit(d, 101, "a name longer than twenty");
                  set_edit(d, 102, "7");
                  set_edit(d, 103, "2");
                  set_edit(d, 104, "10");
                  click_button(d, 1);
              })
        .then("EDITBOOKMARKS", [](QDialog& d) { click_button(d, 1); });
    QTest::mouseClick(editor().bookmarks_button(), Qt::LeftButton);
    ASSERT_TRUE(script.done()) << script.waiting().toStdString();
    EXPECT_EQ(caption, "Edit Bookmark");
    ASSERT_EQ(song().bookmark_count, 1);
    // The name is cut to its first 20 characters.
    EXPECT_EQ(names(song()), std::vector<std::string>{"a name longer than t"});
    // Bar 7 starts at 6 * 1920 = 11520; beat 2 adds 480 and the tick field 10, which makes 12010.
    EXPECT_EQ(song().bookmarks[0].time, bar(7) + 480 + 10);
}

TEST_F(BookmarkTest, AltKeysActAsTheButtons) {
    // Alt+A uses up the first answer and Alt+E the second, which turns verse at bar 5 into coda at
    // bar 12.
    dialogs_.answers = {BookmarkChoice{"verse", bar(5)}, BookmarkChoice{"coda", bar(12)}};
    QStringList after_edit;
    ModalScript script;
    script.then("EDITBOOKMARKS", [&](QDialog& d) {
        // A mnemonic presses its button a moment later, as a click shows it.
        auto* list = d.findChild<QListWidget*>("listbox 101");
        QTest::keyClick(&d, Qt::Key_A, Qt::AltModifier);
        // Waits for the new line before going on, since row 0 does not exist until then. On a
        // timeout the dialog is rejected, so the checks below fail instead of the test hanging.
        if (!QTest::qWaitFor([&] { return list->count() == 1; }, 2000)) return d.reject();
        select_line(d, 0);
        QTest::keyClick(&d, Qt::Key_E, Qt::AltModifier);
        // The queue is empty once Edit has fetched the second answer.
        if (!QTest::qWaitFor([&] { return dialogs_.answers.empty(); }, 2000)) return d.reject();
        after_edit = lines(d);
        select_line(d, 0);
        QTest::keyClick(&d, Qt::Key_G, Qt::AltModifier);
    });
    ASSERT_TRUE(frame_->command(808));
    ASSERT_TRUE(script.done());
    EXPECT_EQ(after_edit, QStringList{" 12:01:000\tcoda"});
    EXPECT_EQ(song().song_position, bar(12));
}

} // namespace
} // namespace virella::test
