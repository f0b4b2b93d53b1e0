// The generic dialog procedure driven as a user drives it: every kind loaded at opening, the
// validation at OK with messages 17 and 23, Cancel keeping the old values, radio groups, the
// spin buttons' stepping and wrap-around, and learning values from MIDI input.
#include "robot.h"

#include <cstring>

using namespace virella;
using namespace virella::test;

namespace {

// A position in this array is the number a list field stores, and also what the high byte of a
// note command selects: 3 is D#4, and 4, the last one, is E4.
const char* const kNotes[] = {"C4", "C#4", "D4", "D#4", "E4"};
const char* const kControllers[] = {"Modulation", "Breath", "Foot"};
const char* const kShapes[] = {"Square", "Triangle", "Saw"};

// One dialog with an entry of every kind and the variables it edits.
struct AllKinds {
    // Room for the 20 characters the field accepts plus the closing NUL.
    char name[21] = "Piano";
    int16_t amount = 40;
    int16_t mode = 1; // second radio of 110..112
    int16_t other_mode = 0;
    int16_t loud = 1;
    int16_t note = 2;
    int16_t learn_note = 0;
    int16_t velocity = 64;
    int16_t program = 5;
    char controller[21] = "Breath";
    // Deliberately not one of kControllers, to show that a combo entry keeps a text its list
    // lacks.
    char free_combo[21] = "anything";
    int16_t shape = 2;
    int16_t locked = 9;
    DialogTable table{"ALLKINDS", "All Kinds"};

    // The table is given the addresses of the members above, so a test declares its AllKinds
    // before the Opened that uses it, and the dialog is destroyed first. Entry 101 has to stay
    // first, because the first entry decides the initial focus and the learn target that tests
    // expect at opening.
    AllKinds() {
        table.text(101, name, 20, "&Name:");
        table.integer(102, &amount, 0, 99, 2, "&Amount:");
        // The up button is named first, and the pair steps the entry added just before it: 103 and
        // 104 move field 102, as 131 and 132 move list field 130.
        table.spin(103, 104);
        // Buttons of one group share a variable and repeat the group's first and last identifiers.
        // The variable holds the distance from the first, so choosing 112 stores 112 - 110 = 2.
        table.radio(110, &mode, 110, 112, "One");
        table.radio(111, &mode, 110, 112, "Two");
        table.radio(112, &mode, 110, 112, "Three");
        table.radio(113, &other_mode, 113, 114, "Left");
        table.radio(114, &other_mode, 113, 114, "Right");
        table.check(120, &loud, "&Loud");
        table.list(130, &note, kNotes, 4, "&Note:");
        table.spin(131, 132);
        table.list(133, &learn_note, kNotes, 4, "&Key:", kind_list_note);
        // The kind decides which MIDI command can fill a numeric field: a velocity field takes the
        // velocity of a note and ignores a program change.
        table.integer(140, &velocity, 1, 127, 3, "&Velocity:", kind_velocity);
        table.integer(141, &program, 0, 127, 3, "&Program:", kind_program);
        table.combo(150, controller, kControllers, 20, "&Controller:", kind_combo_control);
        table.combo(151, free_combo, kControllers, 20, "&Free:");
        table.select(152, &shape, kShapes, "&Shape:");
        // The call returns the new entry, which can still be altered until a dialog is built from
        // the table.
        table.integer(160, &locked, 0, 10, 2, "Locked:").enabled = 0;
    }
};

TEST(TableDialog, OpeningShowsEveryKindUnderItsIdentifier) {
    AllKinds v;
    RecordingPresenter presenter;
    Opened o(v.table, presenter);
    Robot& r = o.robot;
    // The focus checks below mean nothing in an inactive window, so the test stops here instead of
    // reporting misleading failures.
    ASSERT_TRUE(r.active());
    EXPECT_EQ(o.dialog->objectName(), "ALLKINDS");
    EXPECT_EQ(o.dialog->windowTitle(), "All Kinds");
    EXPECT_EQ(r.edit(101)->text(), "Piano");
    EXPECT_EQ(r.edit(101)->maxLength(), 20);
    EXPECT_EQ(r.edit(102)->text(), "40");
    EXPECT_EQ(r.edit(102)->maxLength(), 2);
    // mode 1 counts from button 110 and other_mode 0 from button 113, so 111 and 113 are the
    // checked ones.
    const bool radios[] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.radio(110 + i)->isChecked(), radios[i]) << 110 + i;
    EXPECT_TRUE(r.check(120)->isChecked());
    EXPECT_EQ(r.edit(130)->text(), "D4");
    EXPECT_EQ(r.edit(133)->text(), "C4");
    EXPECT_EQ(r.edit(140)->text(), "64");
    EXPECT_EQ(r.combo(150)->currentText(), "Breath");
    EXPECT_EQ(r.combo(150)->count(), 3);
    EXPECT_EQ(r.combo(151)->currentText(), "anything");
    EXPECT_EQ(r.combo(152)->currentIndex(), 2);
    EXPECT_FALSE(r.combo(152)->isEditable());
    EXPECT_FALSE(r.edit(160)->isEnabled());
    EXPECT_TRUE(r.edit(102)->isEnabled());
    // The first entry is a text field: it has the focus with its text selected.
    EXPECT_TRUE(r.edit(101)->hasFocus());
    EXPECT_EQ(r.edit(101)->selectedText(), "Piano");
}

