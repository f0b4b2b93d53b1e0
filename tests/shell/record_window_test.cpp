// The window's recording, Undo and Redo, setup file, User Setup and autosave, on the
// in-process manager under the test clock.
#include "shell_fixture.h"

#include "dialogs/user_setup_dialog.h"
#include "document/user_settings.h"
#include "files/file_dialog.h"
#include "files/file_io.h"
#include "files/setup_file.h"
#include "files/songfile.h"
#include "frame_record.h"
#include "frame_tracks.h"
#include "testing/wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <platform/profile.h>

#include <QComboBox>
#include <QFileInfo>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace virella::test {
namespace {

// Adds shortcuts over the shell fixture. song(), parts() and note_edit() go through frame_, which
// start() creates, so a test calls start() before using them. song() hands out the engine's own
// song and tests write settings straight into it, while note_edit() goes through the document and
// can therefore be undone.
class RecordWindow : public ShellTest {
  protected:
    Song& song() { return frame_->document().engine_song(); }
    FrameRecord& parts() { return frame_->record_parts(); }
    uint32_t tick() { return uint32_t(link_->INFOMIDI(MS_TICKTIME)); }
    // {0x90, 64, 100} makes three calls with no run_ms() between them, so a whole message arrives
    // at one moment of the test.
    void feed(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) link_->manager().STOREINBYTES(b, 0);
    }
    // One labelled edit of track 1: a note at the given time.
    void note_edit(uint32_t at, const char* label = "Quantize") {
        // The note is key 70, and its release is a note-on with velocity 0 sent 100 ticks later,
        // so one call adds two events: note_edit(480) puts them at 480 and 580. A failed ASSERT
        // returns from this helper only; the calling test runs on with the failure recorded.
        SongChange c;
        c.touches = touch_events;
        c.tracks = {0};
        c.label = label;
        ASSERT_TRUE(frame_->document().apply(c, [&](Song& s) {
            const Event n[] = {{0x90, at, 70, 90, 0}, {0x90, at + 100, 70, 0, 0}};
            return insert_events(s, 0, n) == Msg::none;
        }));
    }
};

TEST_F(RecordWindow, TheRecordKeyTakesWhatIsPlayedAndYesKeepsIt) {
    ASSERT_TRUE(start());
    song().songinfo.overdub = 0;
    // The answer has to be queued before the stop, because the question is raised while the stop
    // is being handled.
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(frame_->command(151));
    ASSERT_TRUE(run_until([&] { return tick() >= 200; }));
    const uint32_t on = tick();
    feed({0x90, 64, 100});
    ASSERT_TRUE(run_until([&] { return tick() >= 500; }));
    const uint32_t off = tick();
    feed({0x80, 64, 0});
    // Lets the take run on to tick 700, unless the track empties first, so the release fed at
    // about tick 500 lies well inside it.
    ASSERT_TRUE(run_until([&] { return song().patinfo[0].events.size() == 0 || tick() >= 700; }));
    ASSERT_TRUE(frame_->command(152));
    ASSERT_TRUE(run_until([&] { return !song().recording; }));
    ASSERT_FALSE(presenter_.shown.empty());
    EXPECT_EQ(presenter_.shown.back().text, "Save recording?");
    EXPECT_EQ(presenter_.shown.back().buttons, MessageButtons::yes_no);
    const std::vector<Event>& ev = song().patinfo[0].events;
    // The kept track is the note-on, its release and a closing entry at 1920, which is four
    // quarters of 480 ticks.
    ASSERT_EQ(ev.size(), 3u);
    // Stamped by the manager within a tick of when the bytes arrived.
    EXPECT_LE(ev[0].time - on, 1u);
    // The difference is unsigned, so only 0 or 1 passes: a stamp one tick too early would wrap to
    // 4294967295 and fail too.
    EXPECT_LE(ev[1].time - off, 1u);
    EXPECT_EQ(ev[2].time, 1920u);
    // The take is undoable under its own name.
    frame_->update_menu_state();
    EXPECT_EQ(frame_->action(200)->text(), "&Undo Record\tAlt+Bksp");
    // Undo takes both note events out again and leaves the single entry that a track without notes
    // holds.
    EXPECT_TRUE(frame_->command(200));
    EXPECT_EQ(song().patinfo[0].events.size(), 1u);
}

