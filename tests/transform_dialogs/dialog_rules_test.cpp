// The dialogs' rules as a user meets them through the menu: fields out of range refused with
// the dialog kept open, the parameters kept from one use to the next or reset at each
// opening, note names in any letter case, spin buttons that wrap, the Slide maxima from the
// meter, and the Remap dialog's beep.
#include "transform_fixture.h"

#include "dialogs/table_dialog.h"

#include <QListWidget>
#include <QTest>

namespace virella::test {
namespace {

// One value to be refused; `field` is the number of the edit control in that dialog.
struct Refusal {
    uint16_t command;
    const char* dialog;
    int field;
    const char* text;
};

// Each value lies just outside its field's range (and fits the field's length).
const Refusal kRefusals[] = {
    {207, "QUANTIZE", 101, "-1"},    {207, "QUANTIZE", 102, "0"},  {214, "SWING", 101, "251"},
    {214, "SWING", 101, "0"},        {216, "HUMANIZE", 101, "31"}, {216, "HUMANIZE", 102, "121"},
    {216, "HUMANIZE", 103, "-1"},    {208, "SLIDE", 101, "-1"},    {208, "SLIDE", 102, "5"},
    {208, "SLIDE", 103, "480"},      {209, "LENGTH", 101, "-5"},   {209, "LENGTH", 102, "-1"},
    {210, "RECHANNEL", 101, "17"},   {210, "RECHANNEL", 101, "0"}, {212, "TRANSPOSE", 101, "128"},
    {212, "TRANSPOSE", 101, "-128"},
};

// Each case opens its dialog twice: once to try the value and once to see that it left no trace.
// Both runs end in Cancel, so the events can be checked once after the loop.
TEST_F(TransformTest, AFieldOutOfRangeIsRefusedWithTheDialogKeptOpenAndNothingStored) {
    track_1({{0x90, 61, 60, 100}, {0x80, 200, 60, 0}});
    const std::vector<Event> before = events(0);
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(std::string(r.dialog) + " field " + std::to_string(r.field) + " " + r.text);
        QString shown_before;
        bool open_after = false;
        ASSERT_TRUE(run(r.command, r.dialog, [&](QDialog& d) {
            shown_before = field(d, r.field);
            type_and_ok(d, r.field, r.text);
            // Both conditions are needed: an accepted dialog has a nonzero result, while a
            // cancelled one has result 0 just like an open one and is told apart by being hidden.
            open_after = d.isVisible() && d.result() == 0;
            click_button(d, 2);
        }));
        EXPECT_EQ(messages(), std::vector<QString>{"Out of Range."});
        EXPECT_TRUE(open_after);
        // Opened again, the field shows what it showed before: the refused text was not kept.
        QString shown_again;
        ASSERT_TRUE(run(r.command, r.dialog, [&](QDialog& d) {
            shown_again = field(d, r.field);
            click_button(d, 2);
        }));
        EXPECT_EQ(shown_again, shown_before);
    }
    EXPECT_EQ(events(0).size(), before.size());
    EXPECT_EQ(events(0)[0].time, 61u);
    EXPECT_FALSE(song().changed);
    EXPECT_FALSE(frame_->document().history().can_undo());
}

// The pair of `typed` and `next_shown` states the rule for a field: equal apart from letter case,
// the value is kept; `next_shown` equal to `initial`, the field starts afresh.
struct Parameter {
    uint16_t command;
    const char* dialog;
    int field;
    const char* initial;    // shown at the first opening
    const char* typed;      // typed there before OK
    const char* next_shown; // shown at the next opening
};

// No field appears twice, so `initial` is what an untouched field shows although the rows share
// one window. One dialog can mix both rules: Transpose keeps its note names but resets the amount
// in field 101. Note names come back in capitals, "d4" as "D4".
const Parameter kParameters[] = {
    {207, "QUANTIZE", 101, "60", "90", "90"},  {207, "QUANTIZE", 102, "100", "50", "50"},
    {214, "SWING", 101, "75", "120", "120"},   {208, "SLIDE", 101, "0", "2", "2"},
    {212, "TRANSPOSE", 102, "C3", "d4", "D4"}, {212, "TRANSPOSE", 103, "C-2", "e1", "E1"},
    {212, "TRANSPOSE", 106, "G8", "g7", "G7"}, {216, "HUMANIZE", 101, "0", "5", "0"},
    {216, "HUMANIZE", 103, "0", "60", "0"},    {209, "LENGTH", 101, "100", "50", "100"},
    {209, "LENGTH", 102, "100", "200", "100"}, {210, "RECHANNEL", 101, "1", "3", "1"},
    {212, "TRANSPOSE", 101, "0", "-3", "0"},
};

TEST_F(TransformTest, ParametersAreKeptOrStartAfreshAsEachDialogSays) {
    track_1({{0x90, 600, 60, 100}, {0x80, 700, 60, 0}});
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(std::string(p.dialog) + " field " + std::to_string(p.field));
        QString first;
        ASSERT_TRUE(run(p.command, p.dialog, [&](QDialog& d) {
            first = field(d, p.field);
            type_and_ok(d, p.field, p.typed);
            // A dialog that refused the value is still open and has to be closed for run to
            // return; the message check below then reports the refusal.
            if (d.isVisible()) click_button(d, 2);
        }));
        EXPECT_EQ(first, p.initial);
        EXPECT_EQ(messages(), std::vector<QString>{});
        QString next;
        ASSERT_TRUE(run(p.command, p.dialog, [&](QDialog& d) {
            next = field(d, p.field);
            click_button(d, 2);
        }));
        EXPECT_EQ(next, p.next_shown);
    }
}