// Changes nearly every kind of entry before one OK. The variables are read only after the dialog
// has closed, and the disabled entry 160 must come through with its old 9.
TEST(TableDialog, OkStoresEveryKindAndClosesWithOne) {
    AllKinds v;
    RecordingPresenter presenter;
    Opened o(v.table, presenter);
    Robot& r = o.robot;
    ASSERT_TRUE(r.active());
    r.type(101, "Strings and more strings"); // longer than the limit of 20
    r.type(102, "7");
    r.click(r.radio(112));
    r.click(r.check(120));
    // Typed in lower case, yet it matches "E4" and stores index 4.
    r.type(130, "e4");
    r.type(140, "100");
    // A combo entry stores the chosen text, here "Foot", while the select entry 152 stores the
    // chosen index.
    r.combo(150)->setCurrentIndex(2);
    r.combo(152)->setCurrentIndex(0);
    r.click_button(1);
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_FALSE(r.open());
    EXPECT_EQ(o.dialog->result(), result_ok);
    // Exactly the first 20 typed characters, which with the NUL fill name completely.
    EXPECT_STREQ(v.name, "Strings and more str");
    EXPECT_EQ(v.amount, 7);
    EXPECT_EQ(v.mode, 2);
    EXPECT_EQ(v.loud, 0);
    EXPECT_EQ(v.note, 4);
    EXPECT_EQ(v.velocity, 100);
    EXPECT_STREQ(v.controller, "Foot");
    EXPECT_EQ(v.shape, 0);
    EXPECT_EQ(v.locked, 9);
}

TEST(TableDialog, CancelAndEscapeKeepTheOldValues) {
    // Each way out gets fresh variables and a fresh dialog, so the second pass cannot profit from
    // what the first left behind.
    for (bool escape : {false, true}) {
        AllKinds v;
        RecordingPresenter presenter;
        Opened o(v.table, presenter);
        Robot& r = o.robot;
        ASSERT_TRUE(r.active());
        r.type(101, "Organ");
        r.type(102, "12");
        r.click(r.radio(110));
        r.click(r.check(120));
        r.type(130, "C#4");
        // The key goes to field 130, the one just typed into, so Escape has to work from inside an
        // edit field.
        if (escape)
            QTest::keyClick(r.edit(130), Qt::Key_Escape);
        else
            r.click_button(2);
        EXPECT_FALSE(r.open()) << escape;
        EXPECT_EQ(o.dialog->result(), result_cancel);
        EXPECT_STREQ(v.name, "Piano");
        EXPECT_EQ(v.amount, 40);
        EXPECT_EQ(v.mode, 1);
        EXPECT_EQ(v.loud, 1);
        EXPECT_EQ(v.note, 2);
    }
}

