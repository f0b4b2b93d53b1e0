// The song editor's cells, its keys, Insert and Delete time, and its redraw on 2000 and 2001.
#include "editor_fixture.h"
#include "help_window.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

namespace virella::test {
namespace {

using song_editor::Fill;

TEST_F(EditorTest, ThePermanentSongEditorIsTheEditorAndCloseMinimisesIt) {
    open_window();
    EXPECT_EQ(editor().objectName(), "SongEdit");
    // The close goes to the window around the editor, and the editor must still exist afterwards
    // for the next check.
    editor().parentWidget()->close();
    run_ms(5);
    EXPECT_TRUE(editor().parentWidget()->isMinimized());
}

TEST_F(EditorTest, CellsShowNotesMarkedBarsMutedTracksAndLinks) {
    open_window();
    set_up([](Song& s) {
        s.patinfo[0].events = notes_in({3}, 4);
        // Tracks 1 and 2 get the same note, so the mute alone explains why bar 3 is grey or black
        // on one and white on the other.
        s.patinfo[1].events = notes_in({3}, 4);
        s.trkinfo[1].play_status = 2; // muted
        s.patinfo[4].events = notes_in({1}, 3);
        s.trkinfo[2].mode = 2; // link: track 5 twice
        // Links hold track numbers counted from 1, so 5 means patinfo[4], and 0 ends the list.
        // Track 5 is two bars long with a note in bar 1, so two passes put notes in bars 1 and 3
        // of the link track.
        s.trkinfo[2].links[0] = 5, s.trkinfo[2].links[1] = 5, s.trkinfo[2].links[2] = 0;
        for (TrkInfo& t : s.trkinfo) t.selected = 0;
        s.trkinfo[0].selected = 1;
    });
    regions().clear();
    regions().add(bar(2), bar(5) - 1);
    // The regions were changed directly, without an edit that would tell the views, so the redraw
    // has to be asked for.
    frame_->document().redraw_all(false);
    run_ms(5);
    const QColor black = editor().palette().color(QPalette::WindowText);
    const QColor white = editor().palette().color(QPalette::Base);
    const QColor grey(128, 128, 128), light(245, 245, 245);
    // Four fills come from two questions: does a note start in the bar, and is the bar marked on a
    // selected track? Track 1 is selected and bars 2 to 4 are marked, so its bar 3 is black and
    // bars 2 and 4 are light. The third track is not selected: its notes are grey and its marked
    // bar 2 stays white.
    struct Case {
        int track;
        uint32_t bar;
        Fill fill;
        QColor colour;
    } cases[] = {
        {0, 1, Fill::white, white}, {0, 2, Fill::light, light}, {0, 3, Fill::black, black},
        {0, 4, Fill::light, light}, {0, 5, Fill::white, white}, {1, 3, Fill::white, white},
        {2, 1, Fill::grey, grey},   {2, 2, Fill::white, white}, {2, 3, Fill::grey, grey},
        {2, 5, Fill::white, white},
    };
    const auto& l = editor().layout();
    ASSERT_EQ(l.first_bar, 1u);
    for (const Case& c : cases) {
        // The layout is indexed by what is in view, so the top track and the first bar are
        // subtracted. The fill is checked first and the colour of the cell after it, which
        // separates a wrong layout from wrong painting.
        EXPECT_EQ(l.at(c.track - l.top, int(c.bar - l.first_bar)), c.fill)
            << "track " << c.track + 1 << " bar " << c.bar;
        EXPECT_EQ(cell_colour(c.track, c.bar), c.colour)
            << "track " << c.track + 1 << " bar " << c.bar;
    }
}

TEST_F(EditorTest, AChangedNoteRepaintsItsCellAlone) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({3}, 4); });
    // The note in bar 3 is the same in both versions, so its cell keeps its fill; bar 4 is the one
    // that gains a note.
    set_up([](Song& s) { s.patinfo[0].events = notes_in({3, 4}, 5); });
    EXPECT_EQ(editor().cells_invalidated(), 1);
    // Track 1 is the current track, so selected, and with no region every bar is marked.
    EXPECT_EQ(editor().layout().at(0, 3), Fill::black);
}