TEST_F(TransformTest, RadioChoicesAreKeptWithTheirInitialOnesAtTheFirstOpening) {
    track_1({{0x90, 600, 60, 100}, {0x80, 700, 60, 0}});
    // Quantize: "8" and Note Coherent at first; "16T" and Duration chosen.
    ASSERT_TRUE(run(207, "QUANTIZE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 505"));
        EXPECT_TRUE(checked(d, "radio 521"));
        // One choice is changed in each of the two groups, and neither may clear the other.
        set_checked(d, "radio 504", true);
        set_checked(d, "radio 523", true);
        EXPECT_FALSE(checked(d, "radio 505")) << "one choice of a group at a time";
        // OK is what stores the choices; the next opening reads them and can end in Cancel without
        // losing them.
        click_button(d, 1);
    }));
    ASSERT_TRUE(run(207, "QUANTIZE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 504"));
        EXPECT_TRUE(checked(d, "radio 523"));
        click_button(d, 2);
    }));
    // Swing: Quarter at first; Eighth chosen. Slide: Forward; Reverse chosen.
    ASSERT_TRUE(run(214, "SWING", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 502"));
        set_checked(d, "radio 503", true);
        click_button(d, 1);
    }));
    ASSERT_TRUE(run(214, "SWING", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 503"));
        click_button(d, 2);
    }));
    ASSERT_TRUE(run(208, "SLIDE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 501"));
        set_checked(d, "radio 502", true);
        set_edit(d, 101, "0");
        click_button(d, 1);
    }));
    ASSERT_TRUE(run(208, "SLIDE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 502"));
        click_button(d, 2);
    }));
    // A Cancel keeps nothing of what was chosen.
    ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 501"));
        set_checked(d, "radio 503", true);
        // Left with Cancel after choosing 503, so the next opening must show 501 again.
        click_button(d, 2);
    }));
    ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 501"));
        click_button(d, 2);
    }));
}

TEST_F(TransformTest, NoteNamesAreTakenInAnyCaseAndOthersAreInvalid) {
    track_1({{0x90, 0, 61, 100}, {0x80, 100, 61, 0}});
    struct Case {
        const char* typed;
        bool valid;
    };
    // Key 0 spells with sharps: "Db3" names nothing there.
    const Case cases[] = {{"c#3", true}, {"C#3", true}, {"Db3", false}, {"H3", false}, {"", false}};
    // The dialog closes on a valid name and stays open on an invalid one, so its visibility after
    // OK tells the two apart. The empty text counts as invalid too, not as "no change".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool open_after = true;
        ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) {
            // Set again in each round, because a round that ends in Cancel does not keep it.
            set_checked(d, "radio 502", true);
            type_and_ok(d, 102, c.typed);
            open_after = d.isVisible();
            if (open_after) click_button(d, 2);
        }));
        EXPECT_EQ(open_after, !c.valid);
        EXPECT_EQ(messages(),
                  c.valid ? std::vector<QString>{} : std::vector<QString>{"Invalid Entry."});
    }
    // The last valid one set every pitch to C#3, which the notes already had.
    EXPECT_EQ(events(0)[0].data1, 61);
}

TEST_F(TransformTest, SpinButtonsStepAndWrapAtTheEndsOfTheRange) {
    QString up_from_top, down_from_bottom, note_up, note_down, amount_down;
    ASSERT_TRUE(run(212, "TRANSPOSE", [&](QDialog& d) {
        // The spin buttons are worked through TableDialog's command, which a plain QDialog does
        // not offer. A failed ASSERT in here leaves only the lambda; the strings then stay empty
        // and the checks after run fail as well.
        auto* t = qobject_cast<TableDialog*>(&d);
        ASSERT_NE(t, nullptr);
        // G8 is note 127 and C-2 is note 0: C#3 is 61 in the test above, five octaves up is 121
        // and six semitones more is 127. A step up from the top therefore lands on C-2, and the
        // step down leads back.
        set_edit(d, 102, "G8");
        t->command(122);
        note_up = field(d, 102);
        t->command(123);
        note_down = field(d, 102);
        // The amount wraps from -127 to 127, so its range has the same size on both sides of 0.
        set_edit(d, 101, "-127");
        t->command(121);
        amount_down = field(d, 101);
        click_button(d, 2);
    }));
    EXPECT_EQ(note_up, "C-2");
    EXPECT_EQ(note_down, "G8");
    EXPECT_EQ(amount_down, "127");
    ASSERT_TRUE(run(210, "RECHANNEL", [&](QDialog& d) {
        auto* t = qobject_cast<TableDialog*>(&d);
        ASSERT_NE(t, nullptr);
        set_edit(d, 101, "16");
        t->command(120);
        up_from_top = field(d, 101);
        // Starts from the 1 that the step up has just left in the field, so the two steps test
        // both ends of 1 to 16.
        t->command(121);
        down_from_bottom = field(d, 101);
        click_button(d, 2);
    }));
    EXPECT_EQ(up_from_top, "1");
    EXPECT_EQ(down_from_bottom, "16");
}

