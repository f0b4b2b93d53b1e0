// The output mapping dialog and the two map editors on the running manager service: what the
// user chooses and types reaches the manager, and what is refused is told and changes nothing.
#include "dialog_driving.h"
#include "live_manager.h"
#include "setup_maps/key_map_dialog.h"
#include "setup_maps/output_mapping_dialog.h"
#include "setup_maps/program_map_dialog.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace virella::setup;
using virella::test::click;
using virella::test::click_line;
using virella::test::control;
using virella::test::type_and_enter;
using Entry = std::array<uint8_t, 3>;

// Every test gets its own manager service, map set and list of messages. Dialogs are built on
// context(), so their edits land in maps_ and their refusals in shown_ in place of a message box,
// while the GET calls show what the manager itself holds. A test shows a dialog, drives it by
// clicks and keys, then compares these with the dialog's own fields. TearDown ends the service
// after the test's dialog is gone.
class MapDialogs : public testing::Test {
  protected:
    void SetUp() override {
        // The home comes first because open() starts the service on the settings written there. If
        // either step fails the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(
            live_.make_home("setup-maps-dialogs", virella::test::LiveManager::Port::mpu401));
        ASSERT_NE(live_.open(), 0) << MIDIMANAGERERROR();
    }
    // A failed test keeps its directory, so that its files can be looked at.
    void TearDown() override { live_.close(HasFailure()); }

    // The callback captures this, so a dialog made from the context must not outlive the fixture;
    // the tests keep theirs as locals.
    MapDialogContext context() {
        return {maps_, [this](QWidget*, const QString& text) { shown_.push_back(text); }};
    }
    // A failed ASSERT here leaves only show(), not the calling test. Waiting for exposure matters
    // because the clicks that follow are aimed at positions in the shown window.
    template <typename Dialog> void show(Dialog& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    }

    virella::test::LiveManager live_;
    MapSet maps_;
    std::vector<QString> shown_;
};

