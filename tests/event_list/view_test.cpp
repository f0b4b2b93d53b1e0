// The window's lines, its title, its keys, clicks and scroll bars, and the song position they
// move.
#include "help_window.h"
#include "list_fixture.h"
#include "modal_script.h"
#include "view_plugins.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

namespace virella::test {
namespace {

using evlist::cell_duration;
using evlist::cell_status;

// Event i sits at tick i * step, so an index and a song position convert directly: with step 480,
// event 2 is at 960.
std::vector<Event> programs_every(int count, uint32_t step) {
    std::vector<Event> out;
    for (int i = 0; i < count; ++i) out.push_back({0xC0, uint32_t(i) * step, uint8_t(i), 0, 0});
    return out;
}

// Note i takes two entries, its note-on at index 2i and its release, a note-on of velocity 0, at
// 2i + 1. The list leaves releases out, so in an unfiltered list that starts at the top, row r
// shows event 2r. With length below step each note ends before the next begins.
std::vector<Event> notes(int count, uint32_t step = 480, uint32_t length = 240) {
    std::vector<Event> out;
    for (int i = 0; i < count; ++i) {
        const uint32_t t = uint32_t(i) * step;
        out.push_back({0x90, t, uint8_t(60 + i % 12), 100, 0});
        out.push_back({0x90, t + length, uint8_t(60 + i % 12), 0, 0});
    }
    return out;
}

TEST_F(ListTest, AnEmptyTrackListsOnlyItsEndLine) {
    open_window();
    open_list();
    ASSERT_EQ(list().layout().lines.size(), 1u);
    EXPECT_EQ(line(0), std::string("      1:01:000     ") + " End of Track         ");
    EXPECT_EQ(list().objectName(), "EvList");
    EXPECT_EQ(list().kind(), 0x305);
}

TEST_F(ListTest, ANoteWithoutItsNoteOffShowsStarsAndControllersTheirNames) {
    open_with({{0x90, 0, 60, 100, 0},
               {0xB0, 0, 64, 127, 0},
               {0xB0, 240, 3, 10, 0},
               {0x90, 480, 62, 90, 0},
               {0x80, 960, 62, 0, 0}});
    open_list();
    const std::vector<std::string> want = {" NOTE                 ", " SUSTAIN PEDAL        ",
                                           " CONTROL CHANGE   3   ", " NOTE                 ",
                                           " End of Track         "};
    EXPECT_EQ(statuses(), want) << "the note-off is not listed";
    const auto& lines = list().layout().lines;
    EXPECT_EQ(lines[0].cells[cell_duration], "*****:**:***");
    // The release at 960 less the note-on at 480 gives 480 ticks, shown as one beat. The note on
    // key 60 has no release to measure to, hence its stars.
    EXPECT_EQ(lines[3].cells[cell_duration], "  0:01:000");
}

// The low four bits of a status count channels from 0, so 0xC2 is the program change of channel 3
// and 0xC0 that of channel 1. Filter channel 0 lets both through.
TEST_F(ListTest, TheChannelFilterHidesSystemExclusiveAtChannel3AndShowsItAt1) {
    open_with({{SYSEX, 0, 0, 0, 0}, {0xC2, 0, 5, 0, 0}, {0xC0, 0, 6, 0, 0}});
    open_list();
    struct Case {
        int channel;
        std::vector<std::string> shown;
    } cases[] = {
        {3, {" PROGRAM CHANGE       ", " End of Track         "}},
        {1, {" SYSTEM EXCLUSIVE     ", " PROGRAM CHANGE       ", " End of Track         "}},
        {0,
         {" SYSTEM EXCLUSIVE     ", " PROGRAM CHANGE       ", " PROGRAM CHANGE       ",
          " End of Track         "}},
    };
    for (const Case& c : cases) {
        EventListFilter f;
        f.channel = c.channel;
        event_dialogs_.filters.push_back(f);
        list().popup_menu()->findChild<QAction*>("Filter")->trigger();
        run_ms(2);
        EXPECT_EQ(statuses(), c.shown) << "channel " << c.channel;
        EXPECT_EQ(list().filter().channel, c.channel);
    }
    ASSERT_EQ(event_dialogs_.filter_shown.size(), 3u);
    // Each dialog is offered the filter that the case before it left, so the second one opens with
    // the 3 of the first case.
    EXPECT_EQ(event_dialogs_.filter_shown[1].channel, 3) << "the dialog opens with the filter";
}

TEST_F(ListTest, TheTitleNamesTheTrackAndTheMinimisedWindowItsNumber) {
    open_window();
    set_up([](Song& s) { std::snprintf(s.trkinfo[0].name, sizeof s.trkinfo[0].name, "Piano"); });
    open_list();
    auto* sub = qobject_cast<QMdiSubWindow*>(list().parentWidget());
    EXPECT_EQ(sub->windowTitle(), "Event List : Trk 1  : Piano");
    sub->showMinimized();
    // The result of the wait is not checked, because after a timeout the comparison below fails
    // and prints the title actually found.
    run_until([&] { return sub->windowTitle() == "Event List:1"; }, 200);
    EXPECT_EQ(sub->windowTitle(), "Event List:1");
    sub->showNormal();
    run_until([&] { return sub->windowTitle() != "Event List:1"; }, 200);
    // A renamed track re-titles the window (2003 from the name change).
    SongChange c;
    c.touches = touch_tracks | touch_names;
    c.tracks = {0};
    frame_->document().apply(c, [](Song& s) {
        std::snprintf(s.trkinfo[0].name, sizeof s.trkinfo[0].name, "Organ");
        return true;
    });
    run_ms(2);
    EXPECT_EQ(sub->windowTitle(), "Event List : Trk 1  : Organ");
}

TEST_F(ListTest, RowsFollowTheFontHeightAndStopAt50) {
    open_with(notes(80));
    open_list(900, 300);
    const evlist::ListGeometry& g = list().layout().geometry;
    const int client = 300 - list().horizontal_bar()->sizeHint().height();
    // A row takes the font height plus one pixel, after a height and a half and one more pixel are
    // set aside. With g.h 16 and a client height of 284 this is (284 - 16 - 8 - 1) / 17 = 15 rows;
    // a partly visible row is not counted.
    const int rows = (client - g.h - (g.h + 1) / 2 - 1) / (g.h + 1);
    EXPECT_EQ(list().layout().rows, rows);
    EXPECT_EQ(int(list().layout().lines.size()), rows);
    // The height has room for more than 50 rows and the 80 notes could fill them, so only the
    // limit can stop the list at 50.
    open_list(900, 60 * (g.h + 1) + 100);
    EXPECT_EQ(list().layout().rows, 50);
    EXPECT_EQ(list().layout().lines.size(), 50u);
}

TEST_F(ListTest, DownMovesTheSongPositionToTheEventAndSoundsIt) {
    open_with(
        {{0xC0, 0, 1, 0, 0}, {0x91, 0, 64, 99, 0}, {0x91, 480, 64, 0, 0}, {0xC0, 960, 2, 0, 0}});
    // Channel 3 differs both from the 1 that open_with sets and from the channel 2 of the 0x91
    // events, so the 0x92 expected below can only come from the track.
    set_up([](Song& s) { s.trkinfo[0].channel = 3; });
    open_list();
    capture_.clear();
    list_key(Qt::Key_Down);
    EXPECT_EQ(list().current_event(), 1u);
    // Events 0 and 1 are both at tick 0, so the position alone could not tell which line is
    // current; the index in the track has to be set as well.
    EXPECT_EQ(song().patinfo[0].current, 1u) << "the line's own event, not the first at its time";
    EXPECT_TRUE(song().suppress_recompute);
    EXPECT_EQ(song().song_position, 0u);
    // The note sounds on the track's channel; its note-off comes from the preview timer.
    const std::vector<uint8_t> on = sent(3);
    ASSERT_GE(on.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(on.begin(), on.begin() + 3),
              (std::vector<uint8_t>{0x92, 64, 99}));
    EXPECT_TRUE(list().preview_timer().isActive());
    EXPECT_EQ(list().preview_timer().interval(), 500);
    EXPECT_TRUE(list().preview_timer().isSingleShot());
    // Five bytes are the three of the note-on and at least two for its release, which may leave
    // out its status byte under MIDI running status. Key and velocity come last either way, so the
    // checks read from the end.
    QDeadlineTimer deadline(5000);
    while (capture_.data().size() < 5 && !deadline.hasExpired()) run_ms(1);
    const std::vector<uint8_t> all = capture_.data();
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all[all.size() - 2], 64);
    EXPECT_EQ(all.back(), 0) << "a note-on of velocity 0 ends the preview";
    // Down onto a program change moves the position without a sound.
    capture_.clear();
    // The release at index 2 is not listed, so Down goes from event 1 straight to event 3 at 960.
    list_key(Qt::Key_Down);
    EXPECT_EQ(song().song_position, 960u);
    EXPECT_EQ(frame_->engine().run().reposition_pending, true);
    run_ms(5);
    EXPECT_FALSE(list().preview_timer().isActive());
}

TEST_F(ListTest, ClosingTheWindowEndsTheNoteItsPreviewSounds) {
    open_with({{0xC0, 0, 1, 0, 0}, {0x90, 0, 64, 99, 0}, {0x90, 480, 64, 0, 0}});
    open_list();
    capture_.clear();
    list_key(Qt::Key_Down);
    ASSERT_GE(sent(3).size(), 3u);
    ASSERT_TRUE(list().preview_timer().isActive());
    // The QPointer turns null when the view is destroyed, which shows that closing really deleted
    // it; list_ itself keeps the old address and must not be used after that.
    QPointer<EventListView> view(&list());
    list().parentWidget()->close();
    // Carries out the pending deferred deletion now, so the note-off awaited below has to come
    // from the view's end and not from its 500 ms timer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(view.isNull());
    ASSERT_TRUE(run_until([&] { return capture_.data().size() >= 5; }, 2000))
        << "the note-off without waiting for the timer";
    EXPECT_EQ(capture_.data().back(), 0);
    EXPECT_EQ(capture_.data()[capture_.data().size() - 2], 64);
}

TEST_F(ListTest, PageDownPutsTheLastLineFirstAndPageUpGoesBackARowCount) {
    open_with(notes(40));
    open_list(900, 300);
    const int rows = list().layout().rows;
    // The index expected after PageUp works out as 2 * rows - 4, in unsigned arithmetic. More than
    // 3 rows keep it clear of the start of the track, where the step back would be cut short.
    ASSERT_GT(rows, 3);
    const uint32_t last = list().layout().lines.back().index;
    // With 15 rows the last line is event 28. The first PageDown puts 28 on top, the second 56,
    // and PageUp goes back 15 notes or 30 events to 26, not to 28, because PageDown moves only 14
    // lines.
    EXPECT_EQ(last, 2u * uint32_t(rows - 1));
    list_key(Qt::Key_PageDown);
    EXPECT_EQ(list().layout().lines.front().index, last);
    EXPECT_EQ(song().song_position, events()[*list().current_event()].time);
    list_key(Qt::Key_PageDown);
    EXPECT_EQ(list().layout().lines.front().index, 2 * last);
    list_key(Qt::Key_PageUp);
    EXPECT_EQ(list().layout().lines.front().index, 2 * last - 2u * uint32_t(rows))
        << "back by as many listed events as there are rows";
    EXPECT_EQ(song().song_position, events()[*list().current_event()].time);
}

TEST_F(ListTest, AClickSelectsALineAndADoubleClickEditsIt) {
    open_with({{0xC0, 0, 1, 0, 0}, {0xC0, 480, 2, 0, 0}});
    open_list();
    click_row(1);
    EXPECT_EQ(list().current_event(), 1u);
    EXPECT_EQ(song().song_position, 480u);
    click_row(5); // below the last line: nothing
    EXPECT_EQ(list().current_event(), 1u);
    // The empty function cancels the edit. The script records the opening fields before it looks
    // at the answer, so they can still be checked.
    event_dialogs_.edits.push_back({});
    click_row(0, true);
    EXPECT_EQ(list().current_event(), 0u);
    ASSERT_EQ(event_dialogs_.opened_with.size(), 1u);
    EXPECT_EQ(event_dialogs_.opened_with[0].status, 0xC0);
    EXPECT_EQ(event_dialogs_.opened_with[0].data1, 1);
}

TEST_F(ListTest, TheScrollBarCountsTheEventsThatAreNotNoteOffs) {
    open_with(notes(30));
    open_list(900, 300);
    QScrollBar* bar = list().vertical_bar();
    // Bar values count listed events from 0, so 31 of them give a maximum of 30. Value 3 stands
    // for event 6 and value 20 for event 40, since each note takes two entries.
    EXPECT_EQ(bar->maximum(), 30) << "30 notes and the end marker";
    list_key(Qt::Key_Down);
    list_key(Qt::Key_Down);
    EXPECT_EQ(bar->value(), 2);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    run_ms(2);
    EXPECT_EQ(*list().current_event(), 6u) << "line down as the Down key";
    bar->setSliderPosition(20);
    run_ms(2);
    EXPECT_EQ(*list().current_event(), 40u) << "the 21st event that is not a note-off";
    EXPECT_EQ(song().song_position, 20u * 480);
}

TEST_F(ListTest, KeysAreRefusedWhilePlayingButF1AndTheTransportKeys) {
    open_with(notes(64));
    open_list();
    ASSERT_TRUE(play_until([&] { return song().song_position > 960; }));
    // This is a copy, because a reference to the track's events would change along with them and
    // the comparison would prove nothing.
    const auto before = events();
    const size_t undo_steps = frame_->document().history().steps();
    // An answer is ready for Insert, so if the key were let through, a note could be added and the
    // size check would notice it.
    event_dialogs_.types.push_back(EventKind::note);
    for (int k : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Return}) {
        list_key(k);
        EXPECT_EQ(events().size(), before.size()) << k;
        EXPECT_TRUE(frame_->engine().clock_running()) << k;
    }
    EXPECT_TRUE(event_dialogs_.offered_types.empty()) << "Insert opened no dialog";
    EXPECT_TRUE(event_dialogs_.opened_with.empty());
    EXPECT_EQ(frame_->document().history().steps(), undo_steps);
    list_key(Qt::Key_F1);
    EXPECT_EQ(frame_->help()->current().fragment(), "ctx503");
    QTest::keyClick(&list(), 's'); // the transport's stop key
    EXPECT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }, 3000));
}

