// Insert, Delete and Edit Event from the window, their undo, and Change Track.
#include "list_fixture.h"
#include "modal_script.h"

#include <QMenu>

namespace virella::test {
namespace {

// Works the event list by keys and popup menu and checks the track, the current line and the undo
// history after each action. Answers for the dialogs are queued beforehand: an event kind for the
// type dialog, and for the edit dialog a function that turns the offered fields into the accepted
// ones, or an empty entry for Cancel. Events are indexed with the end marker counted, whereas
// lines leave out note-offs, so the two numberings drift apart once a note is in the track.
bool same(const std::vector<Event>& a, const std::vector<Event>& b) {
    if (a.size() != b.size()) return false;
    // Status, time and the two data bytes decide; the last member of Event is not compared.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].status != b[i].status || a[i].time != b[i].time || a[i].data1 != b[i].data1 ||
            a[i].data2 != b[i].data2)
            return false;
    return true;
}

TEST_F(ListTest, DeletingANoteOnDeletesItsNoteOffAndUndoesAsDelete) {
    open_with({{0xC0, 0, 1, 0, 0},
               {0x90, 480, 60, 100, 0},
               {0x90, 600, 64, 100, 0},
               {0x80, 700, 60, 0, 0},
               {0x80, 800, 64, 0, 0}});
    open_list();
    // A copy, because the live track changes under the delete and is compared with it again after
    // Undo.
    const std::vector<Event> before = events();
    list_key(Qt::Key_Down);
    ASSERT_EQ(list().current_event(), 1u);
    list_key(Qt::Key_Delete);
    // The note-on at 480 and its note-off at 700 go together. The note-off of key 64 lies after
    // that one and must stay, so the pair has to be matched by key.
    ASSERT_EQ(events().size(), before.size() - 2);
    for (const Event& e : events()) EXPECT_NE(e.data1 == 60 && e.status != 0xC0, true);
    EXPECT_EQ(frame_->document().history().undo_label(), "Delete");
    EXPECT_TRUE(song().changed);
    EXPECT_EQ(list().current_event(), 1u) << "the next event takes the current line";
    // The song position moves along with the current line, to the note at 600 that now has index
    // 1.
    EXPECT_EQ(song().song_position, 600u);
    EXPECT_TRUE(frame_->command(200)); // Undo
    run_ms(2);
    EXPECT_TRUE(same(events(), before));
}

TEST_F(ListTest, TheEndMarkerCannotBeDeleted) {
    open_with({{0xC0, 0, 1, 0, 0}});
    open_list();
    list_key(Qt::Key_Down);
    ASSERT_TRUE(list().layout().lines[size_t(list().layout().current)].end);
    const size_t steps = frame_->document().history().steps();
    // Both ways to delete are tried, the menu action and the key, since each could reach the track
    // without the check for the marker.
    list().popup_menu()->findChild<QAction*>("DeleteEvent")->trigger();
    list_key(Qt::Key_Delete);
    EXPECT_EQ(events().size(), 2u);
    EXPECT_EQ(frame_->document().history().steps(), steps) << "nothing to undo";
}

TEST_F(ListTest, InsertNoteStartsAtThePositionWithItsDefaultsAndUndoesAsInsert) {
    open_with({{0xC0, 0, 1, 0, 0}, {0xC0, 960, 2, 0, 0}});
    open_list();
    click_row(1);
    ASSERT_EQ(song().song_position, 960u);
    event_dialogs_.types.push_back(EventKind::note);
    // Returning the fields unchanged stands for OK on the defaults, so the inserted note shows
    // exactly what the dialog was offered.
    event_dialogs_.edits.push_back([](const EventFields& f) { return f; });
    list_key(Qt::Key_Insert);
    ASSERT_EQ(event_dialogs_.opened_with.size(), 1u);
    const EventFields& f = event_dialogs_.opened_with[0];
    EXPECT_EQ(f.status, 0x90);
    EXPECT_EQ(f.time, 960u);
    EXPECT_EQ(f.data1, 60);
    EXPECT_EQ(f.data2, 64);
    EXPECT_EQ(f.duration, 480u) << "one quarter note";
    // Three events, counting the end marker, plus a note-on and a note-off. The note-off lands at
    // 960 + 480 = 1440 and is written as a note-on with velocity 0.
    ASSERT_EQ(events().size(), 5u);
    EXPECT_EQ(events()[1].status, 0x90);
    EXPECT_EQ(events()[1].time, 960u) << "before the event of the same time";
    EXPECT_EQ(events()[3].time, 960u + 480);
    EXPECT_EQ(events()[3].data2, 0);
    EXPECT_EQ(list().current_event(), 1u);
    EXPECT_EQ(frame_->document().history().undo_label(), "Insert");
    // The next Insert offers the last choice; Cancel adds nothing.
    event_dialogs_.types.push_back(EventKind::program_change);
    event_dialogs_.edits.push_back({});
    list_key(Qt::Key_Insert);
    EXPECT_EQ(event_dialogs_.offered_types.back(), EventKind::note);
    EXPECT_EQ(event_dialogs_.opened_with.back().status, 0xC0);
    EXPECT_EQ(events().size(), 5u);
    // The label still belongs to the first Insert, as the cancelled one made no step. A single
    // Undo then takes out both halves of the note, from 5 events back to 3.
    EXPECT_EQ(frame_->document().history().undo_label(), "Insert");
    EXPECT_TRUE(frame_->command(200));
    run_ms(2);
    EXPECT_EQ(events().size(), 3u);
}

struct InitialCase {
    EventKind kind;
    uint8_t status, data1, data2;
};

// Notes are left to the test before this one. Pitch bend starts at 0 and 64, which is its centre,
// 64 x 128 - 8192 = 0; the other kinds start at zero except key aftertouch, which starts at key 60
// and value 64.
TEST_F(ListTest, EachKindOpensItsDialogWithItsInitialValues) {
    open_with({});
    open_list();
    const InitialCase cases[] = {{EventKind::channel_after_touch, 0xD0, 0, 0},
                                 {EventKind::key_after_touch, 0xA0, 60, 64},
                                 {EventKind::pitch_bend, 0xE0, 0, 64},
                                 {EventKind::control_change, 0xB0, 0, 0},
                                 {EventKind::program_change, 0xC0, 0, 0}};
    for (const InitialCase& c : cases) {
        event_dialogs_.types.push_back(c.kind);
        event_dialogs_.edits.push_back({});
        list_key(Qt::Key_Insert);
        const EventFields& f = event_dialogs_.opened_with.back();
        EXPECT_EQ(f.status, c.status) << int(c.kind);
        EXPECT_EQ(f.data1, c.data1) << int(c.kind);
        EXPECT_EQ(f.data2, c.data2) << int(c.kind);
    }
    // A new system-exclusive event goes to its editor; its Cancel leaves nothing behind.
    const size_t steps = frame_->document().history().steps();
    event_dialogs_.types.push_back(EventKind::system_exclusive);
    // This editor is a real dialog and not one of the queued answers, so a script has to be
    // waiting to reject it before Insert is pressed.
    ModalScript script;
    script.then("SYSEXEDIT", [](QDialog& d) { d.reject(); });
    list_key(Qt::Key_Insert);
    EXPECT_TRUE(script.done()) << "the editor never opened";
    // The track was opened empty, so the one event is its end marker.
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(frame_->document().history().steps(), steps);
}

TEST_F(ListTest, EditingANotesTimeToAnEarlierBarMovesItsLine) {
    open_with({{0x90, 0, 60, 100, 0},
               {0x90, 240, 60, 0, 0},
               {0xC0, 1920, 5, 0, 0},
               {0x90, 3840, 67, 80, 0},
               {0x90, 3840 + 960, 67, 0, 0}});
    open_list();
    // Two steps down reach event 3 and not 2: the note-off at index 1 has no line, so the lines
    // stand for events 0, 2 and 3.
    list_key(Qt::Key_Down);
    list_key(Qt::Key_Down);
    ASSERT_EQ(list().current_event(), 3u);
    event_dialogs_.edits.push_back([](const EventFields& f) {
        EventFields moved = f;
        moved.time = 480; // bar 1, beat 2
        moved.data2 = 70;
        return moved;
    });
    list_key(Qt::Key_Return);
    ASSERT_EQ(event_dialogs_.opened_with.size(), 1u);
    // The list works the duration out from the matching note-off, 4800 - 3840 = 960.
    EXPECT_EQ(event_dialogs_.opened_with[0].duration, 960u) << "the note's own duration";
    const std::vector<Event>& ev = events();
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[2].time, 480u);
    EXPECT_EQ(ev[2].data1, 67);
    EXPECT_EQ(ev[2].data2, 70);
    // The note-off moves with its note to 480 + 960 = 1440, which is still before the program
    // change at 1920. That is why the program change ends up at index 4.
    EXPECT_EQ(ev[3].time, 480u + 960) << "its duration kept";
    EXPECT_EQ(ev[3].data2, 0);
    EXPECT_EQ(ev[4].status, 0xC0);
    const std::vector<std::string> want = {" NOTE                 ", " NOTE                 ",
                                           " PROGRAM CHANGE       ", " End of Track         "};
    EXPECT_EQ(statuses(), want);
    EXPECT_EQ(list().layout().lines[1].time, 480u) << "its line now comes before bar 2's";
    EXPECT_EQ(list().current_event(), 2u) << "the edited note stays the current event";
    EXPECT_EQ(song().song_position, 480u);
    EXPECT_EQ(frame_->document().history().undo_label(), "Edit");
}