TEST_F(EditorTest, TwoChangedCellsFarApartAreInvalidatedAndPaintedAlone) {
    open_window();
    // The song already ends at bar 30 here, so the shorter tracks added next do not change its
    // length.
    set_up([](Song& s) { s.patinfo[0].events = notes_in({3}, 30); });
    set_up([](Song& s) {
        s.patinfo[1].events = notes_in({1}, 2);
        s.patinfo[20].events = notes_in({20}, 21);
    });
    EXPECT_EQ(editor().cells_invalidated(), 2);
    // What the view asked to repaint, painted: the two cells, not the rectangle around them.
    const song_editor::EditorGeometry& g = editor().geometry();
    // cell_rect takes a zero-based row and column, so column 19 is bar 20. The region keeps the
    // two rectangles apart; the rectangle around them would span 20 rows and 20 columns, 400
    // cells.
    const QRegion dirty =
        QRegion(song_editor::cell_rect(g, 1, 0)) + QRegion(song_editor::cell_rect(g, 20, 19));
    QImage image(editor().size(), QImage::Format_RGB32);
    QPainter p(&image);
    // paint_editor returns the number of cells it painted. Drawing into an image gives the test
    // control of the dirty region, which a repaint of the window would not.
    EXPECT_EQ(song_editor::paint_editor(p, editor().layout(), g, {}, dirty), 2);
}

// While the song plays the frame's position notices move the block over the current bar.
TEST_F(EditorTest, ThePositionBlockFollowsTheSongWhilePlaying) {
    open_window();
    // Eight bars of notes leave room for playback to reach bar 3 before the song ends.
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1, 2, 3, 4, 5, 6, 7, 8}, 9); });
    ASSERT_EQ(editor().layout().position_column, 0);
    ASSERT_TRUE(frame_->command(150));
    ASSERT_TRUE(run_until([&] { return song().song_position >= bar(3); }));
    frame_->command(152);
    // The clock must have stopped before the position is read, or it could move on between the
    // reading and the comparison.
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
    run_ms(5);
    // Both terms count bars from 0: a position inside bar 3 with first bar 1 gives 2 - 0 = 2. The
    // check below allows more, since playback may run on a little before it stops.
    const int column = int(song().song_position / kBar) - int(editor().layout().first_bar - 1);
    EXPECT_GE(column, 2);
    EXPECT_EQ(editor().layout().position_column, column);
}

// The name column takes 24 characters and a bar takes 2, so a client width of 44 characters shows
// (44 - 24) / 2 = 10 bars. The result is held between 1 and 27.
TEST_F(EditorTest, AWideWindowShowsAtMost27Bars) {
    open_window();
    const int w = editor().geometry().char_width;
    struct Case {
        int client_width, bars;
    } cases[] = {{24 * w + 10 * 2 * w, 10}, {24 * w + 27 * 2 * w, 27}, {24 * w + 60 * 2 * w, 27}};
    for (const Case& c : cases) {
        frame_->resize(c.client_width + 200, 700);
        run_ms(5);
        // Worked out from the width the editor really got, because resizing the frame does not fix
        // the width of the window inside it.
        const int expected = std::clamp((editor().client_width() / w - 24) / 2, 1, 27);
        EXPECT_EQ(editor().layout().bars, expected) << c.client_width;
        EXPECT_LE(editor().layout().bars, 27);
    }
    frame_->resize(4000, 700);
    run_ms(5);
    // Shows that the width alone would allow more than 27 bars, so the 27 below comes from the
    // limit and not from a window that was too small.
    EXPECT_GT((editor().client_width() / w - 24) / 2, 27);
    EXPECT_EQ(editor().layout().bars, 27);
}

// Ascending zero-based tracks, so front() is the lowest one selected.
std::vector<int> selected(const Song& s) {
    std::vector<int> out;
    for (int t = 0; t < kTracks; ++t)
        if (s.trkinfo[size_t(t)].selected) out.push_back(t);
    return out;
}

