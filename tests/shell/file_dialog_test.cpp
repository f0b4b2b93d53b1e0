// The song and file dialogs on Linux paths: a typed name finds its file with the filter's
// extension in any letter case but keeps its own case, a save name gains the extension, a
// pattern typed into the name re-lists the directory, and nothing is created by the dialog.
#include "files/file_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace virella::test {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory under the system's temporary one, named after the process id
// and the test, so runs side by side do not share files. The remembered directory lives here as
// well and is handed to every request by pointer, which lets a later dialog in the same test start
// where an earlier one stopped.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = QString::fromStdString(
            (fs::temp_directory_path() /
             ("virella-file-dialog-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string());
        // Process ids are reused, so a run that ended early may have left this directory behind.
        // Removing a path that does not exist is no error.
        fs::remove_all(dir_.toStdString());
        fs::create_directories(dir_.toStdString());
        remembered_ = dir_;
    }
    void TearDown() override { fs::remove_all(dir_.toStdString()); }
    // Creates missing parent directories first, so "sub/E.SNG" makes sub as well.
    void touch(const QString& name) {
        const fs::path p = fs::path(dir_.toStdString()) / name.toStdString();
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    FileRequest request(bool save, const QString& filter = kSongFilter) {
        FileRequest s;
        s.caption = save ? "Save Song or MIDI File" : "Open Song or MIDI File";
        s.save = save;
        s.song = true;
        s.filter = filter;
        // The dialog writes through this pointer when its directory changes, so remembered_ has to
        // outlive the dialog. As a fixture member it does.
        s.remembered_dir = &remembered_;
        return s;
    }
    // Types the name as a person would and presses OK.
    static void type_and_ok(FileDialog& d, const QString& name) {
        // The edit starts out holding the filter pattern, so it is selected first and the typed
        // name replaces it.
        d.name_edit()->selectAll();
        QTest::keyClicks(d.name_edit(), name);
        QTest::mouseClick(d.findChild<QWidget*>("button 1"), Qt::LeftButton);
    }
    static QStringList listed(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    // Counts direct entries without going into subdirectories, and a subdirectory counts as one.
    size_t files_in_dir() const {
        return size_t(
            std::distance(fs::directory_iterator(dir_.toStdString()), fs::directory_iterator()));
    }
    QString dir_, remembered_;
};

// An exact match wins over one with the extension added: with both SONG and SONG.SNG present,
// typing SONG opens SONG. Only the extension is matched in any letter case.
TEST_F(FileDialogTest, OpenFindsTheNameWithTheFiltersExtensionInAnyCase) {
    struct Case {
        QStringList files;
        QString typed;
        QString opens; // empty: refused, the dialog stays
    } cases[] = {
        {{"SONG.SNG"}, "SONG", "SONG.SNG"},
        {{"SONG", "SONG.SNG"}, "SONG", "SONG"},
        {{"song.sng"}, "song", "song.sng"},
        {{"Song.Sng"}, "Song", "Song.Sng"},
        {{"song.sng"}, "SONG", ""}, // the name's own case is kept: no such file
        {{"SONG.MID"}, "SONG", ""}, // the song filter's extension only
        {{}, "NONE", ""},
    };
    for (const Case& c : cases) {
        // The directory is emptied for each case. Otherwise SONG.SNG from the first case would
        // satisfy the later ones that type SONG and expect a refusal.
        fs::remove_all(dir_.toStdString());
        fs::create_directories(dir_.toStdString());
        for (const QString& f : c.files) touch(f);
        FileDialog d(request(false));
        d.show();
        EXPECT_EQ(d.objectName(), "SongOpen");
        EXPECT_EQ(d.findChild<QLabel*>("static 472")->text(), dir_);
        type_and_ok(d, c.typed);
        const FileDialogResult r = d.file_result();
        if (c.opens.isEmpty()) {
            EXPECT_FALSE(r.ok) << c.typed.toStdString();
            EXPECT_TRUE(d.isVisible()) << c.typed.toStdString();
            // A refusal is one beep with the dialog left open, so the user can correct the name.
            EXPECT_EQ(d.beeps(), 1) << c.typed.toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok) << c.typed.toStdString();
        EXPECT_EQ(r.name, c.opens);
        EXPECT_EQ(r.path, dir_ + "/" + c.opens);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

TEST_F(FileDialogTest, SaveAppendsTheExtensionAndCreatesNothing) {
    touch("OLD.SNG");
    // The added extension follows the letter case of the typed name: under the same filter TAKE2
    // becomes TAKE2.SNG and take2 becomes take2.sng. The existed result is what tells the caller
    // that a file is about to be replaced.
    struct Case {
        QString filter, typed, name;
        bool existed;
    } cases[] = {
        {kSongFilter, "TAKE2", "TAKE2.SNG", false},
        {kSongFilter, "take2", "take2.sng", false},
        {kMidiFilter, "TAKE2", "TAKE2.MID", false},
        {kSongFilter, "TAKE2.txt", "TAKE2.txt", false}, // a name with an extension keeps it
        {kSongFilter, "OLD", "OLD.SNG", true},
    };
    // One entry, OLD.SNG. It must still be one after five accepted saves, since the dialog only
    // hands back a path and writing is left to the caller.
    const size_t before = files_in_dir();
    for (const Case& c : cases) {
        FileDialog d(request(true, c.filter));
        d.show();
        type_and_ok(d, c.typed);
        const FileDialogResult r = d.file_result();
        ASSERT_TRUE(r.ok) << c.typed.toStdString();
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.path, dir_ + "/" + c.name);
        EXPECT_EQ(r.existed, c.existed) << c.typed.toStdString();
    }
    EXPECT_EQ(files_in_dir(), before);
}

TEST_F(FileDialogTest, SaveRefusesNamesItCannotWriteAndNamesOverEightyCharacters) {
    const QString long_name(81, 'A');
    struct Case {
        QString typed;
    } cases[] = {{"nodir/TAKE"}, {long_name}, {"sub/"}};
    // With sub present, "sub/" is refused because no file name follows the slash and not because
    // the directory is missing, which is the "nodir/TAKE" case.
    fs::create_directories(dir_.toStdString() + "/sub");
    for (const Case& c : cases) {
        FileDialog d(request(true));
        d.show();
        d.name_edit()->setText(c.typed); // as a paste would put it there
        QTest::mouseClick(d.findChild<QWidget*>("button 1"), Qt::LeftButton);
        EXPECT_FALSE(d.file_result().ok) << c.typed.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.beeps(), 1);
    }
    // Typing stops at 80 characters, with a beep for each refused one.
    FileDialog d(request(true));
    d.show();
    // Without clearing, the five characters of "*.SNG" would take up part of the 80.
    d.name_edit()->clear();
    QTest::keyClicks(d.name_edit(), QString(85, 'B'));
    EXPECT_EQ(d.name_edit()->text().size(), 80);
    // 85 keys typed less 80 kept gives five refused keys, each with its beep.
    EXPECT_EQ(d.beeps(), 5);
    EXPECT_EQ(files_in_dir(), 1u); // sub
}

TEST_F(FileDialogTest, APatternTypedIntoTheNameReListsTheDirectory) {
    for (const char* f : {"A.SNG", "B.MID", "C.sng", "D.txt", "sub/E.SNG", "sub/F.mid"}) touch(f);
    FileDialog d(request(false));
    d.show();
    // The pattern is matched without regard to case, so *.SNG lists C.sng too. Files in sub do not
    // appear, since only the current directory is listed.
    EXPECT_EQ(listed(d.files()), (QStringList{"A.SNG", "C.sng"}));
    EXPECT_EQ(listed(d.dirs()), (QStringList{"[..]", "[sub]"}));
    EXPECT_EQ(d.name_edit()->text(), "*.SNG");

    // OK on a pattern lists by it and keeps the dialog open. The pattern serves that one listing
    // and does not replace the dialog's filter.
    type_and_ok(d, "*.MID");
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(listed(d.files()), (QStringList{"B.MID"}));
    EXPECT_EQ(d.name_edit()->text(), "*.SNG"); // the dialog's filter comes back
    EXPECT_EQ(remembered_, dir_);

    // The part before the slash changes the directory and the rest filters it: "Mi?" matches the
    // "mid" of F.mid, with ? standing for one character.
    type_and_ok(d, "sub/*.Mi?");
    EXPECT_EQ(d.directory(), dir_ + "/sub");
    EXPECT_EQ(d.findChild<QLabel*>("static 472")->text(), dir_ + "/sub");
    EXPECT_EQ(listed(d.files()), (QStringList{"F.mid"}));
    // The remembered directory moves as soon as the dialog changes directory, before any file is
    // accepted.
    EXPECT_EQ(remembered_, dir_ + "/sub");

    // The MIDI radio switches the filter and lists by it.
    QTest::mouseClick(d.findChild<QRadioButton*>("radio 481"), Qt::LeftButton);
    EXPECT_EQ(d.filter(), kMidiFilter);
    EXPECT_EQ(d.name_edit()->text(), "*.MID");
    // Switching the filter lists again in the current directory, which is still sub, so B.MID one
    // level up does not show.
    EXPECT_EQ(listed(d.files()), (QStringList{"F.mid"}));
    QTest::mouseClick(d.findChild<QRadioButton*>("radio 480"), Qt::LeftButton);
    EXPECT_EQ(listed(d.files()), (QStringList{"E.SNG"}));
}

TEST_F(FileDialogTest, ListsPutNamesIntoTheEditAndADoubleClickActs) {
    touch("A.SNG");
    touch("sub/B.SNG");
    FileDialog d(request(false));
    d.show();
    d.files()->setCurrentRow(0);
    EXPECT_EQ(d.name_edit()->text(), "A.SNG");
    // Row 0 is "[..]" and row 1 is "[sub]". Selecting a directory only writes its name with the
    // filter into the edit; the directory changes on activation.
    d.dirs()->setCurrentRow(1);
    EXPECT_EQ(d.name_edit()->text(), "sub/*.SNG");
    // Emits the signal directly because which mouse gesture activates an item depends on the
    // platform's style.
    emit d.dirs()->itemActivated(d.dirs()->item(1));
    EXPECT_EQ(d.directory(), dir_ + "/sub");
    EXPECT_EQ(listed(d.files()), (QStringList{"B.SNG"}));
    EXPECT_EQ(remembered_, dir_ + "/sub");
    // Item 0 is now B.SNG, as the list was filled again from sub. Activating a file accepts the
    // dialog without a press on OK.
    emit d.files()->itemActivated(d.files()->item(0));
    ASSERT_TRUE(d.file_result().ok);
    EXPECT_EQ(d.file_result().path, dir_ + "/sub/B.SNG");
    // The dialog opens where the family's directory was left.
    FileDialog again(request(false));
    EXPECT_EQ(again.directory(), dir_ + "/sub");
}

TEST_F(FileDialogTest, OkIsEnabledOnlyWhileThereIsAName) {
    FileDialog d(request(false));
    d.show();
    auto* ok = d.findChild<QWidget*>("button 1");
    // The edit opens with the filter pattern in it, and that counts as a name.
    EXPECT_TRUE(ok->isEnabled());
    d.name_edit()->clear();
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(d.name_edit(), "X");
    EXPECT_TRUE(ok->isEnabled());
}

} // namespace
} // namespace virella::test