TEST_F(MapDialogs, ChoosingMapsAssignsThemToThePortAndChannel) {
    maps_.key_maps[4].name = "";
    OutputMappingDialog d(context());
    show(d);
    auto* ports = control<QListWidget>(&d, "listbox 100");
    auto* keys = control<QListWidget>(&d, "listbox 101");
    auto* programs = control<QListWidget>(&d, "listbox 102");
    ASSERT_GE(ports->count(), 1);
    EXPECT_TRUE(ports->item(0)->text().endsWith(" Output 1"))
        << ports->item(0)->text().toStdString();
    ASSERT_EQ(keys->count(), 9);
    EXPECT_EQ(keys->item(0)->text(), "No Mapping");
    EXPECT_EQ(keys->item(1)->text(), "General MIDI Def   ");
    EXPECT_EQ(keys->item(5)->text(), "Undefined Map");
    EXPECT_EQ(programs->item(8)->text(), "Default Program Map ");

    type_and_enter(control<QLineEdit>(&d, "edit 103"), "10");
    click_line(keys, 3);
    click_line(programs, 8);
    EXPECT_EQ(GETKEYMAP(0, 9), 2);
    EXPECT_EQ(GETPROGMAP(0, 9), 7);
    EXPECT_EQ(GETKEYMAP(0, 0), 255) << "channel 1 is not touched";
    click_line(keys, 0);
    EXPECT_EQ(GETKEYMAP(0, 9), 255);

    // Another channel shows its own assignment, and back again.
    click(&d, "IncButton 123");
    EXPECT_EQ(control<QLineEdit>(&d, "edit 103")->text(), "9");
    EXPECT_EQ(programs->currentRow(), 0);
    click(&d, "IncButton 113");
    EXPECT_EQ(programs->currentRow(), 8);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(MapDialogs, AChannelOutOfRangeIsRefusedAndTheOldOneKept) {
    OutputMappingDialog d(context());
    show(d);
    auto* channel = control<QLineEdit>(&d, "edit 103");
    type_and_enter(channel, "12");
    // 17 and 0 lie just outside the two ends of the range, and x is no number at all.
    for (const char* bad : {"17", "0", "x"}) {
        // Clearing before each entry makes the size of 1 below mean one message for this entry,
        // not a sum over the loop.
        shown_.clear();
        type_and_enter(channel, bad);
        ASSERT_EQ(shown_.size(), 1u) << bad;
        EXPECT_EQ(shown_[0], " MIDI Channel Must be between 1 and 16 ");
        EXPECT_EQ(channel->text(), "12");
        EXPECT_EQ(d.channel(), 12);
    }
    EXPECT_TRUE(d.isVisible());
}

// Each row: what is typed into Dest, Chan and Port; the message, or the entry the manager
// then holds for key 60 of map 3.
struct KeyCase {
    const char *dest, *chan, *port;
    const char* message;
    Entry entry;
};
// The rows run in order on the same key and lean on each other: the refused rows expect {127, 255,
// 15}, which the third row left behind. Moving or inserting an accepted row changes what the later
// ones must expect. Typed channels and ports count from 1, so 10 and 2 are stored as 9 and 1, and
// OFF as 255.
const KeyCase key_cases[] = {
    {"72", "OFF", "OFF", nullptr, {72, 255, 255}},
    {"0", "10", "2", nullptr, {0, 9, 1}},
    {"127", "off", "16", nullptr, {127, 255, 15}},
    {"128", "1", "1", " Note Value Must be between 0 and 127 ", {127, 255, 15}},
    {"-1", "1", "1", " Note Value Must be between 0 and 127 ", {127, 255, 15}},
    {"60", "17", "1", " Channel Must be OFF or between 1 and 16 ", {127, 255, 15}},
    {"60", "1", "0", " Port Must be OFF or between 1 and 16 ", {127, 255, 15}},
};

TEST_F(MapDialogs, KeyFieldsReachTheManagerAndRefusedOnesKeepTheOldEntry) {
    KeyMapDialog d(context(), 3);
    show(d);
    auto* keys = control<QListWidget>(&d, "listbox 100");
    ASSERT_EQ(keys->count(), 128);
    EXPECT_EQ(keys->item(60)->text(), " 60\tUndefined   \t 60\tOFF\tOFF");
    click_line(keys, 60);
    for (const KeyCase& c : key_cases) {
        SCOPED_TRACE(std::string(c.dest) + " " + c.chan + " " + c.port);
        shown_.clear();
        // Chan and Port are only filled in; the Enter pressed in Dest submits all three fields
        // together. That is how a bad port can hold back a good note, as in the last row.
        control<QLineEdit>(&d, "edit 104")->setText(c.chan);
        control<QLineEdit>(&d, "edit 105")->setText(c.port);
        type_and_enter(control<QLineEdit>(&d, "edit 103"), c.dest);
        if (c.message) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_[0], c.message);
        } else {
            EXPECT_TRUE(shown_.empty());
        }
        EXPECT_EQ(virella::test::manager_key(3, 60), c.entry);
        // The dialog's map set and the manager hold separate copies of the entry, so a refusal
        // must leave both alone.
        const auto& kept = maps_.key_maps[3].keys[60];
        EXPECT_EQ((Entry{kept.note, kept.channel, kept.port}), c.entry);
        // After a refusal the field goes back to the kept note: typing 128 ends with 127 on show.
        EXPECT_EQ(control<QLineEdit>(&d, "edit 103")->text(), QString::number(c.entry[0]));
        EXPECT_TRUE(d.isVisible());
    }
    EXPECT_EQ(keys->item(60)->text(), " 60\tUndefined   \t127\tOFF\t 16");
    EXPECT_EQ(virella::test::manager_key(3, 61), (Entry{61, 255, 255})) << "only key 60 changed";
}

TEST_F(MapDialogs, KeyNameAndMapNameAreKeptAndSpinButtonsStepTheFields) {
    KeyMapDialog d(context(), 0);
    show(d);
    click_line(control<QListWidget>(&d, "listbox 100"), 36);
    // The map's name gets no Enter of its own; the one pressed in the key name field below stores
    // both names.
    control<QLineEdit>(&d, "edit 150")->setText("Drum Kit");
    type_and_enter(control<QLineEdit>(&d, "edit 102"), "Kick Drum Long");
    EXPECT_EQ(maps_.key_maps[0].name, "Drum Kit");
    EXPECT_EQ(maps_.key_maps[0].keys[36].name, "Kick Drum Lo") << "12 characters";

    struct Step {
        const char* button;
        const char* field;
        const char* from;
        const char* to;
    };
    // Buttons 113 to 115 step up and 123 to 125 step down, the last digit matching that of the
    // field. OFF sits just below 1, and the ends hold without wrapping round. Each row sets its
    // own starting text, so the order does not matter.
    const Step steps[] = {
        {"IncButton 113", "edit 103", "36", "37"},   {"IncButton 123", "edit 103", "0", "0"},
        {"IncButton 113", "edit 103", "127", "127"}, {"IncButton 114", "edit 104", "OFF", "1"},
        {"IncButton 124", "edit 104", "1", "OFF"},   {"IncButton 114", "edit 104", "16", "16"},
        {"IncButton 125", "edit 105", "3", "2"}};
    for (const Step& s : steps) {
        auto* field = control<QLineEdit>(&d, s.field);
        field->setText(s.from);
        click(&d, s.button);
        EXPECT_EQ(field->text(), s.to) << s.button << " from " << s.from;
    }
}

