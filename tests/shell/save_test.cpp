// The questions about unsaved changes: Cancel, and a save that fails or is cancelled, keep
// everything open; No goes on; Yes saves first.
#include "modal_script.h"
#include "shell_fixture.h"

#include <filesystem>
#include <fstream>

namespace virella::test {
namespace {

TEST_F(ShellTest, CancelAtSaveCurrentChangesKeepsEverythingOpen) {
    ASSERT_TRUE(start());
    // The question depends on unsaved work, so the song is changed first.
    edit();
    presenter_.answers = {answer_cancel};
    frame_->close();
    run_ms(5);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Save current changes?");
    EXPECT_EQ(presenter_.shown[0].title, "Virella");
    EXPECT_EQ(presenter_.shown[0].icon, MessageIcon::question);
    EXPECT_EQ(presenter_.shown[0].buttons, MessageButtons::yes_no_cancel);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->document().changed());
    EXPECT_TRUE(frame_->engine().manager_open());
}

// Each round opens a new window, answers Yes to the question and lets the chooser decide how the
// save ends. The window may close only when the song has really been written.
TEST_F(ShellTest, FailedOrCancelledSaveCountsAsCancel) {
    struct Case {
        const char* what;
        QString save_name; // empty: the save dialog is cancelled
        bool closes;
    } cases[] = {
        {"save dialog cancelled", "", false},
        {"save fails", "/nonexistent-dir/x.sng", false},
        {"save succeeds", "ok.sng", true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(start());
        edit();
        presenter_.answers = {answer_yes};
        // An empty list of names makes the save dialog come back cancelled, so names left from the
        // round before must go.
        chooser_.names.clear();
        if (!c.save_name.isEmpty())
            chooser_.names.push_back(c.save_name.startsWith('/')
                                         ? c.save_name
                                         : QString::fromStdString(path(c.save_name.toStdString())));
        frame_->close();
        run_ms(5);
        // Both checks follow the same flag: a window still open must still hold the unsaved
        // change, and a closed one must have none.
        EXPECT_EQ(frame_->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(frame_->document().changed(), !c.closes) << c.what;
        presenter_.shown.clear();
        frame_->close(); // TearDown's close, answered No
        // start() builds the new Frame before its assignment would destroy the old one, so without
        // this two windows would share the link for a moment.
        frame_.reset();
    }
    EXPECT_TRUE(std::filesystem::exists(path("ok.sng")));
}

TEST_F(ShellTest, NewAsksSaveChangesAndCancelKeepsTheSong) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng"))));
    edit();
    presenter_.answers = {answer_cancel};
    frame_->command(100);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Save Changes?");
    // 17 is eight notes of two events each plus the end entry. edit() changes only the track's
    // name, so the count stays, while a new song has just 1.
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 17u);
    // Yes with a save that fails keeps the song too.
    frame_->document().set_file_name("/nonexistent-dir/tune.sng");
    presenter_.answers = {answer_yes};
    frame_->command(100);
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 17u);
    EXPECT_TRUE(frame_->document().changed());
    // No: the new song, untitled and unchanged.
    presenter_.shown.clear();
    presenter_.answers = {answer_no};
    frame_->command(100);
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 1u);
    EXPECT_FALSE(frame_->document().changed());
    EXPECT_EQ(frame_->windowTitle(), "Virella - (untitled)");
}

TEST_F(ShellTest, FailedOpenKeepsTheSongAndItsName) {
    const std::string song = write_song("tune.sng");
    ASSERT_TRUE(start(QString::fromStdString(song)));
    const std::string bad = path("bad.mid");
    { std::ofstream(bad) << "not a midi file"; }
    chooser_.names = {QString::fromStdString(bad)};
    ModalScript options; // a MIDI file is opened through its options dialog
    // Scripted before the command, because the options dialog is modal and blocks it until a
    // button is pressed.
    options.then("MIDI_FILE_OPTIONS", [](QDialog& d) { click_button(d, 1); });
    ASSERT_TRUE(frame_->command(101));
    // Proves that the options dialog was reached, so the open failed on the file's contents and
    // not before them.
    EXPECT_TRUE(options.done());
    EXPECT_FALSE(presenter_.shown.empty());
    EXPECT_EQ(frame_->document().file_name(), song);
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 17u);
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString("Virella - " + song));
}

// None of the cases calls edit(), so the question must come even for a song without changes. The
// result says whether the caller may go on: true after No or a save that worked, false after
// Cancel or a save that did not.
TEST_F(ShellTest, AskToSaveWithNameNamesTheSongAndFailedSavesCancel) {
    struct Case {
        bool named;
        int answer;
        const char* save_to; // the song's file name before the question, for the named cases
        bool go_on;
    } cases[] = {
        {false, answer_no, "", true},
        {false, answer_cancel, "", false},
        {false, answer_yes, "", false}, // the save dialog is cancelled
        {true, answer_yes, "tune.sng", true},
        {true, answer_yes, "/nonexistent-dir/tune.sng", false},
    };
    for (const Case& c : cases) {
        const std::string song = write_song("tune.sng"); // each case has its own folder
        ASSERT_TRUE(start(c.named ? QString::fromStdString(song) : QString()));
        // Only the name in the document changes; the save that Yes starts then fails, and the
        // question must show this new name.
        if (c.named && c.save_to[0] == '/') frame_->document().set_file_name(c.save_to);
        const std::string name = frame_->document().file_name();
        // Drops whatever the start has shown, so the first message is the question.
        presenter_.shown.clear();
        presenter_.answers = {c.answer};
        EXPECT_EQ(frame_->ask_save_with_name(), c.go_on) << c.answer << " " << c.save_to;
        ASSERT_FALSE(presenter_.shown.empty());
        const ShownMessage& m = presenter_.shown[0];
        EXPECT_EQ(m.text.toStdString(),
                  "Save current changes: " + (name.empty() ? std::string("(untitled)") : name));
        EXPECT_EQ(m.title, "Virella");
        EXPECT_EQ(m.icon, MessageIcon::question);
        EXPECT_EQ(m.buttons, MessageButtons::yes_no_cancel);
        // Called by hand to give the next case a fresh folder, link and feed; the last SetUp() is
        // matched by the TearDown() that the test framework runs.
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace virella::test