TEST(TableDialog, NumericFieldsRefuseValuesOutOfRangeAndTextThatIsNoNumber) {
    struct Case {
        int16_t minimum, maximum;
        const char* typed;
        bool accepted;
        int16_t stored;
    };
    // Text such as "abc" is tried against 0..99 on purpose: a conversion that yields 0 for a
    // non-number would pass the range check there. Blanks around a number and a leading plus are
    // accepted, an empty field is not. For refused rows the stored column is not read.
    const Case cases[] = {
        {0, 99, "99", true, 99},    {0, 99, "0", true, 0},         {0, 99, " 42 ", true, 42},
        {-5, 5, "-5", true, -5},    {-5, 5, "+3", true, 3},        {0, 99, "100", false, 0},
        {0, 99, "-1", false, 0},    {1, 10, "0", false, 0},        {0, 99, "abc", false, 0},
        {0, 99, "", false, 0},      {0, 99, "4x", false, 0},       {1, 10, "x", false, 0},
        {-99, 99, "--1", false, 0}, {0, 32767, "99999", false, 0},
    };
    for (const Case& c : cases) {
        // None of the accepted rows stores 7, so a value of 7 afterwards proves that nothing was
        // written.
        int16_t value = 7;
        // Belongs to the check box behind the numeric field. It is clicked before OK, so it turns
        // 1 only if storing got past entry 101.
        int16_t later = 0;
        DialogTable table("RANGE");
        // Six characters leave room for values beyond the range, such as "99999", so that the
        // check at OK refuses them and not the field's length limit.
        table.integer(101, &value, c.minimum, c.maximum, 6);
        table.check(102, &later);
        RecordingPresenter presenter;
        Opened o(table, presenter);
        Robot& r = o.robot;
        ASSERT_TRUE(r.active());
        r.type(101, c.typed);
        r.click(r.check(102));
        r.click_button(1);
        if (c.accepted) {
            EXPECT_TRUE(presenter.boxes.empty()) << c.typed;
            EXPECT_FALSE(r.open()) << c.typed;
            EXPECT_EQ(value, c.stored) << c.typed;
            EXPECT_EQ(later, 1) << c.typed;
            continue;
        }
        // Stops the test when no box was shown, since the next lines index the first one.
        ASSERT_EQ(presenter.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(presenter.boxes[0].text, "Out of Range.");
        EXPECT_EQ(presenter.boxes[0].title, "Virella");
        EXPECT_EQ(presenter.boxes[0].buttons, MessageButtons::ok);
        EXPECT_TRUE(r.open()) << c.typed;
        EXPECT_EQ(value, 7) << c.typed;
        EXPECT_EQ(later, 0) << c.typed << ": no later entry is stored";
        // The refused field gets the focus back with its text selected, so the user can type the
        // correction straight over it.
        EXPECT_TRUE(r.edit(101)->hasFocus()) << c.typed;
        EXPECT_EQ(r.edit(101)->selectedText(), QString::fromLatin1(c.typed)) << c.typed;
    }
}

// Storing runs in table order and is not undone when a later entry fails. With 5, "new" and 10
// entered, the first two variables already hold their new values when 10 is refused for 0..9, and
// the third keeps its 2.
TEST(TableDialog, EntriesBeforeTheFailingOneKeepTheirNewValues) {
    int16_t first = 1, second = 2;
    char text[9] = "old";
    DialogTable table("ORDER");
    table.integer(101, &first, 0, 9, 1);
    table.text(102, text, 8);
    table.integer(103, &second, 0, 9, 1);
    RecordingPresenter presenter;
    Opened o(table, presenter);
    Robot& r = o.robot;
    ASSERT_TRUE(r.active());
    r.type(101, "5");
    r.type(102, "new");
    // The entry allows one character, so "10" would be cut to a valid "1". The limit is raised on
    // the control to let a bad value reach the check.
    r.edit(103)->setMaxLength(2);
    r.type(103, "10");
    r.click_button(1);
    EXPECT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(first, 5);
    EXPECT_STREQ(text, "new");
    EXPECT_EQ(second, 2);
    // The refusal left the dialog open, so the same field can be corrected and OK pressed again.
    r.type(103, "3");
    r.click_button(1);
    EXPECT_FALSE(r.open());
    EXPECT_EQ(second, 3);
}

TEST(TableDialog, ListFieldsMatchTheirStringsWhateverTheCase) {
    struct Case {
        const char* typed;
        int index; // -1: refused with message 23
    };
    // The comparison ignores case and nothing else: "Db4" is refused although it names the same
    // pitch as C#4, and so is "C 4" with its inner blank.
    const Case cases[] = {{"c4", 0},   {"C#4", 1}, {"d#4", 3}, {"E4", 4},
                          {"Db4", -1}, {"", -1},   {"C 4", -1}};
    for (const Case& c : cases) {
        // Starts on D4, which no accepted row expects, so each of those rows has to change it.
        int16_t note = 2;
        DialogTable table("NOTE");
        table.list(101, &note, kNotes, 4);
        RecordingPresenter presenter;
        Opened o(table, presenter);
        ASSERT_TRUE(o.robot.active());
        o.robot.type(101, c.typed);
        o.robot.click_button(1);
        if (c.index >= 0) {
            EXPECT_TRUE(presenter.boxes.empty()) << c.typed;
            EXPECT_EQ(note, c.index) << c.typed;
            continue;
        }
        ASSERT_EQ(presenter.boxes.size(), 1u) << c.typed;
        EXPECT_EQ(presenter.boxes[0].text, "Invalid Entry.");
        EXPECT_EQ(presenter.boxes[0].title, "Virella");
        EXPECT_TRUE(o.robot.open());
        EXPECT_EQ(note, 2);
    }
}

TEST(TableDialog, RadioClicksActWithinTheirOwnGroup) {
    AllKinds v;
    RecordingPresenter presenter;
    Opened o(v.table, presenter);
    Robot& r = o.robot;
    ASSERT_TRUE(r.active());
    struct Step {
        int click;
        bool checked[5]; // 110..114
    };
    // The steps run one after another on a single dialog, so a row shows the state after its own
    // click and those before it. At opening 111 and 113 are checked; the clicks on 110 and 112
    // must leave 113 alone, and the click on 114 must leave 112 alone.
    const Step steps[] = {
        {110, {true, false, false, true, false}},
        {112, {false, false, true, true, false}},
        {112, {false, false, true, true, false}}, // clicking the checked button keeps it
        {114, {false, false, true, false, true}},
    };
    for (const Step& s : steps) {
        r.click(r.radio(s.click));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(r.radio(110 + i)->isChecked(), s.checked[i]) << s.click << " " << 110 + i;
    }
    // Buttons 112 and 114 are checked now, which stores 112 - 110 = 2 and 114 - 113 = 1.
    r.click_button(1);
    EXPECT_EQ(v.mode, 2);
    EXPECT_EQ(v.other_mode, 1);
}

TEST(TableDialog, FirstEntryDecidesTheInitialFocus) {
    // b is 1 so that the second radio button is the checked one: the focus must go to the checked
    // button 102, not to the group's first.
    int16_t a = 0, b = 1, c = 5;
    const char* const items[] = {"x", "y"};
    struct Case {
        const char* name;
        std::function<void(DialogTable&)> build;
        const char* focused; // nullptr: left to the system
    };
    const Case cases[] = {
        {"radio",
         [&](DialogTable& t) {
             t.radio(101, &b, 101, 102);
             t.radio(102, &b, 101, 102);
         },
         "radio 102"},
        {"check",
         [&](DialogTable& t) {
             t.check(101, &a);
             t.integer(102, &c, 0, 9, 1);
         },
         "check 101"},
        {"select",
         [&](DialogTable& t) {
             t.select(101, &a, items);
             t.integer(102, &c, 0, 9, 1);
         },
         "combo 101"},
        {"integer", [&](DialogTable& t) { t.check(100, &a); }, nullptr},
    };
    for (const Case& k : cases) {
        DialogTable table("FOCUS");
        // For the row without a focused name, the integer field is added ahead of what build adds.
        // That makes it the first entry and the check box 100 the second, and "edit 102" is
        // expected to have the focus.
        if (!k.focused) table.integer(102, &c, 0, 9, 1);
        k.build(table);
        RecordingPresenter presenter;
        Opened o(table, presenter);
        ASSERT_TRUE(o.robot.active());
        const char* expected = k.focused ? k.focused : "edit 102";
        QWidget* w = o.dialog->findChild<QWidget*>(expected);
        ASSERT_NE(w, nullptr) << k.name;
        EXPECT_TRUE(w->hasFocus()) << k.name;
    }
}

TEST(TableDialog, SpinButtonsStepTheirFieldAndWrapAtTheEnds) {
    struct Case {
        int16_t minimum, maximum;
        const char* start;
        int button; // 103 up, 104 down
        int presses;
        const char* shown;
    };
    // Stepping past an end continues at the other: 16 in 1..16 goes to 1 and then 2 in two
    // presses. Text that is no number starts at an end, the minimum for up and the maximum for
    // down. A number above the range, 50 in 0..9, steps up to the minimum.
    const Case cases[] = {
        {0, 99, "40", 103, 1, "41"},  {0, 99, "40", 104, 3, "37"}, {0, 99, "99", 103, 1, "0"},
        {0, 99, "0", 104, 1, "99"},   {1, 16, "16", 103, 2, "2"},  {1, 16, "abc", 103, 1, "1"},
        {1, 16, "abc", 104, 1, "16"}, {-3, 3, "-3", 104, 1, "3"},  {0, 9, "50", 103, 1, "0"},
    };
    for (const Case& c : cases) {
        int16_t value = 0;
        DialogTable table("SPIN");
        table.integer(102, &value, c.minimum, c.maximum, 3);
        table.spin(103, 104);
        RecordingPresenter presenter;
        Opened o(table, presenter);
        ASSERT_TRUE(o.robot.active());
        o.robot.type(102, c.start);
        for (int i = 0; i < c.presses; ++i) o.robot.press_spin(c.button);
        EXPECT_EQ(o.robot.edit(102)->text(), c.shown) << c.start << " " << c.button;
        EXPECT_EQ(value, 0) << "stepping changes only the control";
    }
}

TEST(TableDialog, SpinButtonsStepListFieldsThroughTheirStrings) {
    struct Case {
        const char* start;
        int button; // 131 up, 132 down
        const char* shown;
        int16_t variable;
    };
    // The step starts from the text in the field, not from the variable: note holds 2 throughout
    // the typing, yet "e4" stepped up wraps from index 4 to 0 and shows C4. Unlike a numeric
    // field, a list field writes its variable without waiting for OK.
    const Case cases[] = {{"D4", 131, "D#4", 3},
                          {"e4", 131, "C4", 0},
                          {"C4", 132, "E4", 4},
                          {"H2", 131, "H2", 2}}; // a text not in the list stays
    for (const Case& c : cases) {
        AllKinds v;
        RecordingPresenter presenter;
        Opened o(v.table, presenter);
        ASSERT_TRUE(o.robot.active());
        o.robot.type(130, c.start);
        o.robot.press_spin(c.button);
        EXPECT_EQ(o.robot.edit(130)->text(), c.shown) << c.start;
        EXPECT_EQ(v.note, c.variable) << c.start << ": a list step stores at once";
    }
}

TEST(TableDialog, MidiInputFillsTheFocusedLearningField) {
    struct Case {
        const char* name;
        int focus; // control clicked first
        uint16_t command;
        uint32_t param;
        int field; // field read back
        const char* shown;
    };
    // A note command carries the note in the high byte of its parameter and the velocity in the
    // low byte: 0x0364 selects name 3, D#4, and 0x0321 gives velocity 33. For a program change,
    // 0x0107 yields 7 from the low byte. A controller number picks the list item directly, so 2 is
    // Foot, and 3 lies beyond the three items and changes nothing.
    const Case cases[] = {
        {"note into its name field", 133, 1200, 0x0364, 133, "D#4"},
        {"note while elsewhere", 102, 1200, 0x0364, 133, "C4"},
        {"note beyond the last name", 133, 1200, 0x4064, 133, "C4"},
        {"velocity", 140, 1200, 0x0321, 140, "33"},
        {"velocity while elsewhere", 133, 1200, 0x0321, 140, "64"},
        {"program", 141, 1202, 0x0107, 141, "7"},
        {"program into a velocity field", 140, 1202, 0x07, 140, "64"},
        {"controller", 150, 1201, 2, 150, "Foot"},
        {"controller beyond the list", 150, 1201, 3, 150, "Breath"},
        {"controller into a plain combo", 151, 1201, 0, 151, "anything"},
    };
    for (const Case& c : cases) {
        AllKinds v;
        RecordingPresenter presenter;
        Opened o(v.table, presenter);
        Robot& r = o.robot;
        ASSERT_TRUE(r.active());
        QWidget* focus = o.dialog->control(int16_t(c.focus));
        ASSERT_NE(focus, nullptr);
        r.click(focus);
        // The result is true even in the rows where no field changes, so it cannot tell whether a
        // value was taken; the text read back below does.
        EXPECT_TRUE(o.dialog->midi_command(c.command, c.param)) << c.name;
        QWidget* field = o.dialog->control(int16_t(c.field));
        // The second cast is unchecked: a field in the cases above must be a combo box or a line
        // edit.
        const QString shown = qobject_cast<QComboBox*>(field)
                                  ? static_cast<QComboBox*>(field)->currentText()
                                  : static_cast<QLineEdit*>(field)->text();
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

TEST(TableDialog, LearnedNoteIsStoredAtOnceAndLearningFollowsTheFocus) {
    AllKinds v;
    RecordingPresenter presenter;
    Opened o(v.table, presenter);
    Robot& r = o.robot;
    ASSERT_TRUE(r.active());
    EXPECT_EQ(o.dialog->learn_target(), 101); // the first field has the focus
    r.click(r.edit(133));
    EXPECT_EQ(o.dialog->learn_target(), 133);
    // The high byte 4 selects E4. Its index reaches the variable at once, with no OK pressed.
    o.dialog->midi_command(1200, 0x0440);
    EXPECT_EQ(v.learn_note, 4);
    o.dialog->midi_command(1200, 0x7F40); // beyond the table: ignored, variable kept
    EXPECT_EQ(v.learn_note, 4);
    EXPECT_EQ(r.edit(133)->text(), "E4");
    r.click(r.check(120)); // an edit losing the focus ends its learning
    EXPECT_EQ(o.dialog->learn_target(), 0);
    r.click(r.combo(150));
    EXPECT_EQ(o.dialog->learn_target(), 150);
    QTest::keyClicks(r.combo(150), "Fo"); // typing into a combo ends it too
    EXPECT_EQ(o.dialog->learn_target(), 0);
}

TEST(TableDialog, YesAndNoButtonsCloseWithTheirIdentifiersWithoutStoring) {
    for (int id : {6, 7}) {
        int16_t value = 3;
        DialogTable table("ASK");
        table.integer(101, &value, 0, 9, 1);
        // Replaces the dialog's buttons and has to happen before Opened builds the dialog from the
        // table. Both identifiers come back as the result, and the typed 8 is dropped.
        table.look().buttons = {{6, "&Yes"}, {7, "&No"}};
        RecordingPresenter presenter;
        Opened o(table, presenter);
        ASSERT_TRUE(o.robot.active());
        o.robot.type(101, "8");
        o.robot.click_button(id);
        EXPECT_FALSE(o.robot.open());
        EXPECT_EQ(o.dialog->result(), id);
        EXPECT_EQ(value, 3);
    }
}

TEST(FarMemory, AddressesResolveOnlyInsideTheirBlock) {
    char block[16] = "abc";
    // Has no NUL within its four bytes, so string_at must return null instead of reading on past
    // the block.
    char unterminated[4] = {'x', 'y', 'z', 'w'};
    FarMemory m;
    const FarPtr a = m.map(block, sizeof block);
    const FarPtr u = m.map(unterminated, sizeof unterminated);
    struct Case {
        FarPtr at;
        uint32_t bytes;
        bool resolves;
    };
    // A range may end exactly at the block's end: offset 15 with 1 byte fits in 16, with 2 it does
    // not, and offset 16 is fine for 0 bytes. Selector 0 resolves nowhere, whatever the offset.
    const Case cases[] = {{a, 16, true},         {a.plus(15), 1, true}, {a.plus(15), 2, false},
                          {a.plus(16), 0, true}, {FarPtr{}, 1, false},  {FarPtr{0, 9}, 1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(m.resolve(c.at, c.bytes) != nullptr, c.resolves) << c.at.offset << "+" << c.bytes;
    EXPECT_STREQ(m.string_at(a), "abc");
    EXPECT_EQ(m.string_at(u), nullptr);
    // A block larger than kMaxBlock is refused by handing back selector 0, the one that resolves
    // nowhere.
    EXPECT_EQ(m.map(block, FarMemory::kMaxBlock + 1).selector, 0);
}

TEST(TableDialog, EntriesThatDoNotResolveAreShownButNeverWritten) {
    int16_t value = 4;
    DialogTable table("BROKEN");
    // Both entries are added normally and then have one address replaced by an unresolvable one:
    // the variable of 101 and the strings of 102.
    table.integer(101, &value, 0, 9, 1).variable = FarPtr{0, 200};
    table.list(102, &value, kNotes, 4).strings = FarPtr{0, 201};
    RecordingPresenter presenter;
    Opened o(table, presenter);
    ASSERT_TRUE(o.robot.active());
    EXPECT_EQ(o.robot.edit(101)->text(), "");
    o.robot.type(101, "5");
    o.robot.type(102, "C4");
    o.robot.click_button(1);
    // The single box comes from list field 102, which has no strings to match. Field 101 passes
    // without a message although its 5 cannot be stored.
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].text, "Invalid Entry.");
    EXPECT_EQ(value, 4);
}

} // namespace
