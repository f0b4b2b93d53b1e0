// Mark To Start, Mark To End, Mark All, the Region Edit dialog and Delete's refusal with two
// regions, driven through the frame's commands and the dialogs on the screen.
#include "edit_fixture.h"
#include "region_dialogs/regions_dialog.h"

#include <QPushButton>
#include <QTest>

namespace virella::test {
namespace {

using editing::kSongEnd;

// Positions in the tests are built from this, with bars counted from 0 in the sums but from 1 on
// the screen: 3 * kBar + 480 is 6240, the second beat of bar 4.
constexpr uint32_t kBar = 1920; // 4/4 at 480 ticks per quarter

// Gives a null string when the list is missing or too short, so a wrong dialog shows up as a
// failed comparison and not as a crash inside the modal step.
QString line(QDialog& d, int row) {
    auto* list = d.findChild<QListWidget*>("listbox 101");
    return list && row < list->count() ? list->item(row)->text() : QString();
}

// 704 marks from tick 0 to the song position, 705 from the position to kSongEnd, and 706 leaves no
// region, so its start and end in the table are not compared.
TEST_F(EditTest, TheMarkCommandsSetOneRegionFromOrToThePositionOrNone) {
    open_window();
    struct Case {
        uint16_t command;
        uint16_t count;
        uint32_t start, end;
    } cases[] = {{704, 1, 0, 3 * kBar + 480}, {705, 1, 3 * kBar + 480, kSongEnd}, {706, 0, 0, 0}};
    for (const Case& c : cases) {
        // Two regions stand before each command, so a count of 1 afterwards shows that the old
        // ones were replaced and not added to. Clearing first drops what the previous case left
        // behind.
        edit().regions.clear();
        edit().regions.add(10, 20);
        edit().regions.add(30, 40);
        set_up([](Song& s) { s.song_position = 3 * kBar + 480; });
        ASSERT_TRUE(frame_->command(c.command));
        // This has to stop the test on a wrong count, because the lines below read entry 0.
        ASSERT_EQ(edit().regions.count, c.count) << c.command;
        if (c.count) {
            EXPECT_EQ(edit().regions.start[0], c.start) << c.command;
            EXPECT_EQ(edit().regions.end[0], c.end) << c.command;
        }
    }
}

// The position is 2 * 1920 + 480 + 7 = 4327 ticks, shown as bar 3, beat 2, tick 7. The open end
// has no bar of its own, so the list shows 888:88:888 for it.
TEST_F(EditTest, MarkToEndShowsItsEndAs888InTheRegionEditList) {
    open_window();
    set_up([](Song& s) { s.song_position = 2 * kBar + 480 + 7; });
    ASSERT_TRUE(frame_->command(705));
    QString shown;
    ModalScript script;
    script.then("REGIONS", [&](QDialog& d) {
        shown = line(d, 0);
        click_button(d, 1);
    });
    run(703, script);
    EXPECT_EQ(shown, "  3:02:007\t888:88:888");
}

// The start typed is bar 5, tick 4 * 1920 = 7680, and the end is bar 3 beat 2, tick 2 * 1920 + 480
// = 4320. The end is raised to the start, so both are stored as 7680 and both columns read
// 5:01:000.
TEST_F(EditTest, AnAddedRegionWhoseEndIsBeforeItsStartIsOneTickAtTheStart) {
    open_window();
    QString shown;
    bool from_at_first_bar = false;
    ModalScript script;
    // The steps follow the order in which the dialogs come up: the list, the edit dialog opened by
    // Add, then the list again once the edit is accepted.
    script.then("REGIONS", [](QDialog& d) { click_button(d, 102); })
        .then("EDIT_REGION",
              [&](QDialog& d) {
                  // Edits 101 to 103 hold the start's bar, beat and tick, and those from 104 on
                  // hold the end's. Bars and beats count from 1 but ticks from 0.
                  from_at_first_bar = edit_of(d, 101)->text() == "1" &&
                                      edit_of(d, 102)->text() == "1" &&
                                      edit_of(d, 103)->text() == "0";
                  set_edit(d, 101, "5");
                  set_edit(d, 104, "3");
                  set_edit(d, 105, "2");
                  click_button(d, 1);
              })
        .then("REGIONS", [&](QDialog& d) {
            shown = line(d, 0);
            click_button(d, 1);
        });
    run(703, script);
    EXPECT_TRUE(from_at_first_bar) << "Add opens at 1:1:0";
    ASSERT_EQ(edit().regions.count, 1);
    EXPECT_EQ(edit().regions.start[0], 4 * kBar);
    EXPECT_EQ(edit().regions.end[0], 4 * kBar);
    EXPECT_EQ(shown, "  5:01:000\t  5:01:000");
}

// Three beeps are expected: one for Edit and one for Delete with no row selected, and one for the
// edit that puts the end before the start. Unlike a reversed Add, that edit leaves the region as
// it was.
TEST_F(EditTest, EditAndDeleteBeepWithoutASelectionAndAReversedEditIsRefused) {
    open_window();
    edit().regions.add(kBar, 2 * kBar);
    edit().regions.add(4 * kBar, 5 * kBar);
    QStringList lines;
    ModalScript script;
    script
        .then("REGIONS",
              [](QDialog& d) {
                  click_button(d, 103); // Edit: nothing selected
                  click_button(d, 104); // Delete: nothing selected
                  d.findChild<QListWidget*>("listbox 101")->setCurrentRow(1);
                  // A mnemonic presses its button a moment later, as a click shows it.
                  QTest::keyClick(&d, Qt::Key_D, Qt::AltModifier);
                  auto* list = d.findChild<QListWidget*>("listbox 101");
                  // The second region has to be gone before row 0 is selected and edited. The wait
                  // runs the event loop so that the delayed button press can arrive, and gives up
                  // after two seconds.
                  if (!QTest::qWaitFor([&] { return list->count() == 1; }, 2000)) return;
                  d.findChild<QListWidget*>("listbox 101")->setCurrentRow(0);
                  click_button(d, 103);
              })
        .then("EDIT_REGION",
              [](QDialog& d) {
                  // The region runs from bar 2 to bar 3, so an end in bar 1 falls at tick 0,
                  // before its start at 1920.
                  set_edit(d, 104, "1"); // the end before the start
                  click_button(d, 1);
              })
        .then("REGIONS", [&](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("listbox 101");
            for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
            click_button(d, 1);
        });
    run(703, script);
    EXPECT_EQ(frame_->beeps(), 3);
    ASSERT_EQ(edit().regions.count, 1) << "Alt+D deleted the second region";
    EXPECT_EQ(edit().regions.start[0], kBar);
    EXPECT_EQ(edit().regions.end[0], 2 * kBar);
    EXPECT_EQ(lines, QStringList{"  2:01:000\t  3:01:000"});
}

// The bar field can show the open end only as 999. With the end's fields left alone, accepting the
// dialog must keep kSongEnd and not store the tick of bar 999. Just the start moves, from bar 3 to
// bar 2.
TEST_F(EditTest, EditingTheStartOfARegionOpenToTheEndKeepsItOpen) {
    open_window();
    set_up([](Song& s) { s.song_position = 2 * kBar; });
    ASSERT_TRUE(frame_->command(705));
    QString to_bar;
    ModalScript script;
    script
        .then("REGIONS",
              [](QDialog& d) {
                  d.findChild<QListWidget*>("listbox 101")->setCurrentRow(0);
                  click_button(d, 103);
              })
        .then("EDIT_REGION",
              [&](QDialog& d) {
                  to_bar = edit_of(d, 104)->text();
                  set_edit(d, 101, "2");
                  click_button(d, 1);
              })
        .then("REGIONS", [](QDialog& d) { click_button(d, 1); });
    run(703, script);
    EXPECT_EQ(to_bar, "999") << "the end of the song shows as the last bar the field takes";
    ASSERT_EQ(edit().regions.count, 1);
    EXPECT_EQ(edit().regions.start[0], kBar);
    EXPECT_EQ(edit().regions.end[0], kSongEnd);
}

// With the list full at 100, Add beeps and opens no edit dialog, which is why the script has no
// step for one and the next click goes to the same list.
TEST_F(EditTest, AddBeepsWhenAHundredRegionsAreMarked) {
    open_window();
    // Each region covers ten ticks of its own bar, so no two of them touch or overlap.
    for (uint32_t i = 0; i < 100; ++i) edit().regions.add(i * kBar, i * kBar + 10);
    ModalScript script;
    script.then("REGIONS", [](QDialog& d) {
        click_button(d, 102);
        click_button(d, 1);
    });
    run(703, script);
    EXPECT_EQ(frame_->beeps(), 1);
    EXPECT_EQ(edit().regions.count, 100);
}

TEST_F(EditTest, DeleteWithTwoRegionsShowsMessage14AndChangesNothing) {
    open_window();
    // A selected track with a note in it gives Delete something to work on, so the refusal can
    // come just from the number of regions.
    set_up([](Song& s) {
        replace_track_events(s, 0, track(note(kBar, 240), 2 * kBar));
        s.trkinfo[0].selected = 1;
    });
    // This is a copy and not a reference, since the events must be compared with their state
    // before the command.
    const std::vector<Event> before = song().patinfo[0].events;
    edit().regions.add(0, kBar);
    edit().regions.add(kBar + 100, 3 * kBar);
    ASSERT_TRUE(frame_->command(215));
    EXPECT_EQ(messages(),
              std::vector<QString>{"Can't delete hole when more than one region is defined"});
    EXPECT_EQ(dump(song().patinfo[0].events), dump(before));
    EXPECT_FALSE(song().changed);
    EXPECT_TRUE(labels.empty()) << "nothing was recorded for undo";
}

// The regions belong to the song that New replaces and are dropped, while the filter's kind
// outlives it.
TEST_F(EditTest, NewClearsTheRegionsAndKeepsTheFilter) {
    open_window();
    edit().regions.add(kBar, 2 * kBar);
    edit().filter.kind = editing::FilterKind::notes;
    ASSERT_TRUE(frame_->command(100));
    EXPECT_EQ(edit().regions.count, 0);
    EXPECT_EQ(edit().filter.kind, editing::FilterKind::notes);
}

} // namespace
} // namespace virella::test