TEST_F(RecordWindow, ATempoSetDuringATakeEntersTheConductorWhenTheTakeIsKept) {
    ASSERT_TRUE(start());
    song().songinfo.record_tempo = 1;
    ASSERT_TRUE(song().tempo_map_owned);
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(frame_->command(151));
    ASSERT_TRUE(run_until([&] { return song().song_position >= 300; }));
    // Read with no run_ms() between it and the tempo change, so the conductor entry can be
    // expected at exactly this tick, not merely near it.
    const uint32_t at = song().song_position;
    parts().tempo_changed(150); // as the tempo field gives it
    // The new tempo must reach both the song's settings and the running manager at once, while the
    // take is still going; the conductor is looked at only after the take is kept.
    EXPECT_EQ(song().songinfo.tempo, 150);
    EXPECT_EQ(link_->INFOMIDI(MS_BPM), 150);
    feed({0x90, 64, 100});
    run_ms(50);
    feed({0x90, 64, 0});
    ASSERT_TRUE(frame_->command(152));
    ASSERT_TRUE(run_until([&] { return !song().recording; }));
    bool found = false;
    // The whole conductor is searched, since it may hold other entries and their order does not
    // matter here.
    for (const ConductorEvent& c : song().conductor.entries())
        found |= c.kind == kTempo && c.time == at && c.value == 150;
    EXPECT_TRUE(found);
}

TEST_F(RecordWindow, UndoNamesTheEditAndRedoSitsBesideIt) {
    ASSERT_TRUE(start());
    frame_->update_menu_state();
    EXPECT_FALSE(frame_->action(200)->isEnabled());
    EXPECT_FALSE(frame_->action(206)->isEnabled());
    // This is a copy, so its size still tells the state before the edit once the track itself has
    // changed.
    const std::vector<Event> before = song().patinfo[0].events;
    note_edit(480, "Slide");
    frame_->update_menu_state();
    EXPECT_TRUE(frame_->action(200)->isEnabled());
    EXPECT_EQ(frame_->action(200)->text(), "&Undo Slide\tAlt+Bksp");
    ASSERT_TRUE(frame_->command(200));
    // Undo must bring the count back to before.size(); the Redo further down must add the same two
    // events again. The label given to the edit moves with it from the Undo item to the Redo item.
    EXPECT_EQ(song().patinfo[0].events.size(), before.size());
    frame_->update_menu_state();
    EXPECT_FALSE(frame_->action(200)->isEnabled()); // greyed until the next snapshot
    EXPECT_EQ(frame_->action(206)->text(), "Red&o Slide\tAlt+Shift+Bksp");
    ASSERT_TRUE(frame_->command(206));
    EXPECT_EQ(song().patinfo[0].events.size(), before.size() + 2);
}

