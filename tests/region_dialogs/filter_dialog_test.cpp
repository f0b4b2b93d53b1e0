// The Event Filter dialog on the screen: relabelling by kind, the comparisons enabling their
// fields, the checks at OK, New, Cancel, the note-name spins and MIDI learn from the frame.
#include "edit_fixture.h"
#include "region_dialogs/event_filter_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTest>

namespace virella::test {
namespace {

using editing::Compare;
using editing::FilterKind;
using region_dialogs::EventFilterDialog;

// Chooses an item of a closed list with the keyboard, as a person would.
void choose(QDialog& d, int id, int index) {
    // Home comes first so that the count of Down presses starts at the top whatever item was
    // chosen before. A failed ASSERT leaves only this helper, not the calling test.
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("combo %1").arg(id));
    ASSERT_NE(combo, nullptr) << id;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentIndex(), index);
}

// What one group of the dialog displays. Hidden groups are stored with empty texts, so two of them
// compare equal whatever their fields still contain.
struct GroupShown {
    bool shown;
    QString title, low, high;
    bool operator==(const GroupShown&) const = default;
};
// Lets a failed comparison print the group in readable form.
std::ostream& operator<<(std::ostream& os, const GroupShown& g) {
    return os << (g.shown ? "shown " : "hidden ") << g.title.toStdString() << " "
              << g.low.toStdString() << ".." << g.high.toStdString();
}

std::vector<GroupShown> groups(QDialog& d) {
    std::vector<GroupShown> out;
    for (int g = 0; g < 4; ++g) {
        // Object names number the groups from 1, while low_id and high_id take them from 0.
        auto* box = d.findChild<QGroupBox*>(QStringLiteral("group %1").arg(g + 1));
        // isHidden reports that the box itself was hidden, independent of whether its parent is on
        // the screen.
        if (box->isHidden()) {
            out.push_back({false, {}, {}, {}});
            continue;
        }
        out.push_back({true, box->title(), edit_of(d, EventFilterDialog::low_id(g))->text(),
                       edit_of(d, EventFilterDialog::high_id(g))->text()});
    }
    return out;
}

// The same four groups serve every kind of event, with titles and bounds replaced by the choice.
// Notes use all four, kind 4 only the first and the last, and kind 7 none. The kinds are chosen
// one after another in a single dialog, so a group hidden by one choice could not go unnoticed in
// the next.
TEST_F(EditTest, ChoosingAKindRelabelsTheGroupsAndLoadsItsBounds) {
    open_window();
    struct Case {
        int kind;
        std::vector<GroupShown> expected;
    } cases[] = {
        {1,
         {{true, "Pitch", "C-2", "G?"},
          {true, "Velocity", "1", "127"},
          {true, "Duration", "0", "65535"},
          {true, "Channel", "1", "16"}}},
        {4,
         {{true, "Amount", "-8192", "8191"},
          {false, {}, {}, {}},
          {false, {}, {}, {}},
          {true, "Channel", "1", "16"}}},
        {7, {{false, {}, {}, {}}, {false, {}, {}, {}}, {false, {}, {}, {}}, {false, {}, {}, {}}}},
    };
    // Collected while the dialog is open and compared after it has closed.
    std::vector<std::vector<GroupShown>> seen;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        for (const Case& c : cases) {
            choose(d, EventFilterDialog::id_kind, c.kind);
            seen.push_back(groups(d));
        }
        click_button(d, 2);
    });
    run(205, script);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << i;
}

// Group 3 is the channel, whose bounds run from 1 to 16. OK with 17 must show one message, keep
// the dialog open and select the bad text, ready to be typed over.
TEST_F(EditTest, AChannelOf17IsRefusedWithTheFocusOnItsFieldAndCancelKeepsTheFilter) {
    open_window();
    const int high = EventFilterDialog::high_id(3), low = EventFilterDialog::low_id(3);
    bool disabled_at_all = false, high_enabled_inside = false, stayed = false, focused = false;
    QString selected;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        disabled_at_all = !edit_of(d, low)->isEnabled() && !edit_of(d, high)->isEnabled();
        choose(d, EventFilterDialog::compare_id(3), int(Compare::inside));
        high_enabled_inside = edit_of(d, low)->isEnabled() && edit_of(d, high)->isEnabled();
        set_edit(d, high, "17");
        click_button(d, 1);
        stayed = d.isVisible();
        focused = QApplication::focusWidget() == edit_of(d, high);
        selected = edit_of(d, high)->selectedText();
        click_button(d, 2);
    });
    run(205, script);
    EXPECT_TRUE(disabled_at_all) << "All uses neither bound";
    EXPECT_TRUE(high_enabled_inside);
    EXPECT_EQ(messages(), std::vector<QString>{"Out of Range."});
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    EXPECT_EQ(selected, "17");
    // The dialog had Inside and 17 on show when it was left, so these values prove that edits
    // reach the filter only through an accepted OK.
    EXPECT_EQ(edit().filter.channel, Compare::all) << "Cancel kept the old filter";
    EXPECT_EQ(edit().filter.channel_high, 16);
}