TEST_F(EditorTest, TrackKeysMoveTheCurrentTrackAndCtrlExtendsTheSelection) {
    open_window();
    // The steps run on from one another. Ctrl+Down keeps track 1 and adds 2, the plain Up after it
    // drops back to a single track, and the last Up stays at track 0 instead of going below it.
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int current;
        std::vector<int> selected;
    } steps[] = {
        {Qt::Key_Home, Qt::NoModifier, 0, {0}},         {Qt::Key_Down, Qt::NoModifier, 1, {1}},
        {Qt::Key_Down, Qt::ControlModifier, 2, {1, 2}}, {Qt::Key_Up, Qt::NoModifier, 1, {1}},
        {Qt::Key_Up, Qt::NoModifier, 0, {0}},           {Qt::Key_Up, Qt::NoModifier, 0, {0}},
    };
    for (const Step& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(song().current_track, s.current) << s.key;
        EXPECT_EQ(selected(song()), s.selected) << s.key;
    }
    key(Qt::Key_Down);
    key(Qt::Key_Down); // current track 3
    // Ctrl+End extends from the current index 2 down to 63, which makes 63 - 2 + 1 = 62 tracks.
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(song().current_track, 63);
    EXPECT_EQ(selected(song()).size(), 62u) << "tracks 3..64";
    EXPECT_EQ(selected(song()).front(), 2);
    key(Qt::Key_PageUp);
    // A page is the number of rows shown. Without Ctrl the long selection collapses to the track
    // arrived at.
    EXPECT_EQ(song().current_track, 63 - editor().layout().rows);
    EXPECT_EQ(selected(song()), std::vector<int>{63 - editor().layout().rows});
}

TEST_F(EditorTest, LeftAndRightMoveThePositionByBarsNotBeforeBarOne) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 40); });
    // Each step starts where the last one ended; the final Left is pressed at bar 1 and must leave
    // the position there. The view still begins at bar 1 throughout, so the column is simply the
    // position divided by the bar length.
    struct Step {
        int key;
        uint32_t position;
    } steps[] = {{Qt::Key_Right, bar(2)},
                 {Qt::Key_Right, bar(3)},
                 {Qt::Key_Left, bar(2)},
                 {Qt::Key_Left, bar(1)},
                 {Qt::Key_Left, bar(1)}};
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(song().song_position, s.position);
        EXPECT_EQ(editor().layout().position_column, int(s.position / kBar));
    }
    // Past the right edge the view follows by one bar.
    const int bars = editor().layout().bars;
    // The loop starts at bar 1, so as many presses as there are bars end one bar beyond the edge.
    // With 10 bars shown that is bar 11, with bar 2 now leftmost and the position in column 9.
    for (int i = 0; i < bars; ++i) key(Qt::Key_Right);
    EXPECT_EQ(song().song_position, bar(uint32_t(bars) + 1));
    EXPECT_EQ(editor().layout().first_bar, 2u);
    EXPECT_EQ(editor().layout().position_column, bars - 1);
}

TEST_F(EditorTest, InsertAtBarFiveMovesLaterEventsAndKeepsTheEndOfANoteSpanningIt) {
    open_window();
    set_up([](Song& s) {
        // The first note starts on beat 4 of bar 4 (3 x 480 = 1440) and ends inside bar 5, across
        // the point of insertion. Moving its note-off with the rest would lengthen the note by a
        // bar.
        s.patinfo[1].events = {Event{0x90, bar(4) + 1440, 62, 90, 0},
                               Event{0x80, bar(5) + 480, 62, 0, 0}, Event{0x90, bar(6), 60, 90, 0},
                               Event{0x80, bar(6) + 100, 60, 0, 0},
                               Event{DATA_END, bar(7), 0, 0, 0}};
        s.patinfo[2].events = notes_in({6}, 7);
    });
    click(1, 5); // marks bar 5 and selects track 2 alone
    // Forgets labels recorded while the test was set up, so that the next check sees what the key
    // itself recorded.
    labels.clear();
    key(Qt::Key_Insert);
    EXPECT_EQ(labels, std::vector<std::string>{"Insert"});
    const auto& ev = song().patinfo[1].events;
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].time, bar(4) + 1440);
    EXPECT_EQ(ev[1].time, bar(5) + 480) << "the note from before bar 5 keeps its end";
    EXPECT_EQ(ev[2].time, bar(7));
    EXPECT_EQ(ev[3].time, bar(7) + 100);
    EXPECT_EQ(song().patinfo[2].events[0].time, bar(6)) << "track 3 is not selected";
    EXPECT_TRUE(song().changed);
    // The bar index must follow the edit as well, or the cells would go on showing the note in bar
    // 6. It takes a zero-based track and a bar counted from 1.
    EXPECT_TRUE(editor().bar_index().starts_note(1, 7));
    EXPECT_FALSE(editor().bar_index().starts_note(1, 6));
    ASSERT_TRUE(frame_->document().undo());
    EXPECT_EQ(song().patinfo[1].events[2].time, bar(6));
}

