// Cut, Copy, Paste, Clear and Delete through the Edit menu: where events land, what Undo takes
// back, the Paste dialog's refusals, and the event filter narrowing an edit.
#include "edit_fixture.h"
#include "region_dialogs/event_filter_dialog.h"
#include "track_invariants.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace virella::test {
namespace {

using editing::test::track_is_tidy;

constexpr uint32_t kBar = 1920; // 4/4 at 480 ticks per quarter

// Start times of the sounding notes in one track, on any channel. A note-on with velocity 0 counts
// as a note-off in MIDI and is left out.
std::vector<uint32_t> note_ons(const Song& s, int t) {
    std::vector<uint32_t> out;
    for (const Event& e : s.patinfo[size_t(t)].events)
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) out.push_back(e.time);
    return out;
}

void select_only(Song& s, int t) {
    for (TrkInfo& i : s.trkinfo) i.selected = 0;
    s.trkinfo[size_t(t)].selected = 1;
}

// Bars and beats count from 1, so a zero in either field is refused at OK. The dialog must stay
// open with the focus on the offending field, and the track and the undo labels must stay
// untouched.
TEST_F(EditTest, PasteIsGreyedWithAnEmptyClipboardAndRefusesBarOrBeatZero) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, track(note(0, 240), kBar));
        select_only(s, 0);
    });
    // A greyed command returns false without running, which is how the tests tell it from one that
    // ran.
    EXPECT_FALSE(frame_->command(203)) << "nothing to paste: greyed";
    // Filled directly rather than by a Copy, so that the command becomes available.
    edit().clipboard.slot[0].events = note(0, 240);
    edit().clipboard.length = kBar;
    const std::vector<Event> before = song().patinfo[0].events;
    std::vector<bool> stayed;
    std::vector<QString> focused;
    ModalScript script;
    script.then("PASTE", [&](QDialog& d) {
        for (auto [bar, beat] : {std::pair{"0", "1"}, std::pair{"2", "0"}}) {
            set_edit(d, 103, bar);
            set_edit(d, 104, beat);
            click_button(d, 1);
            stayed.push_back(d.isVisible());
            // If OK did close the dialog, the script stops here instead of pressing buttons on a
            // closed window; the shorter lists then fail the comparisons below.
            if (!d.isVisible()) return;
            focused.push_back(QApplication::focusWidget()->objectName());
        }
        click_button(d, 2);
    });
    run(203, script);
    EXPECT_EQ(messages(), (std::vector<QString>{"Out of Range.", "Out of Range."}));
    EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
    EXPECT_EQ(focused, (std::vector<QString>{"edit 103", "edit 104"}));
    EXPECT_EQ(dump(song().patinfo[0].events), dump(before));
    EXPECT_TRUE(labels.empty());
}

// The bar copied from track 0 goes to track 1, which has a note of its own in the middle of the
// target range. Merge has to keep that note, and a single Undo has to remove all three repeats.
TEST_F(EditTest, ACopiedBarPastedThreeTimesMergedLandsAtBars5To7AndUndoTakesItBack) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, track(note(0, 240), 2 * kBar));
        replace_track_events(s, 1, track(note(kBar * 5 + 100, 240, 90, 50), 7 * kBar));
        select_only(s, 0);
        // Three whole bars lie before the position, so the Paste dialog should offer bar 4, beat
        // 1.
        s.song_position = 3 * kBar;
    });
    // Both ends of a region belong to it: ticks 0 to 1919 make a clipboard length of 1920, exactly
    // one bar.
    edit().regions.add(0, kBar - 1);
    ASSERT_TRUE(frame_->command(202));
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(edit().clipboard.length, kBar);
    EXPECT_TRUE(labels.empty()) << "Copy is not recorded for undo";
    set_up([](Song& s) { select_only(s, 1); });
    const std::vector<Event> before = song().patinfo[1].events;
    bool at_position = false, repeats_one = false;
    ModalScript script;
    script.then("PASTE", [&](QDialog& d) {
        // Read before the fields are overwritten, since these are the values the dialog opened
        // with.
        at_position = edit_of(d, 103)->text() == "4" && edit_of(d, 104)->text() == "1";
        repeats_one = edit_of(d, 102)->text() == "1";
        set_checked(d, "check 101", true);
        set_edit(d, 102, "3");
        set_edit(d, 103, "5");
        click_button(d, 1);
    });
    run(203, script);
    EXPECT_TRUE(at_position) << "At opens on the song position";
    EXPECT_TRUE(repeats_one);
    // Bar 5 begins at tick 4 * 1920 = 7680, and each repeat starts one clipboard length later, at
    // 9600 and 11520. The note at 9700 was there before.
    EXPECT_EQ(note_ons(song(), 1),
              (std::vector<uint32_t>{4 * kBar, 5 * kBar, 5 * kBar + 100, 6 * kBar}));
    EXPECT_TRUE(track_is_tidy(song(), 1));
    EXPECT_EQ(labels, std::vector<std::string>{"Paste"});
    // Merge is kept for the next paste.
    bool merge_kept = false;
    ModalScript again;
    again.then("PASTE", [&](QDialog& d) {
        merge_kept = d.findChild<QAbstractButton*>("check 101")->isChecked();
        click_button(d, 2);
    });
    run(203, again);
    EXPECT_TRUE(merge_kept);
    ASSERT_TRUE(frame_->command(200));
    EXPECT_EQ(dump(song().patinfo[1].events), dump(before));
}

