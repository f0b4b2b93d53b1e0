// The Instruments dialog over the window's document and database: the question before any
// track changes, Cancel putting back only what the dialog did, and the database written as it
// stands; and a database that cannot be read at start-up.
#include "instrument_dialog.h"
#include "sheet_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <cstring>
#include <filesystem>

namespace virella::test {
namespace {

// Gives each test an open window, a database of the single record Piano and track 0 as the only
// selected track. The track's channel 4 and bank method 2 differ from the record's channel 2 and
// method 0, so a test can tell whether a value came from the record or stayed the track's own.
class InstrumentDialogTest : public SheetTest {
  protected:
    void SetUp() override {
        SheetTest::SetUp();
        open_window();
        InstrumentDb& db = frame_->tracks().database();
        db.clear();
        InstrumentRecord r;
        set_record_name(r, "Piano");
        // Patch and bank are stored one above the number that goes out, with 0 for none: here
        // program 0 and bank 0.
        r.port = 0, r.channel = 2, r.patch = 1, r.bank = 1, r.bank_method = 0;
        db.records().push_back(r);
        set_up([](Song& s) {
            for (TrkInfo& t : s.trkinfo) t.selected = 0;
            s.trkinfo[0].selected = 1;
            s.current_track = 0;
            s.trkinfo[0].channel = 4;
            s.trkinfo[0].bank_method = 2;
        });
    }
    void TearDown() override {
        dialog_.reset(); // before the frame, its parent
        SheetTest::TearDown();
    }
    // Looks a control up by both identifier and widget class, so the right name asked for as the
    // wrong class is not found either; the failure then prints the name.
    template <class W> W* find(const char* name) {
        W* w = dialog_->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void open() {
        // Destroys the old dialog before the new one is built. The assignment alone would do it
        // the other way round, with the new dialog reading the track while the old one still
        // existed.
        dialog_.reset();
        dialog_ = std::make_unique<InstrumentDialog>(frame_->tracks(), frame_.get());
        // show() returns at once, unlike exec(), so the test itself presses the buttons
        // afterwards.
        dialog_->show();
    }
    // The Qt parent also deletes its children, so this must be reset while the frame still lives
    // or the dialog would be deleted twice.
    std::unique_ptr<InstrumentDialog> dialog_;
};

// PIANO matches the record Piano in spite of the case, which brings up the question. No must leave
// track, record and song untouched. Yes rewrites the record in place, so the count stays 1, and
// the 40 in the spin box is stored as 41 in both the record and the track.
TEST_F(InstrumentDialogTest, ANameDifferingOnlyInCaseAsksFirstAndNoChangesNoTrack) {
    open();
    find<QLineEdit>("edit 102")->setText("PIANO");
    find<QCheckBox>("check 111")->setChecked(true);
    find<QSpinBox>("edit 110")->setValue(40);
    presenter_.answers = {answer_no};
    find<QPushButton>("button 1")->click();
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Modify Existing Instrument?");
    EXPECT_TRUE(dialog_->isVisible()) << "No keeps the dialog open";
    EXPECT_STREQ(song().trkinfo[0].instrument, "") << "no track changes before the answer";
    EXPECT_EQ(frame_->tracks().database().records()[0].patch, 1);
    EXPECT_FALSE(song().changed);

    presenter_.answers = {answer_yes};
    find<QPushButton>("button 1")->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_STREQ(song().trkinfo[0].instrument, "PIANO");
    EXPECT_EQ(song().trkinfo[0].patch, 41);
    EXPECT_EQ(song().trkinfo[0].channel, 4) << "a disabled field leaves the track's value";
    EXPECT_EQ(frame_->tracks().database().records()[0].patch, 41);
    EXPECT_EQ(frame_->tracks().database().records().size(), 1u);
    // The size belongs to a database of one record, so a second one appended on disk would show
    // here.
    EXPECT_EQ(std::filesystem::file_size(path("instrmnt.db")), 71u);
    // The label was collected by the undo hook that open_window installs.
    EXPECT_EQ(labels.back(), "Instrument");
}

// Three rounds on the same track: Cancel with nothing done, Cancel after the method was changed
// twice, and Cancel after a refused OK. Each must end with method 2, the value set_up gave the
// track.
TEST_F(InstrumentDialogTest, CancelPutsBackOnlyWhatTheDialogChanged) {
    open();
    find<QPushButton>("button 2")->click();
    EXPECT_EQ(song().trkinfo[0].bank_method, 2);
    EXPECT_FALSE(song().changed);

    open();
    dialog_->choose_method(1); // the Equipment list sets the method at once
    EXPECT_EQ(song().trkinfo[0].bank_method, 1);
    // A second choice still goes back to the method of the opening.
    dialog_->choose_method(3);
    find<QPushButton>("button 2")->click();
    EXPECT_EQ(song().trkinfo[0].bank_method, 2);

    // An OK turned back by its question, then Cancel: the track is as it was.
    open();
    find<QLineEdit>("edit 102")->setText("Piano");
    // These values differ from what the track holds, so anything the refused OK had already
    // written would show in the checks after Cancel.
    find<QComboBox>("combo 103")->setCurrentIndex(1);
    find<QSpinBox>("edit 105")->setValue(1);
    find<QCheckBox>("check 107")->setChecked(true);
    find<QSpinBox>("edit 106")->setValue(9);
    presenter_.answers = {answer_no};
    find<QPushButton>("button 1")->click();
    find<QPushButton>("button 2")->click();
    const TrkInfo& t = song().trkinfo[0];
    EXPECT_EQ(t.channel, 4);
    EXPECT_EQ(t.bank_method, 2);
    EXPECT_STREQ(t.instrument, "");
    EXPECT_FALSE(song().changed);
}

// Choosing a line acts on the track at once, before OK: it takes the record's method 0 and the
// instrument is sent. Channel 2 goes out as the low digit 1 of 0xB1 and 0xC1; the track's own
// channel 4 would have given 3. Cancel then restores method 2.
TEST_F(InstrumentDialogTest, ChoosingALineAuditionsTheInstrumentOnItsChannel) {
    open();
    // Emptied after the dialog has opened, so that the bytes compared below come from the choice
    // of the line alone.
    capture_.clear();
    find<QListWidget>("list 101")->setCurrentRow(0);
    EXPECT_EQ(find<QLineEdit>("edit 102")->text(), "Piano");
    EXPECT_EQ(song().trkinfo[0].bank_method, 0) << "the track takes the instrument's method";
    // Bank 0 through the sample's first method, then program 0, on channel 2.
    EXPECT_EQ(sent(8), (std::vector<uint8_t>{0xB1, 0x00, 0x00, 0xB1, 0x20, 0x00, 0xC1, 0x00}));
    find<QPushButton>("button 2")->click();
    EXPECT_EQ(song().trkinfo[0].bank_method, 2);
}

// An empty name does not stop the OK: the old instrument name is removed from the track and the
// message is shown as well.
TEST_F(InstrumentDialogTest, OkWithAnEmptyNameClearsTheTracksInstrument) {
    set_up([](Song& s) { std::strcpy(s.trkinfo[0].instrument, "Old"); });
    open();
    find<QLineEdit>("edit 102")->clear();
    find<QPushButton>("button 1")->click();
    EXPECT_STREQ(song().trkinfo[0].instrument, "");
    ASSERT_FALSE(presenter_.shown.empty());
    EXPECT_EQ(presenter_.shown.back().text, "No instrument was selected");
}

TEST_F(ShellTest, AnUnreadableDatabaseIsReportedAndStartUpGoesOn) {
    // Must be made before start(), which reads the database; that is why this test uses ShellTest
    // and not the fixture above, whose SetUp has already opened the window.
    std::filesystem::create_directories(path("instrmnt.db")); // there, but no file
    ASSERT_TRUE(start());
    bool reported = false;
    for (const ShownMessage& m : presenter_.shown)
        reported = reported || (m.title == "File Error" && m.text.contains("instrmnt.db"));
    EXPECT_TRUE(reported);
    // The first permanent view exists, so start-up got past the failed read.
    EXPECT_NE(frame_->permanent_view(0), nullptr);
}

} // namespace
} // namespace virella::test