TEST_F(RecordWindow, AutosaveWritesABackupBesideTheSongOnItsInterval) {
    const std::string song_file = write_song("tune.sng");
    std::vector<uint8_t> original;
    // The song's bytes are read before the window opens the file, to be compared with the file
    // after all the autosaves.
    ASSERT_EQ(read_whole_file(song_file, original), 0);
    ASSERT_TRUE(start(QString::fromStdString(song_file)));
    const std::string backup = path("tune-autosave.sng");
    EXPECT_EQ(parts().backup_path().toStdString(), backup);
    struct Case {
        int interval;
        std::vector<bool> writes; // per minute
    };
    // With interval 0 each minute writes. With interval 5 the first four minutes pass, the fifth
    // writes, and the sixth does not, which shows that the count starts again after a write.
    const Case cases[] = {{0, {true, true, true}}, {5, {false, false, false, false, true, false}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        UserSettings u;
        u.autosave = 1;
        u.interval = c.interval;
        parts().set_user(u);
        for (size_t m = 0; m < c.writes.size(); ++m) {
            // Each minute gets a fresh edit, so there is unsaved work to back up, and the old
            // backup is removed first, so a file found after the call was written by this very
            // minute.
            note_edit(uint32_t(100 * m));
            std::filesystem::remove(backup);
            parts().autosave_minute();
            EXPECT_EQ(std::filesystem::exists(backup), bool(c.writes[m])) << "minute " << m + 1;
        }
        parts().set_user({}); // the counter restarts with the next case's first minute
        for (int i = 0; i < 6; ++i) parts().autosave_minute();
    }
    // The song's own file is never written, and the song stays unsaved.
    std::vector<uint8_t> now;
    ASSERT_EQ(read_whole_file(song_file, now), 0);
    EXPECT_EQ(now, original);
    EXPECT_TRUE(frame_->document().changed());
}

TEST_F(RecordWindow, AnUntitledSongGoesToTheBackupNameAndATakeMakesAutosaveWait) {
    const QString cwd = QDir::currentPath();
    // An untitled song has no folder of its own and its backup goes to the current directory, so
    // the test moves into its private one.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_)));
    ASSERT_TRUE(start());
    EXPECT_EQ(parts().backup_path().toStdString(), path("backup.sng"));
    UserSettings u;
    u.autosave = 1;
    u.interval = 0;
    parts().set_user(u);
    note_edit(0);
    // Only the flag is set; no take really runs. That is enough to make the minute's autosave hold
    // back.
    song().recording = true; // a take runs
    parts().autosave_minute();
    EXPECT_FALSE(std::filesystem::exists(path("backup.sng")));
    // autosave_minute() is not called again: the postponed backup must appear by itself once the
    // flag is down.
    song().recording = false;
    // The autosave waited on the window's clock, not the manager's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(path("backup.sng")); }, 5000));
    QDir::setCurrent(cwd);
}

TEST_F(RecordWindow, SaveSetupWrites467BytesAndAWrongVersionChangesNothing) {
    ASSERT_TRUE(start());
    song().songinfo.tempo = 111;
    const std::string cfg = path("VIRELLA.CFG");
    chooser_.names = {QString::fromStdString(cfg)};
    ASSERT_TRUE(frame_->command(108));
    std::vector<uint8_t> bytes;
    ASSERT_EQ(read_whole_file(cfg, bytes), 0);
    ASSERT_EQ(bytes.size(), 467u);
    // The shift binds tighter than the or, so this reads a 16-bit word with its low byte first:
    // the version 100, followed by the tempo 111.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 100);
    EXPECT_EQ(bytes[2] | bytes[3] << 8, 111);

    // Only the low byte of the version changes, so the length and all the other values stay good
    // and the version alone can cause the refusal.
    bytes[0] = 101;
    ASSERT_EQ(write_file_replacing(path("old.cfg"), bytes), 0);
    note_edit(0);
    const SongInfo defaults = song().default_songinfo;
    // 90 differs from the 111 in the file, so a refused read that was applied anyway would show
    // here. The note edit before it does the same for the unsaved mark.
    song().songinfo.tempo = 90;
    chooser_.names = {QString::fromStdString(path("old.cfg"))};
    presenter_.shown.clear();
    ASSERT_TRUE(frame_->command(109));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Setup file is wrong version. Save new Setup.");
    // Comparing the whole structure catches a change in any default, not just in the tempo.
    EXPECT_EQ(std::memcmp(&defaults, &song().default_songinfo, sizeof defaults), 0);
    EXPECT_EQ(song().songinfo.tempo, 90);
    EXPECT_TRUE(frame_->document().changed());

    // The right version: New then gives the saved settings.
    chooser_.names = {QString::fromStdString(cfg)};
    ASSERT_TRUE(frame_->command(109));
    EXPECT_EQ(song().songinfo.tempo, 111);
    EXPECT_EQ(song().default_songinfo.tempo, 111);
}

// Save Setup's dialog offers "VIRELLA.CFG" among the *.CFG files; OK as it stands writes it in
// the directory the dialog stands in, and Read Setup starts there again.
TEST_F(RecordWindow, TheSetupDialogsOfferVirellaCfgInTheirOwnDirectory) {
    ASSERT_TRUE(start());
    QString offered;
    // The step works on the open dialog: it notes the offered name, then presses the button
    // without typing, so the file written depends on the dialog's own proposal.
    chooser_.dialog_steps.push_back([&](FileDialog& d) {
        offered = d.name_edit()->text();
        d.findChild<QPushButton*>("button 1")->click();
    });
    ASSERT_TRUE(frame_->command(108));
    ASSERT_EQ(chooser_.requests.size(), 1u);
    EXPECT_EQ(offered, "VIRELLA.CFG");
    EXPECT_EQ(chooser_.requests[0].filter, "*.CFG");
    // Copied out as a value, so the second request can be compared with the directory as it stood
    // after the save.
    const QString dir = *chooser_.requests[0].remembered_dir;
    EXPECT_TRUE(QFileInfo(QDir(dir).filePath("VIRELLA.CFG")).isFile()) << dir.toStdString();

    // Rejecting is enough, as only the starting directory matters; the command still counts as
    // handled.
    chooser_.dialog_steps.push_back([](FileDialog& d) { d.reject(); });
    ASSERT_TRUE(frame_->command(109));
    ASSERT_EQ(chooser_.requests.size(), 2u);
    EXPECT_EQ(*chooser_.requests[1].remembered_dir, dir);
}

TEST_F(RecordWindow, UserSetupOkWritesTheFiveKeysAndCancelChangesNothing) {
    ASSERT_TRUE(start());
    const auto answer = [](bool ok) {
        // The dialog is modal and holds command() until it closes, so the answer is scheduled
        // beforehand and runs from the dialog's own event loop. Both runs fill in the same fields,
        // and only the button differs.
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<UserSetupDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            d->findChild<QCheckBox*>("check 103")->setChecked(true);
            d->findChild<QCheckBox*>("check 102")->setChecked(true);
            d->findChild<QLineEdit*>("edit 104")->setText("7");
            d->findChild<QPushButton*>(ok ? "button 1" : "button 2")->click();
        });
    };
    answer(false);
    ASSERT_TRUE(frame_->command(611));
    // -1 is the fallback for a key that is not there, so Cancel has written nothing.
    EXPECT_EQ(platform::get_profile_int("USER", "INTERVAL", -1, kUserFile), -1);
    answer(true);
    ASSERT_TRUE(frame_->command(611));
    const UserSettings u = read_user_settings();
    EXPECT_EQ(u.autosave, 1);
    EXPECT_EQ(u.save_settings, 1);
    EXPECT_EQ(u.save_layout, 0);
    EXPECT_EQ(u.interval, 7);
    EXPECT_EQ(platform::get_profile_int("USER", "EQUIPMENT", -1, kUserFile), 0);
    // The window's own copy must follow the file at once, without another start.
    EXPECT_EQ(parts().user().interval, 7);
}

