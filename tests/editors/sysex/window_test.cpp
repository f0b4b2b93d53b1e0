// The editor in the window on the in-process manager under the test clock: OK as one undoable
// "Edit", Cancel, Send to the MPU-401 model's wire, Import and Export through the program's
// file names, and the screenshot script's opening.
#include "modal_script.h"
#include "sheet_fixture.h"
#include "sysex_dialog.h"
#include "view_plugins.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace virella::test {
namespace {

// Runs the real editor from the window: each test puts an exclusive into a track, queues the acts
// of a person in a ModalScript and opens the editor, which hands control to the script until the
// dialog closes. What follows is checked in the song, the undo history, the bytes on the wire or a
// written file. The last two tests use the screenshot opening instead, which returns with the
// dialog still shown, so they drive it directly.
const std::vector<uint8_t> kOld{0x41, 0x10, 0x42};

// Cell k has the object name "edit" with 100 + k. The text is selected after the focus has
// settled, so that the typed digits replace it and are not added to it. The assertion leaves just
// this function, not the calling test.
void type_cell(QDialog& d, int k, const QString& keys) {
    auto* cell = d.findChild<QLineEdit*>(QStringLiteral("edit %1").arg(100 + k));
    ASSERT_TRUE(cell);
    cell->setFocus();
    QApplication::processEvents();
    cell->selectAll();
    QTest::keyClicks(cell, keys);
}

class SysexWindowTest : public SheetTest {
  protected:
    // A note, the exclusive at 480 and a note on `track`; the exclusive's index is 1.
    void put_exclusive(int track) {
        // The tests rely on this leaving the document unchanged and its history empty, as Cancel
        // is checked against both.
        set_up([&](Song& s) {
            bool ok = false;
            Event x{SYSEX, 480, 0, 0, 0};
            set_sysex_handle(x, s.sysex.create(kOld, ok));
            replace_track_events(s, track,
                                 {Event{0x90, 0, 60, 100, 0}, x, Event{0x80, 960, 60, 0, 0},
                                  Event{DATA_END, 1920, 0, 0, 0}});
        });
    }
    std::vector<uint8_t> exclusive(int track) {
        for (const Event& e : song().patinfo[size_t(track)].events)
            if (e.status == SYSEX) return song().sysex.bytes(sysex_handle(e));
        // 0xFF cannot be a data byte, so a track without an exclusive is told apart from one whose
        // message is empty.
        return {0xFF};
    }
    // Runs the editor on event 1 of the track with the script's acts.
    bool edit(int track, ModalScript& script) {
        // Returns once the dialog has closed, so the script needs a closing click as its last act.
        const bool changed = edit_system_exclusive(*frame_, nullptr, track, 1);
        EXPECT_TRUE(script.done()) << "still waiting for " << script.waiting().toStdString();
        return changed;
    }
};

TEST_F(SysexWindowTest, OkIsOneEditWhoseUndoSnapshotHoldsTheOldData) {
    open_window();
    put_exclusive(0);
    std::vector<std::vector<uint8_t>> seen; // the data as each snapshot saw them
    // Reads the song at the moment of the snapshot, which shows whether it is taken before or
    // after the new data go in.
    frame_->document().undo_snapshot = [&](const SongChange& c, const Song& s) {
        labels.push_back(c.label);
        for (const Event& e : s.patinfo[0].events)
            if (e.status == SYSEX) seen.push_back(s.sysex.bytes(sysex_handle(e)));
    };
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        // The message has three bytes, so cell 3 is the place just past the end and the edit
        // lengthens it.
        type_cell(d, 3, "12");
        click_button(d, 1);
    });
    EXPECT_TRUE(edit(0, script));
    const std::vector<uint8_t> edited{0x41, 0x10, 0x42, 0x12};
    EXPECT_EQ(exclusive(0), edited);
    EXPECT_EQ(labels, std::vector<std::string>{"Edit"});
    // One snapshot for the whole OK: a second would split the edit into two undo steps.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], kOld) << "the snapshot is taken before the change";
    EXPECT_TRUE(frame_->document().changed());
    EXPECT_EQ(frame_->document().history().undo_label(), "Edit");
    ASSERT_TRUE(frame_->document().undo());
    EXPECT_EQ(exclusive(0), kOld);
    ASSERT_TRUE(frame_->document().redo());
    EXPECT_EQ(exclusive(0), edited);
}