TEST_F(EditorTest, DeleteTimeRemovesTheBarAndMovesLaterEventsBack) {
    open_window();
    // Three notes and the end marker make seven events. Deleting bar 5 takes its note-on and
    // note-off, and the five left include the note of bar 7, now in bar 6, and the end, now at bar
    // 7.
    set_up([](Song& s) { s.patinfo[0].events = notes_in({2, 5, 7}, 8); });
    click(0, 5);
    labels.clear();
    key(Qt::Key_Delete);
    EXPECT_EQ(labels, std::vector<std::string>{"Delete"});
    const auto& ev = song().patinfo[0].events;
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].time, bar(2));
    EXPECT_EQ(ev[2].time, bar(6));
    EXPECT_EQ(ev[4].time, bar(7));
}

TEST_F(EditorTest, InsertWithMarkToEndIsConfinedToTheSong) {
    open_window();
    set_up([](Song& s) {
        s.patinfo[0].events = notes_in({2, 6}, 9);
        for (TrkInfo& t : s.trkinfo) t.selected = 0;
        s.trkinfo[0].selected = 1;
    });
    // Mark To End starts at the song position, so the keys bring it from bar 1 to bar 5 first.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);                // the position at bar 5
    ASSERT_TRUE(frame_->command(705)); // Mark To End
    run_ms(5);
    ASSERT_EQ(regions().end[0], editing::kSongEnd);
    key(Qt::Key_Insert);
    const auto& ev = song().patinfo[0].events;
    EXPECT_EQ(ev[0].time, bar(2));
    // The region is open-ended, but its length is cut to the song: bar 5 to the end at bar 9 is
    // four bars, so the note of bar 6 lands in bar 10.
    EXPECT_EQ(ev[2].time, bar(6) + bar(9) - bar(5)) << "moved by the rest of the song";
    // Times that wrapped round would show up here as an event earlier than the one before it.
    for (size_t i = 1; i < ev.size(); ++i) EXPECT_LE(ev[i - 1].time, ev[i].time);
}

TEST_F(EditorTest, InsertAndDeleteAreRefusedWhileTheClockRuns) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({5, 6}, 7); });
    click(0, 5);
    const std::vector<Event> before = song().patinfo[0].events;
    // Replacing the document's callback makes the edits see a running clock without playing
    // anything. It is put back before the ASSERT, which could leave the test early.
    frame_->document().clock_running = [] { return true; };
    labels.clear();
    const int beeps = frame_->beeps();
    key(Qt::Key_Insert);
    key(Qt::Key_Delete);
    frame_->document().clock_running = [] { return false; };
    EXPECT_TRUE(labels.empty());
    // One beep for each refused key, counted from the value taken before them.
    EXPECT_EQ(frame_->beeps(), beeps + 2);
    ASSERT_EQ(song().patinfo[0].events.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(song().patinfo[0].events[i].time, before[i].time);
}

TEST_F(EditorTest, InsertWithNoRegionDoesNothingAndRecordsNoUndo) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({5}, 6); });
    // An empty region list means different things to different code: the cells draw as if every
    // bar were marked, while Insert has no span to work on and must leave the song unchanged.
    regions().clear();
    labels.clear();
    key(Qt::Key_Insert);
    EXPECT_TRUE(labels.empty());
    EXPECT_FALSE(song().changed);
    EXPECT_EQ(song().patinfo[0].events[0].time, bar(5));
}

TEST_F(EditorTest, ThePositionBlockFollowsThePositionAndReanchorsOutsideTheView) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 80); });
    // Setting the engine's position does not by itself tell the view, so the notice is sent
    // separately. Bar 3 is already in view, so the block moves and the first bar stays.
    frame_->engine().set_position(bar(3));
    editor().notify(view_position, -1);
    EXPECT_EQ(editor().layout().first_bar, 1u);
    EXPECT_EQ(editor().layout().position_column, 2);
    // A position moved elsewhere reaches the view through the document's notice.
    frame_->engine().set_position(bar(50));
    frame_->document().position_moved();
    // Bar 50 is out of view, so the view starts over with that bar at the left edge, which puts
    // the block in column 0.
    EXPECT_EQ(editor().layout().first_bar, 50u);
    EXPECT_EQ(editor().layout().position_column, 0);
}