// EQUIPMENT is the bank-select method that new and reset tracks get; User Setup lists the
// methods by name and its choice reaches the next New.
TEST_F(RecordWindow, TheEquipmentSettingIsTheMethodOfNewAndResetTracks) {
    // Written before start(), because the tracks of the first song already have to take their
    // method from it.
    ASSERT_TRUE(platform::write_profile_string("USER", "EQUIPMENT", "1", kUserFile));
    ASSERT_TRUE(start());
    for (int t : {0, 37, 63}) EXPECT_EQ(song().trkinfo[size_t(t)].bank_method, 1) << t;

    const std::vector<std::string> methods = frame_->tracks().method_names();
    ASSERT_GE(methods.size(), 3u);
    // Stays at -1 if the dialog never comes up, which makes the later comparison with the number
    // of methods fail.
    int listed = -1;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<UserSetupDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        auto* list = d->findChild<QComboBox*>("combo 10");
        listed = list->count();
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_EQ(list->itemText(2).toStdString(), methods[2]);
        list->setCurrentIndex(2);
        d->findChild<QPushButton*>("button 1")->click();
    });
    ASSERT_TRUE(frame_->command(611));
    EXPECT_EQ(listed, int(methods.size()));
    ASSERT_TRUE(frame_->command(100)); // New
    EXPECT_EQ(song().trkinfo[5].bank_method, 2);
    // Moves the track away from the setting, so the 2 after reset_track() can only have been put
    // back by the reset.
    song().trkinfo[5].bank_method = 0;
    reset_track(song(), 5);
    EXPECT_EQ(song().trkinfo[5].bank_method, 2);
}