TEST_F(MapDialogs, ProgramDestinationReachesTheManagerAndOneOutOfRangeIsRefused) {
    ProgramMapDialog d(context(), 2);
    show(d);
    auto* programs = control<QListWidget>(&d, "listbox 100");
    ASSERT_EQ(programs->count(), 128);
    EXPECT_EQ(programs->item(0)->text(), "  0\tProgram 1      \t  0");
    click_line(programs, 0);
    type_and_enter(control<QLineEdit>(&d, "edit 103"), "24");
    EXPECT_EQ(GETPROGMAPDATA(2, 0), 24);
    EXPECT_EQ(programs->item(0)->text(), "  0\tProgram 1      \t 24");
    // The text must be a number as a whole: 1x is refused, not read as 1, and an empty field does
    // not count as 0.
    for (const char* bad : {"128", "200", "", "1x"}) {
        shown_.clear();
        type_and_enter(control<QLineEdit>(&d, "edit 103"), bad);
        ASSERT_EQ(shown_.size(), 1u) << bad;
        EXPECT_EQ(shown_[0], " Program Change Must be between 0 and 127 ");
        EXPECT_EQ(GETPROGMAPDATA(2, 0), 24) << bad;
        EXPECT_EQ(control<QLineEdit>(&d, "edit 103")->text(), "24");
    }
    EXPECT_TRUE(d.isVisible());
}

TEST_F(MapDialogs, EditOpensTheMapOfTheListLastUsedAndSaveWritesBothFiles) {
    OutputMappingDialog d(context());
    show(d);
    auto* keys = control<QListWidget>(&d, "listbox 101");
    // The order of these two clicks decides which editor opens: the program list is used last, so
    // button 30 must open program map 4. The first click also assigns key map 2 to channel 0,
    // which is checked further down.
    click_line(keys, 3);
    click_line(control<QListWidget>(&d, "listbox 102"), 5);

    // The editor is modal: answer it from inside its own loop.
    QString opened;
    auto rename = [&](const char* name) {
        // The click on button 30 does not return until the editor closes, so the answer has to be
        // queued beforehand; the zero timer fires once the editor's own loop runs.
        QTimer::singleShot(0, [&opened, name] {
            QWidget* editor = QApplication::activeModalWidget();
            // With no editor open nothing is recorded, and the check of opened after the click
            // fails.
            if (!editor) return;
            opened = editor->objectName();
            editor->findChild<QLineEdit*>("edit 150")->setText(name);
            editor->findChild<QPushButton*>("button 1")->click();
        });
    };
    rename("Strings");
    click(&d, "button 30");
    EXPECT_EQ(opened, "PCMAPDIAL");
    EXPECT_EQ(maps_.program_maps[4].name, "Strings");
    EXPECT_EQ(control<QListWidget>(&d, "listbox 102")->item(5)->text(), "Strings");

    click_line(keys, 3);
    rename("Percussion");
    click(&d, "button 30");
    EXPECT_EQ(opened, "KMAPDIAL");
    EXPECT_EQ(maps_.key_maps[2].name, "Percussion");
    EXPECT_EQ(keys->item(3)->text(), "Percussion");
    EXPECT_EQ(GETKEYMAP(0, 0), 2) << "the assignment stays";

    click(&d, "button 40");
    EXPECT_TRUE(shown_.empty());
    // Reading the files afresh shows what was saved, where maps_ would only show what was edited.
    const MapSet saved = read_map_set();
    EXPECT_EQ(saved.key_maps[2].name, "Percussion");
    EXPECT_EQ(saved.program_maps[4].name, "Strings");
}

} // namespace