TEST_F(EditorTest, TheHorizontalBarMovesThePositionAndTheViewTogether) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 80); });
    QScrollBar* h = editor().horizontal_bar();
    EXPECT_EQ(h->minimum(), 1);
    // The bar's values are bar numbers counted from 1, and with the end marker at bar 80 the range
    // goes one further.
    EXPECT_EQ(h->maximum(), 81);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    run_ms(5);
    EXPECT_EQ(song().song_position, bar(2));
    EXPECT_EQ(editor().layout().first_bar, 2u);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    run_ms(5);
    const uint32_t page = uint32_t(editor().layout().bars);
    EXPECT_EQ(song().song_position, bar(2 + page));
    EXPECT_EQ(editor().layout().first_bar, 2 + page);
    // From bar 2 + page the first step goes back to bar 2; the second would pass the start of the
    // song and is held at bar 1.
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    run_ms(5);
    EXPECT_EQ(song().song_position, bar(1));
    EXPECT_EQ(editor().layout().first_bar, 1u);
}

TEST_F(EditorTest, CtrlPageKeysPageThePositionAndTheVerticalBarLeavesTheSelection) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 80); });
    const uint32_t page = uint32_t(editor().layout().bars);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(song().song_position, bar(1 + page));
    EXPECT_EQ(song().current_track, 0) << "the track does not move";
    key(Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(song().song_position, bar(1));
    const std::vector<int> before = selected(song());
    // Scrolling the rows changes the view alone: with 10 tracks above the top, the first row is
    // numbered 11, and the selection stays as it was.
    editor().vertical_bar()->setValue(10);
    run_ms(5);
    EXPECT_EQ(editor().layout().top, 10);
    EXPECT_EQ(editor().layout().track_texts[0].substr(0, 3), "11 ");
    EXPECT_EQ(selected(song()), before);
}

TEST_F(EditorTest, ARefreshAskingForItReanchorsOnThePositionsBar) {
    open_window();
    set_up([](Song& s) { s.patinfo[0].events = notes_in({1}, 80); });
    frame_->engine().set_position(bar(30));
    editor().notify(view_changed, 0);
    EXPECT_EQ(editor().layout().first_bar, 1u) << "a plain refresh keeps the view";
    // The mask clears the low 16 bits, so the request to re-anchor has to be recognised from the
    // upper bits alone. A zero value, as in the plain refresh above, does not carry it.
    editor().notify(view_changed, changed_lparam(0, true) & ~0xFFFF);
    EXPECT_EQ(editor().layout().first_bar, 30u);
    EXPECT_EQ(editor().horizontal_bar()->value(), 30);
}

TEST_F(EditorTest, AnInsertPastTheLargestTimeIsRefusedWithAMessage) {
    open_window();
    set_up([](Song& s) {
        s.patinfo[0].events = {Event{0x90, bar(1), 60, 90, 0}, Event{0x80, bar(1) + 9, 60, 0, 0},
                               Event{0x90, 0xFFFFF800u, 60, 90, 0},
                               Event{0x80, 0xFFFFF810u, 60, 0, 0},
                               Event{DATA_END, 0xFFFFF820u, 0, 0, 0}};
    });
    click(0, 1);
    // Cleared so that the one message counted below can only come from the Insert.
    presenter_.shown.clear();
    key(Qt::Key_Insert);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, "Out of Range.");
    // A refusal must leave the song as it was: the late note is not moved, and the song is not
    // flagged as changed.
    EXPECT_EQ(song().patinfo[0].events[2].time, 0xFFFFF800u);
    EXPECT_FALSE(song().changed);
}

TEST_F(EditorTest, F1OpensTheSongEditorsHelpTopic) {
    open_window();
    key(Qt::Key_F1);
    EXPECT_EQ(frame_->help()->current().fragment(), "ctx501");
}

} // namespace
} // namespace virella::test
