// The table-driven event dialogs' rules: values out of range refused with the dialog kept
// open, the time checked against the meter of the typed bar, pitch bend's extremes, a bad
// controller name that answers nothing, and spin buttons that step by one and wrap.
#include "event_dialogs_fixture.h"

#include <QComboBox>
#include <QTest>

namespace virella::test {
namespace {

// Drives the table-driven dialogs and the Note dialog by typing into numbered fields and clicking
// numbered buttons, then compares the returned event, the field texts and the messages shown.
// Button 1 is OK and button 2 closes without an answer. What the dialog looks like must be read
// inside the callback given to edit, since the dialog is gone once edit returns. The presenter
// collects messages across calls, so loops that expect one message clear it at the start of a
// round.
uint8_t status_of(const char* dialog) {
    const std::string n = dialog;
    if (n == "NOTE") return 0x90;
    if (n == "KEYAFTTOUCH") return 0xA0;
    if (n == "CONTCHANGE") return 0xB0;
    if (n == "PROGCHANGE") return 0xC0;
    if (n == "CHANAFTTOUCH") return 0xD0;
    // Any name not matched above gets the pitch bend status, so a new dialog in the tables needs
    // its own line here.
    return 0xE0;
}

struct Refusal {
    const char* dialog;
    int field;
    const char* text;
    const char* bar; // typed into the bar first
    const char* message;
};

// The rows sit just outside a limit where there is one: tick 480 when a quarter-note beat has
// ticks 0 to 479, channels 0 and 17 around 1 to 16, bends 8192 and -8193 around -8192 to 8191.
// Beat 4 is refused in bar 2 though bar 1 has a beat 4, which shows that the typed bar picks the
// meter.
const Refusal kRefusals[] = {
    {"CHANAFTTOUCH", 101, "0", "1", "Out of Range."},
    {"CHANAFTTOUCH", 102, "5", "1", "Out of Range."},
    {"CHANAFTTOUCH", 102, "4", "2", "Out of Range."}, // bar 2 is in 3/4
    {"PROGCHANGE", 103, "480", "1", "Out of Range."},
    {"PROGCHANGE", 104, "17", "1", "Out of Range."},
    {"PROGCHANGE", 104, "0", "1", "Out of Range."},
    {"CHANAFTTOUCH", 105, "128", "1", "Out of Range."},
    {"PROGCHANGE", 105, "-1", "1", "Out of Range."},
    {"KEYAFTTOUCH", 105, "H2", "1", "Invalid Entry."},
    {"KEYAFTTOUCH", 106, "200", "1", "Out of Range."},
    {"CONTCHANGE", 106, "128", "1", "Out of Range."},
    {"PITCHBEND", 105, "8192", "1", "Out of Range."},
    {"PITCHBEND", 105, "-8193", "1", "Out of Range."},
    {"PITCHBEND", 105, "x", "1", "Out of Range."},
};

TEST_F(EventDialogTest, AValueOutOfRangeIsRefusedWithTheDialogKeptOpen) {
    meter_change_at_bar_2();
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(std::string(r.dialog) + " " + std::to_string(r.field) + " '" + r.text +
                     "' at bar " + r.bar);
        presenter.shown.clear();
        bool open = false, focused = false;
        QString selected;
        // Data bytes 60 and 64 are valid in all these dialogs, so the field typed below is the one
        // at fault and the message can be tied to it.
        const EventFields initial{status_of(r.dialog), 0, 60, 64, 0};
        const auto answer = edit(initial, r.dialog, [&](QDialog& d) {
            // The bar goes in first. When the row tests field 101 itself, the second set_edit
            // replaces it with the bad value.
            set_edit(d, 101, r.bar);
            set_edit(d, r.field, r.text);
            click_button(d, 1);
            // Read between the two clicks: after OK has refused and before button 2 closes the
            // dialog. The bad text must have the focus and be wholly selected, so that typing
            // replaces it.
            open = d.isVisible();
            focused = d.focusWidget() == edit_of(d, r.field);
            selected = edit_of(d, r.field)->selectedText();
            click_button(d, 2);
        });
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(texts(), std::vector<QString>{r.message});
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        EXPECT_EQ(selected, QString::fromLatin1(r.text));
    }
}

// An event past bar 999 shows its bar whole; OK refuses it instead of moving the event to
// the bar of the first three digits.
TEST_F(EventDialogTest, AnEventPastBar999IsRefusedNotMovedToAnotherBar) {
    struct Case {
        const char* dialog;
        uint8_t status;
        const char* message;
    };
    const Case cases[] = {{"NOTE", 0x90, "Invalid Entry."},
                          {"CHANAFTTOUCH", 0xD0, "Out of Range."},
                          {"PITCHBEND", 0xE0, "Out of Range."}};
    // Bars count from 1, so bar 1200 starts after 1199 bars of 4 x 480 = 1920 ticks. Cut to three
    // digits it would read 120, a valid bar, and the event would move there unnoticed.
    const uint32_t bar_1200 = 1199u * 1920;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        presenter.shown.clear();
        QString shown;
        const auto answer = edit({c.status, bar_1200, 60, 64, 480}, c.dialog, [&](QDialog& d) {
            shown = text_of(d, 101);
            click_button(d, 1);
            // The click is conditional so that the test also ends when OK wrongly accepts the bar;
            // the expectations below then report it.
            if (d.isVisible()) click_button(d, 2);
        });
        EXPECT_EQ(shown, "1200");
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(texts(), std::vector<QString>{c.message});
    }
}