TEST_F(ListTest, AnInsertRefusedDuringAnEditLosesNothing) {
    // A full track: the edited note's new copy cannot go in before the old one goes out.
    std::vector<Event> full;
    // The note comes first, so it is the current event when the list opens and Return edits it
    // without moving.
    full.push_back({0x90, 0, 60, 100, 0});
    full.push_back({0x90, 100, 60, 0, 0});
    while (full.size() < kMaxEvents - 1) full.push_back({0xB0, 200, 7, 1, 0});
    open_with(full, 1920);
    // The loop stops one short of kMaxEvents because the end marker takes the last place.
    ASSERT_EQ(events().size(), size_t(kMaxEvents));
    open_list();
    const std::vector<Event> before = events();
    const size_t steps = frame_->document().history().steps();
    event_dialogs_.edits.push_back([](const EventFields& f) {
        EventFields louder = f;
        louder.data2 = 127;
        return louder;
    });
    list_key(Qt::Key_Return);
    EXPECT_TRUE(same(events(), before));
    ASSERT_FALSE(presenter_.shown.empty());
    // The message alone would not prove that the old note survived; the comparison above does, and
    // the step count shows that no empty Undo was left behind.
    EXPECT_EQ(presenter_.shown.back().text, "Too many events.");
    EXPECT_EQ(frame_->document().history().steps(), steps) << "no undo step for nothing";
}