// The beat fields can be used only while the switch is on. A refusal must not lose the other
// entries: the window of 30 is typed before the first OK and stored by the second.
TEST_F(EditTest, BeatSwitchesTheWindowsFieldsAndABeatOfZeroIsRefused) {
    open_window();
    std::vector<bool> enabled;
    QString focused;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        enabled.push_back(edit_of(d, EventFilterDialog::id_beat_from)->isEnabled());
        set_checked(d, "check 150", true);
        enabled.push_back(edit_of(d, EventFilterDialog::id_beat_from)->isEnabled());
        set_edit(d, EventFilterDialog::id_beat_to, "0");
        set_edit(d, EventFilterDialog::id_window, "30");
        click_button(d, 1);
        // Once the dialog has closed there may be no focus widget to ask for its name.
        if (!d.isVisible()) return;
        focused = QApplication::focusWidget()->objectName();
        set_edit(d, EventFilterDialog::id_beat_to, "2");
        click_button(d, 1);
    });
    run(205, script);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(messages(), std::vector<QString>{"Out of Range."});
    // The name of the id_beat_to field, the one that held the zero.
    EXPECT_EQ(focused, "edit 154");
    EXPECT_TRUE(edit().filter.beat_window);
    EXPECT_EQ(edit().filter.beat_to, 2);
    EXPECT_EQ(edit().filter.window, 30);
}

TEST_F(EditTest, NewResetsEveryFieldButTheBeatWindowsSwitch) {
    open_window();
    // A reference into the edit state: the values set here are what the dialog opens on, and the
    // checks at the end read what its OK wrote back.
    editing::EventFilter& f = edit().filter;
    f.kind = FilterKind::notes;
    f.data2 = Compare::greater_than;
    f.data2_low = 100;
    f.beat_window = true;
    f.beat_to = 2;
    f.window = 30;
    bool velocity_shown = false, reset_shown = false;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        velocity_shown = edit_of(d, EventFilterDialog::low_id(1))->text() == "100";
        // A mnemonic presses its button a moment later, as a click shows it.
        QTest::keyClick(&d, Qt::Key_N, Qt::AltModifier);
        auto* kind = d.findChild<QComboBox*>("combo 101");
        // Waits for the kind to go from Notes back to the first item. Pressing OK before that
        // would store the old filter.
        reset_shown = QTest::qWaitFor([&] { return kind->currentIndex() == 0; }, 2000);
        click_button(d, 1);
    });
    run(205, script);
    EXPECT_TRUE(velocity_shown) << "the dialog opens on the filter in force";
    EXPECT_TRUE(reset_shown) << "Alt+N shows the new filter";
    EXPECT_EQ(f.kind, FilterKind::all);
    EXPECT_EQ(f.data2, Compare::all);
    EXPECT_EQ(f.data2_low, 0);
    EXPECT_EQ(f.duration_high, 65535u);
    // The switch stays on although the beat and window values beside it return to 4 and 240.
    EXPECT_TRUE(f.beat_window);
    EXPECT_EQ(f.beat_to, 4);
    EXPECT_EQ(f.window, 240);
}

// A played note fills just the field with the focus: a pitch field takes the key, a velocity field
// takes the velocity, and the channel field ignores it.
TEST_F(EditTest, ANotePlayedIntoAFocusedDataFieldFillsItAndNoOtherField) {
    open_window();
    edit().filter.kind = FilterKind::notes;
    // Comparisons other than All enable the bound fields; a disabled field could not take the
    // focus, and so no note either.
    edit().filter.data1 = Compare::inside;
    edit().filter.data2 = Compare::equal;
    QString pitch, velocity, channel;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        edit_of(d, EventFilterDialog::low_id(0))->setFocus();
        // The key is in the second byte and the velocity in the lowest, so this is key 64, shown
        // as E3, with velocity 90.
        frame_->midi_to_active_window(1200, (64u << 8) | 90);
        pitch = edit_of(d, EventFilterDialog::low_id(0))->text();
        edit_of(d, EventFilterDialog::low_id(1))->setFocus();
        frame_->midi_to_active_window(1200, (61u << 8) | 77);
        velocity = edit_of(d, EventFilterDialog::low_id(1))->text();
        choose(d, EventFilterDialog::compare_id(3), int(Compare::equal));
        edit_of(d, EventFilterDialog::low_id(3))->setFocus();
        frame_->midi_to_active_window(1200, (62u << 8) | 50);
        channel = edit_of(d, EventFilterDialog::low_id(3))->text();
        click_button(d, 1);
    });
    run(205, script);
    EXPECT_EQ(pitch, "E3");
    EXPECT_EQ(velocity, "77");
    EXPECT_EQ(channel, "1") << "the channel field takes nothing from MIDI";
    // Still 64 after two more notes with keys 61 and 62, since neither was played with the focus
    // on the pitch field.
    EXPECT_EQ(edit().filter.data1_low, 64);
    EXPECT_EQ(edit().filter.data2_low, 77);
}

// The bounds start at the two ends of the range, 0 and 139. One press down from 0 must give the
// highest name, and one press up from 139 the lowest.
TEST_F(EditTest, TheNoteNameSpinsWrapBetweenTheLowestAndHighestKey) {
    open_window();
    edit().filter.kind = FilterKind::key_after_touch;
    edit().filter.data1 = Compare::inside;
    edit().filter.data1_low = 0;
    edit().filter.data1_high = 139;
    QString low, high;
    ModalScript script;
    script.then("EVTFILTER", [&](QDialog& d) {
        const int lo = EventFilterDialog::low_id(0), hi = EventFilterDialog::high_id(0);
        // The button ids are offset from their field's id, by 2 for the low field and by 1 for the
        // high one.
        QTest::mouseClick(d.findChild<QWidget*>(QStringLiteral("IncButton %1").arg(lo + 2)),
                          Qt::LeftButton);
        QTest::mouseClick(d.findChild<QWidget*>(QStringLiteral("IncButton %1").arg(hi + 1)),
                          Qt::LeftButton);
        low = edit_of(d, lo)->text();
        high = edit_of(d, hi)->text();
        // Leaves through Cancel, because the bounds are now crossed and only the displayed names
        // matter here.
        click_button(d, 2);
    });
    run(205, script);
    EXPECT_EQ(low, "G?");
    EXPECT_EQ(high, "C-2");
}

} // namespace
} // namespace virella::test