TEST_F(EventDialogTest, ABarOfAnotherMeterTakesTheBeatsOfThatMeter) {
    song.metermap.reset(3, 4);
    song.metermap.entries[1] = MeterEntry{2, 5, 8}; // 5/8 from bar 2: beats of 240 ticks
    song.metermap.count = 2;
    const auto answer = edit({0xD0, 0, 0, 0, 0}, "CHANAFTTOUCH", [&](QDialog& d) {
        type_all(d, {{101, "2"}, {102, "5"}, {103, "239"}});
        click_button(d, 1);
    });
    EXPECT_TRUE(presenter.shown.empty());
    ASSERT_TRUE(answer.has_value());
    // Bar 1 in 3/4 takes 3 x 480 = 1440 ticks, and four beats of 240 plus 239 lead to 2639, the
    // last tick of bar 2. Beat 5 exists only under the 5/8 meter, so reading the meter of the
    // event's old bar would refuse it.
    EXPECT_EQ(answer->time, 1440u + 4 * 240 + 239);
}

TEST_F(EventDialogTest, PitchBendCoversItsRangeOverTheTwoDataBytes) {
    struct Bend {
        uint8_t data1, data2;
        const char* shown;
        const char* typed;
        uint8_t answer1, answer2;
    };
    // The shown value is data1 + 128 x data2 - 8192. Bytes 1 and 64 give 1 + 8192 - 8192 = 1.
    // Typing -1 means 8191 = 63 x 128 + 127, so the answer is 127 and 63; 8064 means 16256 = 127 x
    // 128, so the low byte is 0.
    const Bend bends[] = {
        {0, 64, "0", "-8192", 0, 0},        {0, 0, "-8192", "8191", 127, 127},
        {127, 127, "8191", "0", 0, 64},     {1, 64, "1", "-1", 127, 63},
        {0x7F, 0x3F, "-1", "8064", 0, 127},
    };
    for (const Bend& b : bends) {
        SCOPED_TRACE(b.typed);
        QString shown;
        const auto answer = edit({0xE0, 0, b.data1, b.data2, 0}, "PITCHBEND", [&](QDialog& d) {
            shown = text_of(d, 105);
            set_edit(d, 105, b.typed);
            click_button(d, 1);
        });
        EXPECT_EQ(shown, b.shown);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->data1, b.answer1);
        EXPECT_EQ(answer->data2, b.answer2);
    }
    EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(EventDialogTest, ABadControllerNameAnswersNothingAfterTheDialogHasClosed) {
    // Near misses: a letter too many, nothing at all, a controller number after a single space,
    // and a leading space. The name has to match as typed, without trimming or completion.
    const char* const bad[] = {"VOLUMEX", "", "CONTROL CHANGE 3", " VOLUME"};
    for (const char* name : bad) {
        SCOPED_TRACE(name);
        presenter.shown.clear();
        presenter.dialog_open.clear();
        bool closed_by_ok = false;
        const auto answer = edit({0xB2, 1000, 7, 100, 0}, "CONTCHANGE", [&](QDialog& d) {
            // The time and channel changed too: neither may reach the event.
            type_all(d, {{101, "5"}, {104, "9"}, {106, "1"}});
            auto* combo = d.findChild<QComboBox*>("combo 105");
            combo->lineEdit()->selectAll();
            // Delete empties the field on its own account, because for the empty name keyClicks
            // sends no key at all.
            QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
            QTest::keyClicks(combo->lineEdit(), name);
            click_button(d, 1);
            closed_by_ok = !d.isVisible();
        });
        EXPECT_TRUE(closed_by_ok);
        EXPECT_FALSE(answer.has_value());
        EXPECT_EQ(texts(), std::vector<QString>{"Bad controller name."});
        // One entry of false means that one message came and that no dialog was open at that
        // moment, unlike the refusals above, which keep theirs open.
        EXPECT_EQ(presenter.dialog_open, std::vector<bool>{false});
    }
}