// The program is killed with unsaved edits after an autosave; the next start offers the
// backup, and Yes brings the song back as the autosave left it, under its own name.
TEST_F(RecordWindow, AfterAKillTheNextStartOffersTheAutosavedBackup) {
    const std::string song_file = write_song("crash.sng", 4);
    // The child runs the program and dies; the parent only opens a window afterwards. The child
    // leaves through _exit() or a signal, so it never runs TearDown() and the folder stays for the
    // parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(60); // a child that hangs ends by SIGALRM, which the parent reports
        // Exit code 3 means that the start failed, and 4 that the kill did not take effect; the
        // parent prints the code when no signal ended the child.
        if (!start(QString::fromStdString(song_file))) _exit(3);
        UserSettings u;
        u.autosave = 1;
        u.interval = 0;
        parts().set_user(u);
        note_edit(3000);
        parts().autosave_minute();
        note_edit(5000); // after the last autosave: lost with the program
        raise(SIGKILL);
        _exit(4);
    }
    const std::optional<int> ended = wait_child(child, std::chrono::seconds(60));
    ASSERT_TRUE(ended) << "the killed program did not end";
    const int status = *ended;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(path("crash-autosave.sng")));

    // Queued before start(), since the offer is made during the start itself.
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(start(QString::fromStdString(song_file)));
    ASSERT_FALSE(presenter_.shown.empty());
    EXPECT_NE(presenter_.shown[0].text.indexOf("Recover"), -1);
    EXPECT_EQ(presenter_.shown[0].buttons, MessageButtons::yes_no);
    const std::vector<Event>& ev = song().patinfo[0].events;
    bool at_3000 = false, at_5000 = false;
    for (const Event& e : ev) {
        // The song's own four notes use keys 60 to 63 and end before tick 1440, so key 70 at these
        // times can only come from the two edits.
        at_3000 |= e.time == 3000 && e.data1 == 70;
        at_5000 |= e.time == 5000 && e.data1 == 70;
    }
    EXPECT_TRUE(at_3000);
    EXPECT_FALSE(at_5000);
    EXPECT_EQ(frame_->document().file_name(), song_file);
    // What was recovered is not yet in the song's own file, so it must count as unsaved.
    EXPECT_TRUE(frame_->document().changed());
    // Saving puts the song in its own file and the backup away.
    ASSERT_TRUE(frame_->save_song());
    EXPECT_FALSE(std::filesystem::exists(path("crash-autosave.sng")));
    // The note of the backup has to go along with the file, so that no later start offers it.
    EXPECT_TRUE(noted_backup().backup.empty());
}

} // namespace
} // namespace virella::test