TEST_F(SysexWindowTest, ATrackThatIsNotSelectedIsUndoneToo) {
    open_window();
    put_exclusive(5);
    // The point of the test: the undo has to cover the track that was edited, whatever the
    // selection says.
    ASSERT_FALSE(song().trkinfo[5].selected);
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        type_cell(d, 0, "7f");
        click_button(d, 1);
    });
    EXPECT_TRUE(edit(5, script));
    EXPECT_EQ(exclusive(5), (std::vector<uint8_t>{0x7f, 0x10, 0x42}));
    EXPECT_EQ(frame_->document().history().undo_label(), "Edit");
    ASSERT_TRUE(frame_->document().undo());
    EXPECT_EQ(exclusive(5), kOld);
}

TEST_F(SysexWindowTest, CancelChangesNothing) {
    open_window();
    put_exclusive(0);
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        type_cell(d, 3, "12");
        click_button(d, 2);
    });
    EXPECT_FALSE(edit(0, script));
    EXPECT_EQ(exclusive(0), kOld);
    EXPECT_FALSE(frame_->document().changed());
    // Checked besides the data, since an undo step that restores the same bytes would otherwise go
    // unnoticed.
    EXPECT_FALSE(frame_->document().history().can_undo());
    EXPECT_TRUE(labels.empty());
}

TEST_F(SysexWindowTest, AnOkWhileTheClockRunsIsRefusedAndTheDialogStays) {
    open_window();
    put_exclusive(0);
    // Kept to be put back at the end. The checks in between are EXPECTs, which do not leave the
    // function, so a failed one does not skip that.
    const auto running = frame_->document().clock_running;
    frame_->document().clock_running = [] { return true; };
    const int beeps = frame_->beeps();
    bool stayed = false;
    ModalScript script;
    script.then("SYSEXEDIT", [&](QDialog& d) {
        type_cell(d, 0, "01");
        click_button(d, 1);
        // Noted inside the script, because the dialog has closed by the time edit returns. The
        // Cancel after it is what ends the modal call.
        stayed = d.isVisible();
        click_button(d, 2);
    });
    EXPECT_FALSE(edit(0, script));
    EXPECT_TRUE(stayed);
    // Counted from the value before the dialog opened, so earlier beeps do not matter.
    EXPECT_EQ(frame_->beeps(), beeps + 1);
    EXPECT_EQ(exclusive(0), kOld);
    EXPECT_FALSE(frame_->document().history().can_undo());
    frame_->document().clock_running = running;
}

TEST_F(SysexWindowTest, SendPlaysTheEditedMessageWholeOnTheTracksPort) {
    open_window();
    put_exclusive(0);
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        type_cell(d, 3, "12");
        // Sends what the cells hold now, without an OK first: the typed 0x12 goes out while the
        // song keeps the old three bytes.
        click_button(d, 17);
        click_button(d, 2);
    });
    EXPECT_FALSE(edit(0, script));
    const std::vector<uint8_t> expected{0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7};
    EXPECT_EQ(sent(expected.size()), expected);
    EXPECT_EQ(exclusive(0), kOld) << "sending is not an edit";
}