// In the rows below an even button number steps up and an odd one down. The ends differ by dialog:
// velocity in NOTE field 105 wraps from 127 to 1, while pressure in CHANAFTTOUCH field 105 wraps
// from 127 to 0. Text that is not a number, such as the bar \"x\", ends at 1 after a step up.
struct Spin {
    const char* dialog;
    int field;
    int spin; // the button clicked
    const char* from;
    const char* to;
};

// Table dialogs: time 101..103 with spins 120..125, channel 104 with 126/127, then their own
// fields. The Note dialog: fields 101..109 with spins 120 + 2 x (field - 101).
const Spin kSpins[] = {
    {"NOTE", 105, 128, "127", "1"},
    {"NOTE", 105, 129, "1", "127"},
    {"NOTE", 105, 128, "64", "65"},
    {"NOTE", 104, 126, "G8", "C-2"},
    {"NOTE", 104, 127, "C-2", "G8"},
    {"NOTE", 104, 126, "b3", "C4"},
    {"NOTE", 109, 136, "16", "1"},
    {"NOTE", 103, 124, "479", "0"},
    {"NOTE", 102, 123, "1", "4"},
    {"NOTE", 107, 133, "0", "4"},
    {"NOTE", 106, 130, "999", "0"},
    {"NOTE", 101, 120, "x", "1"},
    {"PITCHBEND", 105, 128, "8191", "-8192"},
    {"PITCHBEND", 105, 129, "-8192", "8191"},
    {"CHANAFTTOUCH", 104, 127, "1", "16"},
    {"CHANAFTTOUCH", 105, 128, "127", "0"},
    {"CONTCHANGE", 106, 128, "127", "0"},
    {"KEYAFTTOUCH", 105, 128, "G8", "C-2"},
    {"KEYAFTTOUCH", 106, 131, "0", "127"},
    {"PROGCHANGE", 101, 120, "999", "1"},
    {"PROGCHANGE", 102, 123, "1", "4"},
    {"PROGCHANGE", 103, 124, "479", "0"},
};

TEST_F(EventDialogTest, SpinButtonsStepByOneAndWrapAtTheEndsOfTheRange) {
    for (const Spin& s : kSpins) {
        SCOPED_TRACE(std::string(s.dialog) + " spin " + std::to_string(s.spin) + " from " + s.from);
        QString after;
        // The event starts at time 0 in a 4/4 bar, which is why stepping beat 1 down gives 4.
        edit({status_of(s.dialog), 0, 60, 64, 480}, s.dialog, [&](QDialog& d) {
            set_edit(d, s.field, s.from);
            click_spin(d, s.spin);
            after = text_of(d, s.field);
            click_button(d, 2);
        });
        EXPECT_EQ(after, s.to);
    }
}

} // namespace
} // namespace virella::test