// The track holds notes only, so a filter for system exclusive events matches nothing. The command
// is not greyed and still returns true; the failure is told by the message alone.
TEST_F(EditTest, CopyOfNothingInScopeWarnsUnderTheProgramsName) {
    open_window();
    set_up([](Song& s) {
        replace_track_events(s, 0, track(note(0, 240), kBar));
        select_only(s, 0);
    });
    edit().filter.kind = editing::FilterKind::system_exclusive;
    ASSERT_TRUE(frame_->command(202));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text,
              "Warning, nothing was copied. Check the Event Filter for proper setting. ");
    EXPECT_EQ(presenter_.shown[0].title, "Virella");
    EXPECT_FALSE(frame_->command(203)) << "the clipboard is still empty";
}

// Cut leaves the time it empties, while Delete moves what follows forward to fill it. Running both
// on one track shows the difference.
TEST_F(EditTest, CutCopiesAndRemovesTheRegionAndDeleteClosesTheGap) {
    open_window();
    std::vector<Event> events = note(0, 240);
    for (uint32_t t : {kBar, 3 * kBar, 4 * kBar, 5 * kBar}) {
        const std::vector<Event> n = note(t, 120);
        events.insert(events.end(), n.begin(), n.end());
    }
    set_up([&](Song& s) {
        replace_track_events(s, 0, track(events, 6 * kBar));
        select_only(s, 0);
    });
    // Ticks 1920 to 2399 take in the note at 1920 and its note-off at 2040, hence the two events
    // on the clipboard. The later notes stay where they are.
    edit().regions.add(kBar, 1 * kBar + 479);
    ASSERT_TRUE(frame_->command(201));
    EXPECT_EQ(note_ons(song(), 0), (std::vector<uint32_t>{0, 3 * kBar, 4 * kBar, 5 * kBar}));
    EXPECT_EQ(edit().clipboard.slot[0].events.size(), 2u);
    // The region 2:1:0..4:1:0: its ends are inside, later events move two bars back.
    edit().regions.clear();
    edit().regions.add(kBar, 3 * kBar);
    ASSERT_TRUE(frame_->command(215));
    // The note at 5760 sits on the region's last tick and goes too. The shift is 5760 - 1920 =
    // 3840 ticks, so 7680 becomes 3840 and 9600 becomes 5760.
    EXPECT_EQ(note_ons(song(), 0), (std::vector<uint32_t>{0, 2 * kBar, 3 * kBar}));
    EXPECT_TRUE(track_is_tidy(song(), 0));
    EXPECT_EQ(labels, (std::vector<std::string>{"Cut", "Delete"}));
}

// No region is set, so the filter alone tells the two notes apart: velocity 110 is greater than
// 100 and is cleared, 90 is not.
TEST_F(EditTest, TheFilterSetInItsDialogNarrowsClearToTheLoudNotes) {
    open_window();
    std::vector<Event> events = note(0, 240, 90);
    const std::vector<Event> loud = note(480, 240, 110, 62);
    events.insert(events.end(), loud.begin(), loud.end());
    set_up([&](Song& s) {
        replace_track_events(s, 0, track(events, kBar));
        select_only(s, 0);
    });
    ModalScript script;
    script.then("EVTFILTER", [](QDialog& d) {
        auto* kind = d.findChild<QComboBox*>("combo 101");
        kind->setFocus();
        // The lists are worked by counting key presses from the first item, so this relies on the
        // dialog opening with the default filter and on the order of the items.
        QTest::keyClick(kind, Qt::Key_Down); // Notes
        auto* velocity = d.findChild<QComboBox*>(
            QStringLiteral("combo %1").arg(region_dialogs::EventFilterDialog::compare_id(1)));
        velocity->setFocus();
        for (int i = 0; i < 4; ++i) QTest::keyClick(velocity, Qt::Key_Down); // Greater Than
        set_edit(d, region_dialogs::EventFilterDialog::low_id(1), "100");
        click_button(d, 1);
    });
    run(205, script);
    ASSERT_TRUE(frame_->command(204));
    EXPECT_EQ(note_ons(song(), 0), std::vector<uint32_t>{0});
    EXPECT_TRUE(track_is_tidy(song(), 0));
    EXPECT_EQ(labels, std::vector<std::string>{"Clear"});
}

} // namespace
} // namespace virella::test
