// Open, Save and Save As from the window through the real song dialogs, the MIDI file options
// and export dialogs, the comments window, a file dropped on the frame, the manager's
// time-code offset, and files that cannot be read or written.
#include "files/smf.h"
#include "files/songfile.h"
#include "modal_script.h"
#include "shell_fixture.h"

#include "dialogs/comments_window.h"
#include "testing/smf_bytes.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <midiplx/types.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace virella::test {
namespace {

namespace fs = std::filesystem;

// Reads the raw bytes of the whole file; the empty braces stand for the end-of-stream iterator. A
// file that cannot be opened gives an empty vector and no error, so callers compare with bytes
// they know or have read before.
std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Types a name into the dialog and presses OK.
std::function<void(FileDialog&)> type(const QString& name) {
    // The name is captured by value because the step runs later, inside the dialog, when type()
    // has long returned.
    return [name](FileDialog& d) {
        d.name_edit()->selectAll();
        QTest::keyClicks(d.name_edit(), name);
        QTest::mouseClick(d.findChild<QWidget*>("button 1"), Qt::LeftButton);
    };
}

// What mido reads from a file: "track tick kind values" lines (the peers' own dump script).
QStringList mido_lines(const std::string& path) {
    QProcess p;
    p.start("/usr/bin/python3",
            {QString(VIRELLA_TEST_SOURCE_DIR) + "/tests/core/peers/mido_dump.py",
             QString::fromStdString(path)});
    // A script that cannot start, takes over 20 seconds or exits with an error gives this single
    // line instead of a dump. In the export test it counts as one track, because "mido" converts
    // to 0 and 0 + 1 is 1, so the expected 2 or 3 does not match and the line is printed with the
    // failure.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {"mido failed"};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// QProcess::execute returns a negative number when the interpreter cannot be started, so a machine
// without Python also counts as not having mido.
bool have_mido() {
    return QProcess::execute("/usr/bin/python3", {"-c", "import mido"}) == 0;
}

class FilesTest : public ShellTest {
  protected:
    // Goes through frame_ on each call instead of keeping a reference, so it also serves the tests
    // that set the fixture up again between cases.
    const Song& song() { return frame_->document().song(); }
    // The step is queued before the command because the dialog opens and closes within it. The
    // ASSERT ends only this helper, so a caller still has to check what was loaded.
    void open_through_dialog(const QString& typed) {
        chooser_.dialog_steps.push_back(type(typed));
        ASSERT_TRUE(frame_->command(101));
    }
};

TEST_F(FilesTest, TypingSongInTheOpenDialogOpensSongSngWithItsComments) {
    // A song written with n notes has 2n + 1 events in its first track: an on and an off for each
    // note and one closing event. Five notes give the 11 checked below; the other tests count the
    // same way, with 3 giving 7 and 40 giving 81.
    write_song("SONG.SNG", 5);
    { std::ofstream(path("SONG.TXT")) << "ten bytes!"; }
    ASSERT_TRUE(start());
    // One step presses OK twice in the same dialog. The first OK carries a pattern, so it only
    // changes the directory and leaves the dialog open; the second carries a name and closes it.
    // That is why a single request is recorded.
    chooser_.dialog_steps.push_back([&](FileDialog& d) {
        // The dialog opens on the songs' remembered directory: change there first.
        type(QString::fromStdString(dir_) + "/*.SNG")(d);
        type("SONG")(d);
    });
    ASSERT_TRUE(frame_->command(101));
    ASSERT_EQ(chooser_.requests.size(), 1u);
    EXPECT_EQ(chooser_.requests[0].caption, "Open Song or MIDI File");
    EXPECT_EQ(chooser_.requests[0].filter, "*.SNG");
    EXPECT_EQ(frame_->document().file_name(), path("SONG.SNG"));
    EXPECT_EQ(song().patinfo[0].num_events(), 11u);
    // The comments come from the .TXT file with the song's base name, in the same directory.
    EXPECT_STREQ(song().comments.data(), "ten bytes!");
    EXPECT_FALSE(frame_->document().changed());
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString("Virella - " + path("SONG.SNG")));
    // The next dialog of the family opens where this one was left.
    chooser_.dialog_steps.push_back([&](FileDialog& d) {
        // Checked from inside the step, while the dialog is open, and then cancelled so that
        // nothing is loaded.
        EXPECT_EQ(d.directory().toStdString(), dir_);
        d.reject();
    });
    frame_->command(101);
}

TEST_F(FilesTest, SavingAsTake2WritesTake2SngAndNamesTheSong) {
    write_song("SONG.SNG", 3);
    ASSERT_TRUE(start(QString::fromStdString(path("SONG.SNG"))));
    // Marks the song changed before saving, so the cleared flag further down is the work of the
    // save.
    edit();
    chooser_.dialog_steps.push_back(type("TAKE2"));
    ASSERT_TRUE(frame_->command(103));
    ASSERT_EQ(chooser_.requests.size(), 1u);
    EXPECT_EQ(chooser_.requests[0].caption, "Save Song or MIDI File");
    EXPECT_EQ(chooser_.requests[0].default_name, "SONG.SNG");
    EXPECT_EQ(chooser_.requests[0].filter, "*.SNG");
    ASSERT_TRUE(fs::exists(path("TAKE2.SNG")));
    // Reading into a separate Song checks what is on disk and not what the window still holds in
    // memory.
    Song back;
    ASSERT_TRUE(read_song_file(back, path("TAKE2.SNG")).ok);
    EXPECT_EQ(back.patinfo[0].num_events(), 7u);
    EXPECT_EQ(frame_->document().file_name(), path("TAKE2.SNG"));
    EXPECT_FALSE(frame_->document().changed());
    EXPECT_TRUE(presenter_.shown.empty());

    // Saving as an existing name asks "Replace existing %s"; No writes nothing.
    edit();
    // Taken before the command, so that a write made in spite of the No would show up as a
    // difference.
    const auto before = bytes_of(path("SONG.SNG"));
    presenter_.answers = {answer_no};
    chooser_.dialog_steps.push_back(type("SONG"));
    frame_->command(103);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Replace existing SONG.SNG");
    EXPECT_EQ(presenter_.shown[0].buttons, MessageButtons::yes_no);
    EXPECT_EQ(bytes_of(path("SONG.SNG")), before);
    EXPECT_TRUE(frame_->document().changed());
    // The name stays with the last successful save. Taking over SONG.SNG here would send the next
    // plain Save to the file the user had just declined to replace.
    EXPECT_EQ(frame_->document().file_name(), path("TAKE2.SNG"));
}

// Three tracks of a format-1 file: the conductor, then notes 60 and 62 on two tracks.
std::vector<uint8_t> three_track_file() {
    // The tempo bytes 07 A1 20 are 500000 microseconds per quarter note, which is 120 BPM, the
    // tempo the merge test checks. At 480 ticks per quarter note 60 lasts one quarter and note 62
    // an eighth.
    return smf_bytes(480, {{{0, {0xFF, 0x51, 0x07, 0xA1, 0x20}}},
                           {{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}},
                           {{0, {0x91, 62, 90}}, {240, {0x81, 62, 0}}}});
}

TEST_F(FilesTest, AMidiFileOpenedWithMergeLoadsOverTheFirstSelectedTrack) {
    write_file(path("THREE.MID"), three_track_file());
    write_song("BASE.SNG", 4);
    ASSERT_TRUE(start(QString::fromStdString(path("BASE.SNG"))));
    SongChange select; // a selection is no edit of the song
    select.touches = touch_tracks;
    // Leaves the changed flag clear, so that opening the next file does not first ask about
    // saving; no answer is queued for that question here.
    select.marks_changed = false;
    frame_->document().apply(select, [](Song& s) {
        // All tracks are deselected first because the first selected one decides where the file
        // lands. One left selected below index 4 would move the result.
        for (TrkInfo& t : s.trkinfo) t.selected = 0;
        s.trkinfo[4].selected = 1;
        return true;
    });
    // The script is set up before the open, since the options dialog appears while the open
    // command is still running.
    ModalScript script;
    script.then("MIDI_FILE_OPTIONS", [](QDialog& d) {
        set_checked(d, "check 134", true);
        click_button(d, 1);
    });
    open_through_dialog(QString::fromStdString(path("THREE.MID")));
    EXPECT_TRUE(script.done()) << script.waiting().toStdString();
    EXPECT_EQ(song().patinfo[0].num_events(), 9u); // track 1 kept
    // The conductor track takes no song track of its own, so the two note tracks land at indexes 4
    // and 5. Each holds three events: note on, note off and the closing event.
    ASSERT_EQ(song().patinfo[4].num_events(), 3u);
    EXPECT_EQ(song().patinfo[4].events[0].data1, 60);
    ASSERT_EQ(song().patinfo[5].num_events(), 3u);
    EXPECT_EQ(song().patinfo[5].events[0].data1, 62);
    EXPECT_TRUE(song().patinfo[6].empty());
    EXPECT_EQ(song().songinfo.tempo, 120);
    // Even a merge gives the document the name of the opened file.
    EXPECT_EQ(frame_->document().file_name(), path("THREE.MID"));

    // Merge is kept for the next import; turned off, the song is new before the file loads
    // (the selection stays, so the file lands at the same place).
    ModalScript again;
    again.then("MIDI_FILE_OPTIONS", [](QDialog& d) {
        auto* merge = d.findChild<QAbstractButton*>("check 134");
        // The pointer is tested in the same expression, so a missing button fails the check
        // instead of being dereferenced.
        EXPECT_TRUE(merge && merge->isChecked());
        set_checked(d, "check 134", false);
        click_button(d, 1);
    });
    open_through_dialog(QString::fromStdString(path("THREE.MID")));
    EXPECT_TRUE(song().patinfo[0].empty()); // the song's own notes went with the new song
    ASSERT_EQ(song().patinfo[4].num_events(), 3u);
    EXPECT_EQ(song().patinfo[4].events[0].data1, 60);
}

TEST_F(FilesTest, TheExportDialogsChoicesReachTheWrittenFile) {
    if (!have_mido()) GTEST_SKIP() << "python3-mido is not installed";
    // The expected chunk count includes the conductor track: one conductor and two note tracks
    // make 3, and with only the selected track exported it is 2. The conductor stays even when
    // tempo or meter is left out.
    struct Case {
        bool selected_only, tempo, meter;
        int tracks;     // chunks mido sees
        bool has_tempo; // a set_tempo line
        bool has_meter;
    } cases[] = {
        {false, true, true, 3, true, true},
        {true, true, false, 2, true, false},
        {false, false, true, 3, false, true},
    };
    for (const Case& c : cases) {
        write_song("TWO.SNG", 2);
        ASSERT_TRUE(start(QString::fromStdString(path("TWO.SNG"))));
        SongChange ch;
        ch.touches = touch_events | touch_tracks;
        frame_->document().apply(ch, [](Song& s) {
            // Gives the second track a note 70, while the song's own notes, 60 among them, are in
            // the first. Which of the two numbers turns up in the exported file then tells which
            // tracks were written.
            replace_track_events(
                s, 1, {{0x90, 0, 70, 80, 0}, {0x80, 100, 70, 0, 0}, {DATA_END, 1920, 0, 0, 0}});
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
            s.trkinfo[1].selected = 1;
            return true;
        });
        ModalScript script;
        script.then("EXPORT", [&](QDialog& d) {
            set_checked(d, c.selected_only ? "radio 101" : "radio 102", true);
            set_checked(d, "check 104", c.tempo);
            set_checked(d, "check 105", c.meter);
            click_button(d, 1);
        });
        chooser_.dialog_steps.push_back(type("OUT.MID"));
        ASSERT_TRUE(frame_->command(103));
        EXPECT_TRUE(script.done());
        const QStringList lines = mido_lines(path("OUT.MID"));
        int tracks = 0;
        bool tempo = false, meter = false, note70 = false, note60 = false;
        // A note line has the fields track, tick, kind, channel, note and velocity, as in "1 0 on
        // 0 70 80", so the note number is f[4] and at least six fields are needed. The size tests
        // keep shorter lines from being indexed past their end.
        for (const QString& l : lines) {
            const QStringList f = l.split(' ');
            if (f.size() > 2 && f[2] == "tempo") tempo = true;
            if (f.size() > 2 && f[2] == "meter") meter = true;
            if (f.size() > 5 && f[2] == "on" && f[4] == "70") note70 = true;
            if (f.size() > 5 && f[2] == "on" && f[4] == "60") note60 = true;
            // The division and format lines do not start with a track number. For the others the
            // highest number plus one is the count: tracks 0, 1 and 2 give 3.
            if (f.size() > 1 && f[0] != "division" && f[0] != "format")
                tracks = std::max(tracks, f[0].toInt() + 1);
        }
        EXPECT_EQ(tracks, c.tracks) << lines.join('|').toStdString();
        EXPECT_EQ(tempo, c.has_tempo);
        EXPECT_EQ(meter, c.has_meter);
        EXPECT_TRUE(note70);
        EXPECT_EQ(note60, !c.selected_only);
        // The apply() above set the flag, so a completed export clears it just as saving a song
        // does.
        EXPECT_FALSE(frame_->document().changed());
        // Ends the fixture and starts it again by hand so each case has a new window. SetUp() has
        // to come last, because the test framework calls TearDown() once more after the body.
        TearDown();
        SetUp();
    }
}

TEST_F(FilesTest, ExportCancelWritesNothingAndKeepsTheChangedFlag) {
    write_song("TUNE.SNG", 2);
    { std::ofstream(path("TUNE.MID")) << "old"; }
    ASSERT_TRUE(start(QString::fromStdString(path("TUNE.SNG"))));
    edit();
    // Three ways lead to the export dialog, and cancelling it has to leave the disk and the flag
    // alone in each. The flag is set once before the loop, so a case that cleared it would fail
    // the cases after it as well.
    struct Case {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"Save As a new name",
         [&] {
             chooser_.dialog_steps.push_back(type("NEW.MID"));
             frame_->command(103);
         }},
        {"Save As the existing name",
         [&] {
             // Yes gets past the question about replacing the file, so that only the cancelled
             // export dialog can stop the write.
             presenter_.answers = {answer_yes};
             chooser_.dialog_steps.push_back(type("TUNE.MID"));
             frame_->command(103);
         }},
        {"Save under a MIDI name",
         [&] {
             // Giving the document a MIDI name makes the plain Save command go to the export
             // dialog, with no file dialog in between.
             frame_->document().set_file_name(path("TUNE.MID"));
             frame_->command(102);
         }},
    };
    for (const Case& c : cases) {
        ModalScript script;
        script.then("EXPORT", [](QDialog& d) { click_button(d, 2); });
        c.run();
        EXPECT_TRUE(script.done()) << c.what;
        EXPECT_FALSE(fs::exists(path("NEW.MID"))) << c.what;
        // Fails if the target is opened for writing, and so emptied, before the export dialog has
        // been accepted.
        EXPECT_EQ(bytes_of(path("TUNE.MID")), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.what;
        EXPECT_TRUE(frame_->document().changed()) << c.what;
    }
}

TEST_F(FilesTest, AFileThatCannotBeReadLeavesSongTitleAndFlag) {
    const std::string song_path = write_song("TUNE.SNG", 3);
    { std::ofstream(path("JUNK.SNG")) << "WV"; }        // too short a song file
    { std::ofstream(path("JUNK.MID")) << "MThd junk"; } // no tracks
    // A directory with a song's extension: the path exists, but no song can be read from it.
    fs::create_directories(path("DIR.SNG"));
    ASSERT_TRUE(start(QString::fromStdString(song_path)));
    edit();
    const QString title = frame_->windowTitle();
    for (const char* name : {"JUNK.SNG", "JUNK.MID", "DIR.SNG"}) {
        presenter_.shown.clear();
        // The song is changed, so each open asks first. Answering No only lets the open go on; the
        // flag must still be set afterwards because the old song stays when loading fails.
        presenter_.answers = {answer_no}; // "Save Changes?": go on without saving
        ModalScript script;
        // Set up for every name, though the options belong to the MIDI file. For that reason
        // done() is not checked in this loop.
        script.then("MIDI_FILE_OPTIONS", [](QDialog& d) { click_button(d, 1); });
        frame_->open_file(QString::fromStdString(path(name)), true);
        EXPECT_GE(presenter_.shown.size(), 1u) << name;
        EXPECT_EQ(frame_->document().file_name(), song_path) << name;
        EXPECT_EQ(frame_->windowTitle(), title) << name;
        EXPECT_EQ(song().patinfo[0].num_events(), 7u) << name;
        EXPECT_TRUE(frame_->document().changed()) << name;
    }
}

TEST_F(FilesTest, AFailedSaveShowsItsMessageKeepsTheOldFileAndTheFlag) {
    const std::string song_path = write_song("TUNE.SNG", 3);
    { std::ofstream(path("RO.MID")) << "old"; }
    // Mode 0444 takes the write permission away, so the save fails on a file that exists and
    // already has content.
    ASSERT_EQ(::chmod(path("RO.MID").c_str(), 0444), 0);
    ASSERT_TRUE(start(QString::fromStdString(song_path)));
    edit();
    const auto before = bytes_of(song_path);
    ASSERT_EQ(::chmod(song_path.c_str(), 0444), 0);
    // The message depends on the kind of file: the two song paths give one text and the MIDI path
    // the other. The third path fails for a different reason, as its directory gone does not
    // exist.
    struct Case {
        std::string name;
        QString message;
    } cases[] = {
        {song_path, "Problem writing to file. Disk may be full."},
        {path("RO.MID"), "Error writing to disk. File not successfully saved."},
        {path("gone/TUNE.SNG"), "Problem writing to file. Disk may be full."},
    };
    for (const Case& c : cases) {
        presenter_.shown.clear();
        // Points the document straight at the target, so save_song() needs no file dialog.
        frame_->document().set_file_name(c.name);
        ModalScript script;
        script.then("EXPORT", [](QDialog& d) { click_button(d, 1); });
        EXPECT_FALSE(frame_->save_song()) << c.name;
        ASSERT_FALSE(presenter_.shown.empty()) << c.name;
        EXPECT_EQ(presenter_.shown[0].text, c.message) << c.name;
        EXPECT_TRUE(frame_->document().changed()) << c.name;
    }
    // A failed save must not have emptied or cut the file that was there before.
    EXPECT_EQ(bytes_of(song_path), before);
    EXPECT_EQ(bytes_of(path("RO.MID")), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

TEST_F(FilesTest, CommentEditsKeptWithYesMarkTheSongChangedAndReachTheFile) {
    struct Case {
        int answer;
        bool kept;
    } cases[] = {{answer_yes, true}, {answer_no, false}};
    for (const Case& c : cases) {
        const std::string song_path = write_song("TUNE.SNG", 2);
        ASSERT_TRUE(start(QString::fromStdString(song_path)));
        presenter_.shown.clear();
        ASSERT_TRUE(frame_->command(702));
        auto* window = frame_->findChild<CommentsWindow*>("NotepadClass");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Comments");
        // Typing changes only the text in the window. The song's comments are not written until
        // the window closes and the question is answered with Yes.
        QTest::keyClicks(window->edit(), "verse twice");
        // Queued before close(), which asks its question before it returns.
        presenter_.answers = {c.answer};
        window->close();
        ASSERT_EQ(presenter_.shown.size(), 1u);
        EXPECT_EQ(presenter_.shown[0].text, "Save Changes?");
        EXPECT_EQ(presenter_.shown[0].buttons, MessageButtons::yes_no);
        EXPECT_EQ(frame_->document().changed(), c.kept);
        EXPECT_EQ(std::string(song().comments.data()), c.kept ? "verse twice" : "");
        if (c.kept) {
            ASSERT_TRUE(frame_->save_song());
            std::ifstream in(path("TUNE.TXT"), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            // The file is 1024 bytes long whatever the length of the text, so only the first 11
            // characters, the length of "verse twice", are compared with it.
            EXPECT_EQ(text.substr(0, 11), "verse twice");
            EXPECT_EQ(text.size(), 1024u);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(FilesTest, AFileDroppedOnTheFrameOpensAfterTheQuestion) {
    const std::string song_path = write_song("TUNE.SNG", 3);
    const std::string dropped = write_song("DROP.SNG", 6);
    ASSERT_TRUE(start(QString::fromStdString(song_path)));
    edit();
    // Cancel comes first because it leaves the old song open and still changed, so the second drop
    // asks the question again. No then lets the dropped file load, and its 6 notes give the 13
    // events checked at the end.
    struct Case {
        int answer;
        std::string name;
    } cases[] = {{answer_cancel, song_path}, {answer_no, dropped}};
    for (const Case& c : cases) {
        // Both events keep only a pointer to this data, so it is declared before them and outlives
        // them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dropped))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(frame_.get(), &enter);
        // Qt sends a drop only to a widget that accepted the drag entering it. The drop below is
        // sent directly, so acceptance has to be checked separately.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        presenter_.shown.clear();
        presenter_.answers = {c.answer};
        QApplication::sendEvent(frame_.get(), &drop);
        ASSERT_EQ(presenter_.shown.size(), 1u);
        EXPECT_EQ(presenter_.shown[0].text, "Save Changes?");
        EXPECT_EQ(frame_->document().file_name(), c.name);
    }
    EXPECT_EQ(song().patinfo[0].num_events(), 13u);
}

TEST_F(FilesTest, TheTimeCodeOffsetGoesToTheManagerAndComesBackIntoTheFile) {
    Song s;
    s.mtc_offset = {1, 2, 3, 4};
    ASSERT_TRUE(write_song_file(s, path("OFFSET.SNG")).ok);
    ASSERT_TRUE(start(QString::fromStdString(path("OFFSET.SNG"))));
    // The four parts of the offset have consecutive numbers from MS_OFFSETHOURS on, so index i
    // reads part i, and the song's 1, 2, 3, 4 come back as i + 1.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(link_->INFOMIDI(int16_t(MS_OFFSETHOURS + i)), i + 1);
    // Changes the offset in the manager and not in the song. Saving then has to fetch it from
    // there, or the file would still hold 1 to 4 instead of 5 to 8.
    for (int i = 0; i < 4; ++i) link_->SETFLAGSMIDI(int16_t(MS_OFFSETHOURS + i), uint16_t(5 + i));
    ASSERT_TRUE(frame_->save_song());
    Song back;
    ASSERT_TRUE(read_song_file(back, path("OFFSET.SNG")).ok);
    EXPECT_EQ(back.mtc_offset, (std::array<uint8_t, 4>{5, 6, 7, 8}));
}

} // namespace
} // namespace virella::test

namespace virella::test {
namespace {

TEST_F(FilesTest, OpenAndDropAreRefusedWhileTheClockRuns) {
    const std::string song_path = write_song("TUNE.SNG", 40);
    const std::string other = write_song("OTHER.SNG", 2);
    ASSERT_TRUE(start(QString::fromStdString(song_path)));
    ASSERT_TRUE(frame_->command(150));
    // Waits until the engine reports a running clock, as the refusals below mean nothing before
    // that.
    ASSERT_TRUE(run_until([&] { return frame_->engine().clock_running(); }));
    EXPECT_FALSE(frame_->command(101)); // greyed
    // Calls the open directly, past the greyed menu command, so the refusal has to hold here as
    // well. The song is unchanged, so no question about saving could be what stops it.
    EXPECT_FALSE(frame_->open_file(QString::fromStdString(other), true));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame_.get(), &drop);
    EXPECT_EQ(frame_->document().file_name(), song_path);
    // The 81 events are the song's own 40 notes; the other file would have given 5.
    EXPECT_EQ(song().patinfo[0].num_events(), 81u);
    frame_->command(152);
    run_ms(20);
}

} // namespace
} // namespace virella::test