TEST_F(TransformTest, SlideTakesBeatsAndTicksUpToTheSongsMeter) {
    track_1({{0x90, 2000, 60, 100}, {0x80, 2100, 60, 0}});
    struct Case {
        uint16_t beats, unit;
        const char* beat_text;
        const char* tick_text;
        bool accepted;
    };
    // Beats go up to the meter's own count, so 3/4 takes 3 and refuses 4. Ticks stay below one
    // beat, whose length follows from the unit at 480 ticks a quarter: 479 is the most in 3/4, and
    // 480 / 2 - 1 = 239 in 6/8.
    const Case cases[] = {
        {3, 4, "3", "479", true}, {3, 4, "4", "0", false},   {3, 4, "0", "480", false},
        {6, 8, "6", "239", true}, {6, 8, "0", "240", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.beats) + "/" + std::to_string(c.unit) + " " + c.beat_text +
                     ":" + c.tick_text);
        // The meter is set before the dialog opens, so that the maxima are taken from it.
        set_up([&](Song& s) {
            s.songinfo.meter_beats = c.beats;
            s.songinfo.meter_unit = c.unit;
        });
        bool open_after = true;
        ASSERT_TRUE(run(208, "SLIDE", [&](QDialog& d) {
            // Forward is chosen each time, so the accepted cases move the notes to later ticks and
            // cannot push them before the start of the song.
            set_checked(d, "radio 501", true);
            set_edit(d, 101, "0");
            set_edit(d, 102, c.beat_text);
            type_and_ok(d, 103, c.tick_text);
            open_after = d.isVisible();
            if (open_after) click_button(d, 2);
        }));
        EXPECT_EQ(open_after, !c.accepted);
        EXPECT_EQ(messages(),
                  c.accepted ? std::vector<QString>{} : std::vector<QString>{"Out of Range."});
    }
}

TEST_F(TransformTest, RemapBeepsAtOkWhileAControllerListHasNoSelection) {
    track_1({{0xB3, 0, 7, 100}});
    // Beeps are counted from here on, so earlier ones do not matter. Three OKs follow: two beep
    // and keep the dialog open, the third succeeds silently, which makes the total two more.
    const int beeps = frame_->beeps();
    bool open_after_first = false, source_checked = false;
    int beeps_after_first = 0;
    ASSERT_TRUE(run(213, "REMAP", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Controller Remap");
        auto* source = d.findChild<QListWidget*>("listbox 110");
        ASSERT_NE(source, nullptr);
        // The list offers controllers 0 to 119, and a row's index is the controller's number.
        EXPECT_EQ(source->count(), 120);
        EXPECT_EQ(source->item(7)->text(), "VOLUME");
        EXPECT_EQ(source->item(3)->text(), "CONTROL CHANGE   3");
        click_button(d, 1);
        open_after_first = d.isVisible();
        beeps_after_first = frame_->beeps();
        // A pitch-bend destination needs no list; the source list still has no selection.
        set_checked(d, "radio 513", true);
        click_button(d, 1);
        // Choosing in the list checks the source's controller button.
        set_checked(d, "radio 502", true);
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the list itself. Button 502 was checked just before, so finding 501 checked afterwards
        // must be the click's doing.
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {},
                          source->visualItemRect(source->item(7)).center());
        source_checked = checked(d, "radio 501");
        click_button(d, 1);
        if (d.isVisible()) click_button(d, 2);
    }));
    EXPECT_TRUE(open_after_first);
    EXPECT_EQ(beeps_after_first, beeps + 1);
    EXPECT_EQ(frame_->beeps(), beeps + 2);
    EXPECT_TRUE(source_checked);
    ASSERT_EQ(events(0).size(), 2u);
    // Controller 7 of channel 4, status 0xB3, becomes a pitch bend on the same channel. Its value
    // 100 goes to data2, the high seven bits of the bend, and data1, the low seven, becomes 0.
    EXPECT_EQ(events(0)[0].status, 0xE3);
    EXPECT_EQ(events(0)[0].data1, 0);
    EXPECT_EQ(events(0)[0].data2, 100);
    EXPECT_EQ(frame_->document().history().undo_label(), "Remap");
    // The choice is kept for the next use.
    ASSERT_TRUE(run(213, "REMAP", [&](QDialog& d) {
        EXPECT_TRUE(checked(d, "radio 501"));
        EXPECT_TRUE(checked(d, "radio 513"));
        // The selected row is kept along with the radio buttons, so the source needs no new choice
        // at the next use.
        EXPECT_EQ(d.findChild<QListWidget*>("listbox 110")->currentRow(), 7);
        click_button(d, 2);
    }));
}

} // namespace
} // namespace virella::test