TEST_F(ListTest, OtherKindsChangeInPlaceAndTheTrackIsTidied) {
    open_with({{0xB0, 0, 7, 10, 0}, {0xC0, 480, 1, 0, 0}});
    open_list();
    event_dialogs_.edits.push_back([](const EventFields& f) {
        EventFields later = f;
        // The new time passes the program change at 480, so the edited event can no longer stay at
        // index 0. The track has to be put back in time order, and the current event follows to
        // index 1.
        later.time = 960;
        later.status = 0xB3;
        later.data2 = 99;
        return later;
    });
    list_key(Qt::Key_Return);
    const std::vector<Event>& ev = events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].status, 0xC0);
    EXPECT_EQ(ev[1].status, 0xB3);
    EXPECT_EQ(ev[1].time, 960u);
    EXPECT_EQ(ev[1].data2, 99);
    EXPECT_EQ(list().current_event(), 1u);
    EXPECT_EQ(frame_->document().history().undo_label(), "Edit");
    EXPECT_TRUE(frame_->command(200));
    run_ms(2);
    // Undo must bring back the place, the channel and the value together: status 0xB0 first in the
    // track again, with data2 10.
    EXPECT_EQ(events()[0].status, 0xB0);
    EXPECT_EQ(events()[0].data2, 10);
}

TEST_F(ListTest, UndoRestoresTheListsTrackWhenAnotherTrackIsSelected) {
    open_with({{0xC0, 0, 1, 0, 0}});
    open_list();
    sheet().select_one(5); // the list stays on track 1
    ASSERT_EQ(list().track(), 0);
    // The delete acts on the list's own track, index 0, and not on the selected one. An undo step
    // kept for track 5 would leave this track at one event after Undo.
    list_key(Qt::Key_Delete);
    ASSERT_EQ(events().size(), 1u);
    EXPECT_TRUE(frame_->command(200));
    run_ms(2);
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(ListTest, ChangeTrackTakesTheChosenTrackAndWithFollowTrackSelectsIt) {
    open_window();
    set_up([](Song& s) {
        // replace_track_events is given the whole track here, so the end marker has to be part of
        // it.
        std::vector<Event> ev = {{0xC0, 0, 9, 0, 0}, {DATA_END, 1920, 0, 0, 0}};
        ASSERT_EQ(replace_track_events(s, 6, ev), Msg::none);
        std::snprintf(s.trkinfo[6].name, sizeof s.trkinfo[6].name, "Drums");
        // With this set the choice made in the list also selects the track in the sheet, and a
        // selection in the sheet moves the list.
        s.songinfo.follow_track = 1;
    });
    open_list();
    dialogs_.tracks.push_back(6);
    list().popup_menu()->findChild<QAction*>("ChangeTrack")->trigger();
    run_ms(2);
    ASSERT_EQ(dialogs_.preselected.size(), 1u);
    EXPECT_EQ(dialogs_.preselected[0], 0);
    EXPECT_EQ(list().track(), 6);
    EXPECT_EQ(list().layout().lines[0].cells[evlist::cell_data1], " 9        ");
    // Tracks count from 0 in the song and from 1 in the title. The number fills two columns, hence
    // the second space after 7.
    EXPECT_EQ(list().windowTitle(), "Event List : Trk 7  : Drums");
    EXPECT_EQ(song().current_track, 6);
    EXPECT_TRUE(song().trkinfo[6].selected);
    EXPECT_FALSE(song().trkinfo[0].selected);
    // Follow Track: the sheet's next track comes to the list too (2007).
    sheet().select_one(0);
    run_ms(2);
    EXPECT_EQ(list().track(), 0);
}

} // namespace
} // namespace virella::test