TEST_F(SysexWindowTest, ALongMessageIsSentWholeInPieces) {
    open_window();
    std::vector<uint8_t> data(700);
    // Values run from 0 to 0x7E and repeat every 127 bytes. As 512 is not a multiple of that, the
    // second block starts with 4 and not 0, and lost or swapped pieces show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 0x7F);
    set_up([&](Song& s) {
        bool ok = false;
        Event x{SYSEX, 0, 0, 0, 0};
        set_sysex_handle(x, s.sysex.create(data, ok));
        replace_track_events(s, 0, {Event{0x90, 0, 60, 100, 0}, x, Event{DATA_END, 1920, 0, 0, 0}});
    });
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        click_button(d, 17);
        click_button(d, 2);
    });
    edit(0, script);
    // 702 bytes in all, with one F0 and one F7 around the whole: the pieces must not be framed one
    // by one.
    std::vector<uint8_t> expected{0xF0};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.push_back(0xF7);
    EXPECT_EQ(sent(expected.size()), expected);
}

TEST_F(SysexWindowTest, ExportAndImportGoThroughTheProgramsFileNames) {
    open_window();
    put_exclusive(0);
    QTemporaryDir dir;
    const QString out = dir.filePath("out.sxd"), in = dir.filePath("in.sxd");
    {
        // The inner scope closes the file, so its text is on disk before the dialog reads it.
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("F0 7e 7f 01 F7");
    }
    // The names are given in the order of the clicks below: Export asks first, then Import.
    dialogs_.files = {out, in};
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) {
        // Export runs before Import replaces the data, so the written file holds the old message
        // and the song ends up with the imported one.
        click_button(d, 14);
        click_button(d, 15);
        click_button(d, 1);
    });
    EXPECT_TRUE(edit(0, script));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "F0 41 10 42  F7");
    EXPECT_EQ(exclusive(0), (std::vector<uint8_t>{0x7e, 0x7f, 0x01}));
}

TEST_F(SysexWindowTest, OnlyASystemExclusiveEventOpensTheEditor) {
    open_window();
    put_exclusive(0);
    // Events 0 and 2 are notes, 3 is the end and 99 lies past the track. No script is set here, so
    // an editor that did open would wait with nothing to close it.
    for (size_t index : {size_t(0), size_t(2), size_t(3), size_t(99)})
        EXPECT_FALSE(edit_system_exclusive(*frame_, nullptr, 0, index)) << index;
    // A track past the last one and a negative one are refused before any event is looked up.
    EXPECT_FALSE(edit_system_exclusive(*frame_, nullptr, 64, 1));
    EXPECT_FALSE(edit_system_exclusive(*frame_, nullptr, -1, 1));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Skips hidden dialogs, as a closed one may still be among the top-level widgets. Gives null when
// none is shown.
SysexDialog* shown_editor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<SysexDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

TEST_F(SysexWindowTest, TheScreenshotHookOpensTheFirstExclusiveOfTheSong) {
    open_window();
    put_exclusive(2);
    // A name that is not the editor's is declined, and the result says so.
    EXPECT_FALSE(open_sysex_dialog(*frame_, "EDITBOOKMARKS"));
    ASSERT_TRUE(open_sysex_dialog(*frame_, "SYSEXEDIT"));
    SysexDialog* d = shown_editor();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->objectName(), "SYSEXEDIT");
    EXPECT_EQ(d->data().bytes(), kOld);
    d->reject();
    // Lets the event loop run after the closing before looking for the dialog again.
    run_ms(5);
    EXPECT_EQ(shown_editor(), nullptr);
}

TEST_F(SysexWindowTest, WithoutAnExclusiveTheHookOffersANewMessageOnTrackOne) {
    open_window();
    ASSERT_TRUE(open_sysex_dialog(*frame_, "SYSEXEDIT"));
    SysexDialog* d = shown_editor();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->data().empty());
    // With no data yet, cell 0 is the place just past the end, so this makes a message of one
    // byte.
    type_cell(*d, 0, "43");
    click_button(*d, 1);
    run_ms(5);
    // The OK put a new event into the first track, and it counts as an ordinary "Edit" for undo.
    EXPECT_EQ(exclusive(0), (std::vector<uint8_t>{0x43}));
    EXPECT_EQ(frame_->document().history().undo_label(), "Edit");
}

} // namespace
} // namespace virella::test