TEST_F(ListTest, HomeRewindsAndEndGoesToTheEndOfTheTrack) {
    open_with(programs_every(40, 480), 40 * 480);
    open_list(900, 300);
    // Home right after a move: the move's one-shot flag must not keep the list where it was.
    list_key(Qt::Key_Down);
    list_key(Qt::Key_Down);
    ASSERT_EQ(song().song_position, 960u);
    list_key(Qt::Key_Home);
    // The rewind takes effect through the event loop, unlike the Down moves, whose position can be
    // read straight after the key.
    ASSERT_TRUE(run_until([&] { return song().song_position == 0; }, 3000));
    run_ms(5);
    EXPECT_EQ(list().current_event(), 0u);
    list_key(Qt::Key_End);
    EXPECT_EQ(song().song_position, 40u * 480);
    ASSERT_TRUE(run_until([&] { return list().layout().lines.front().end; }, 2000));
    // This is a row of the layout, not an index in the track: the end marker is event 40 but
    // stands alone in row 0.
    EXPECT_EQ(list().layout().current, 0);
}

TEST_F(ListTest, TheScreenshotHookOpensItsDialogsFromANewList) {
    open_window();
    // A name the hook does not know has to be refused before a view is opened.
    EXPECT_FALSE(open_event_list_dialog(*frame_, "QUANTIZE"));
    EXPECT_TRUE(frame_->views().empty());
    // The dialogs are the real ones: each is answered with Cancel as it opens. NOTE opens on
    // the first note, and this track has none.
    for (const char* name : {"EVENTTYPE", "EVENTLISTFILTER", "NOTE"}) {
        // The script has to exist before the hook runs, since it answers the dialog as that opens.
        // For NOTE it stays empty and counts as done at once.
        ModalScript script;
        if (std::string_view(name) != "NOTE") script.then(name, [](QDialog& d) { d.reject(); });
        EXPECT_TRUE(open_event_list_dialog(*frame_, name)) << name;
        run_until([&] { return script.done(); });
        EXPECT_TRUE(script.done()) << name << " never opened";
        ASSERT_FALSE(frame_->views().empty()) << name;
        EXPECT_EQ(frame_->views().back()->objectName(), "EvList") << name;
    }
    // The one event left is the track's end marker.
    EXPECT_EQ(events().size(), 1u) << "cancelled dialogs add nothing";
}

} // namespace
} // namespace virella::test
