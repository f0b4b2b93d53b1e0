// The note editor in the window on the in-process manager under the test clock, driven as a
// user does: the palette's buttons, clicks and drags at pixel positions computed from the
// view's own geometry, keys, and MIDI input from the frame's dispatcher.
#include "event_list/event_list_view.h"
#include "note_editor_view.h"
#include "sheet_fixture.h"

#include "document/user_settings.h"
#include "editing/track_ops.h"
#include "platform/profile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>

#include <deque>

namespace virella::test {
namespace {

using namespace note;

// Answers the tool dialogs without opening a window. Both dialogs take from one queue, so the
// answers must be queued in the order in which the test presses the buttons.
class FakeToolDialogs : public ToolDialogs {
  public:
    std::optional<int> channel(QWidget*, int c) override {
        asked_channel.push_back(c);
        return next();
    }
    std::optional<int> velocity(QWidget*, int v) override {
        asked_velocity.push_back(v);
        return next();
    }
    std::deque<std::optional<int>> answers;
    // The values the editor offered as the current ones, in order of the calls.
    std::vector<int> asked_channel, asked_velocity;

  private:
    std::optional<int> next() {
        // With no answer left the dialog returns no value, so a dialog that a test did not plan
        // for neither blocks nor picks a number.
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

class NoteWindow : public SheetTest {
  protected:
    // Opens the window, sends the command that shows the note editor and returns the view. A
    // reference has to be returned, so a missing editor aborts the run: a recorded failure alone
    // would not stop this function.
    NoteEditorView& open_editor() {
        open_window();
        EXPECT_TRUE(frame_->command(1110));
        NoteEditorView* view = find_editor();
        if (!view) {
            ADD_FAILURE() << "no note editor";
            std::abort();
        }
        view->parentWidget()->showMaximized();
        // Put in place before a test can press CHANNEL or VEL, which would otherwise ask the
        // dialogs the view was made with.
        view->set_tool_dialogs(tool_dialogs_);
        run_ms(5);
        return *view;
    }
    // Returns the first note editor among the frame's views, or null. Tests also use the null to
    // show that the editor has closed.
    NoteEditorView* find_editor() {
        for (ViewWindow* v : frame_->views())
            if (auto* n = qobject_cast<NoteEditorView*>(v)) return n;
        return nullptr;
    }
    // Events of track 1 at the given resolution; the editor recomputes its page.
    void song_of(uint16_t ppq, std::vector<Event> events) {
        // Replaces the events, resolution and position in one step. The list passed in must be in
        // time order and finish with its own end mark, as nothing here sorts it or adds one.
        set_up([&](Song& s) {
            s.songinfo.resolution = ppq;
            s.trkinfo[0].play_status = 1;
            s.patinfo[0].events = std::move(events);
            s.song_position = 0;
            relocate(s, 0);
        });
        run_ms(5);
    }
    // Returns a reference, so a test that compares with an earlier state has to copy the events
    // first.
    const std::vector<Event>& events() { return song().patinfo[0].events; }
    // A note-on without a matching off gets UINT32_MAX, a length that no test expects, so broken
    // pairing shows up as a wrong duration.
    std::vector<std::pair<uint32_t, uint32_t>> notes() { // (tick, duration) of each note-on
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (size_t i = 0; i < events().size(); ++i)
            if (is_note_on(events()[i]))
                out.push_back(
                    {events()[i].time, editing::note_duration(events(), i).value_or(UINT32_MAX)});
        return out;
    }

    // The canvas point of a tick and a pitch's bar middle.
    QPoint at(NoteEditorView& v, uint32_t tick, int pitch) {
        // The axis and the bar rows count from the corner of the grid, so its origin is added to
        // get a canvas point. The tick should lie on the present page and the pitch in the visible
        // octaves.
        const BarSpan b = bar_rows(v.layout(), pitch);
        return v.grid_origin() + QPoint(v.page_view().axis.x_of(tick), (b.top + b.bottom) / 2);
    }
    // The first grid column whose tick is `rest` ticks past a multiple of `grid`, from x.
    int column_with_rest(NoteEditorView& v, uint32_t grid, uint32_t rest, int from = 0) {
        for (int x = from; x < v.layout().grid_width(); ++x)
            if (v.page_view().axis.tick_of(x) % grid == rest) return x;
        ADD_FAILURE() << "no column " << rest;
        return 0;
    }
    void click(NoteEditorView& v, QPoint p, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&v.canvas(), button, mods, p);
        run_ms(2);
    }
    // Builds the event by hand so that a move can carry the held button and the modifiers. The
    // button that caused the event is passed as the left one throughout, while `buttons` says what
    // is still down.
    void send_mouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, mods);
        QCoreApplication::sendEvent(&w, &e);
    }
    // Sends the press, four moves and the release. With i = 4 the last move is exactly at `to`, so
    // the view has seen the final point before the button comes up, and the release reports no
    // button as held.
    void drag(NoteEditorView& v, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QWidget& c = v.canvas();
        send_mouse(c, QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
        for (int i = 1; i <= 4; ++i)
            send_mouse(c, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton, mods);
        send_mouse(c, QEvent::MouseButtonRelease, to, Qt::NoButton, mods);
        run_ms(2);
    }
    // Presses the palette's button as the mouse does, opening the palette first.
    void tool(NoteEditorView& v, int index) {
        v.open_palette(v.mapToGlobal(QPoint(10, 10)));
        kit::ToolPalette* p = v.tool_palette();
        ASSERT_NE(p, nullptr);
        QWidget* b = p->findChild<QWidget*>(QString::number(index));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        // Deletes the closed palette now, so that the next call does not meet the old one and its
        // buttons.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        run_ms(2);
    }
    void key(NoteEditorView& v, int k, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(&v, Qt::Key(k), mods);
        run_ms(2);
    }
    FakeToolDialogs tool_dialogs_;
};

const Event kEnd{DATA_END, 0, 0, 0, 0};
Event end_at(uint32_t t) {
    Event e = kEnd;
    e.time = t;
    return e;
}

// A loop over all tools checks the ups as well as the downs, so a tool that starts down by mistake
// is noticed too.
TEST_F(NoteWindow, OpensOnTheCurrentTrackWithTheDefaultTools) {
    NoteEditorView& v = open_editor();
    EXPECT_EQ(v.objectName(), "NoteEdit");
    EXPECT_EQ(v.kind(), 0x306);
    EXPECT_EQ(v.track(), 0);
    EXPECT_TRUE(v.windowTitle().startsWith("Note Editor : Trk 1")) << v.windowTitle().toStdString();
    const std::vector<int>& s = v.tool_states();
    ASSERT_EQ(s.size(), size_t(kToolCount));
    for (int t = 0; t < kToolCount; ++t)
        EXPECT_EQ(s[size_t(t)], t == EDIT || t == QUANTIZE || t == NOTE4 || t == LEGATO) << t;
    EXPECT_EQ(v.layout().grid.left, 6 * v.layout().metrics.column_unit);
    EXPECT_EQ(v.page_view().page.first_measure, 1u);
    EXPECT_EQ(v.page_view().measures.size(), size_t(frame_->zoom_measures()));
}

// The editor stays open over all cases, so each row lists only the buttons that change the tools
// left by the row before. Row 2 adds DOTTED to the staccato quarter: 144 / 2 - 1 = 71. Row 5 comes
// in with DOTTED down, and its press turns it off: 480 / 2 - 1 = 239. Inserting or reordering a
// row changes what the later ones mean.
TEST_F(NoteWindow, NoteLengthsFromThePaletteAtBothResolutions) {
    NoteEditorView& v = open_editor();
    struct Case {
        uint16_t ppq;
        std::vector<int> buttons;
        uint32_t duration;
    } cases[] = {
        {96, {QUANTIZE, NOTE4, STACCATO}, 47},
        {96, {DOTTED}, 71},
        {96, {LEGATO, NOTE8, TRIPLET}, 31}, // TRIPLET pops DOTTED up
        {96, {NOTE4, DOTTED, LEGATO}, 143},
        {480, {STACCATO, DOTTED}, 239}, // DOTTED pressed again: off
        {480, {DOTTED}, 359},
        {480, {NOTE2, LEGATO}, 1439},
        {480, {NOTE16, TRIPLET}, 79},
    };
    int pitch = 60;
    for (const Case& c : cases) {
        // Each case starts from a track with nothing but the end mark, so the single note found
        // afterwards is the one just entered.
        song_of(c.ppq, {end_at(8u * c.ppq)});
        for (int b : c.buttons) tool(v, b);
        EXPECT_FALSE(v.tool_states()[DOTTED] && v.tool_states()[TRIPLET]);
        // The pitch goes up by one per case, which shows that it comes from the clicked row and
        // not from the last note.
        click(v, at(v, c.ppq, ++pitch));
        ASSERT_EQ(notes().size(), 1u) << c.ppq << " " << c.duration;
        EXPECT_EQ(notes()[0].second, c.duration) << c.ppq;
        EXPECT_EQ(events()[0].data1, pitch);
    }
}

// An eighth at 480 is 240 ticks. The chord of three keys moves the position once, to 240, the rest
// moves it to 480 and the last key to 720.
TEST_F(NoteWindow, StepEntryAdvancesOncePerChordAndSpaceIsARest) {
    NoteEditorView& v = open_editor();
    song_of(480, {end_at(1920 * 2)});
    tool(v, NOTE8);
    tool(v, STEP);
    ASSERT_TRUE(v.tool_states()[STEP]);
    // The palette was the active window a moment ago: the editor is the active child again.
    frame_->activateWindow();
    frame_->mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(v.parentWidget()));
    v.setFocus();
    ASSERT_EQ(frame_->mdi()->activeSubWindow(), v.parentWidget());
    // All keys go down before the first one comes up, which is what makes them one chord. The
    // pitch sits in bits 8 and up of the parameter and the velocity in the low byte, so the second
    // loop sends velocity 0.
    auto chord = [&](std::initializer_list<int> pitches) {
        for (int p : pitches) frame_->midi_to_active_window(1200, uint32_t(p << 8 | 90));
        run_ms(2);
        for (int p : pitches) frame_->midi_to_active_window(1203, uint32_t(p << 8));
        run_ms(2);
    };
    chord({60, 64, 67});
    EXPECT_EQ(song().song_position, 240u);
    // A key still counted as held would keep the next chord from being seen as a new one.
    EXPECT_EQ(v.held_keys(), 0);
    key(v, Qt::Key_Space);
    EXPECT_EQ(song().song_position, 480u);
    chord({62});
    EXPECT_EQ(song().song_position, 720u);
    const auto n = notes();
    ASSERT_EQ(n.size(), 4u);
    // The three notes share tick 0, and each lasts the step less one tick, as LEGATO is down by
    // default.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(n[size_t(i)], std::make_pair(0u, 239u)) << i;
    EXPECT_EQ(n[3], std::make_pair(480u, 239u));
    EXPECT_EQ(events()[0].data2, 90);
}

TEST_F(NoteWindow, QuantizeSnapsAnInsertAndAMoveToAnEighthOfAQuarter) {
    NoteEditorView& v = open_editor();
    song_of(96, {end_at(4 * 384)});
    const uint32_t grid = 12;
    // 5 past a line goes down, 7 past goes up (half way, 6, goes down).
    const int down = column_with_rest(v, grid, 5, 40);
    const int up = column_with_rest(v, grid, 7, 200);
    const uint32_t t_down = v.page_view().axis.tick_of(down), t_up = v.page_view().axis.tick_of(up);
    // The two clicks use rows an octave apart, so the second cannot land on the bar made by the
    // first.
    click(v, v.grid_origin() + QPoint(down, at(v, 0, 60).y() - v.grid_origin().y()));
    click(v, v.grid_origin() + QPoint(up, at(v, 0, 72).y() - v.grid_origin().y()));
    auto n = notes();
    ASSERT_EQ(n.size(), 2u);
    // A remainder of 5 goes back to the line below, and one of 7 goes on by 5 to the next line, 12
    // ticks after the first.
    EXPECT_EQ(n[0].first, t_down - 5);
    EXPECT_EQ(n[1].first, t_up + 5);

    // Drag the first bar by a few columns: its start lands on the grid again.
    const NoteEntry e = v.page_view().entries[0];
    const QPoint grab = v.grid_origin() + QPoint(e.left + 2, (e.top + e.bottom) / 2);
    const int target = column_with_rest(v, grid, 8, e.left + 20);
    // The bar is taken 2 pixels inside its left edge and moved by the difference of the left
    // edges, so that edge, not the pointer, arrives at the target column.
    drag(v, grab, grab + QPoint(target - e.left, 0));
    const uint32_t dropped = v.page_view().axis.tick_of(target);
    n = notes();
    ASSERT_EQ(n.size(), 2u);
    // The target tick is 8 past a line, more than half of 12, so the start goes 4 ticks up.
    EXPECT_EQ(n[0].first, dropped + 4) << dropped;
    // A quarter in legato at 96 lasts 95 ticks; snapping the start must carry the end along.
    EXPECT_EQ(n[0].second, 95u);
    EXPECT_EQ(labels.back(), "Edit");
}

// Uses channel 2 and a velocity of 70 so that a move which rebuilt the note from the tool
// settings, and not from the old event, would be seen.
TEST_F(NoteWindow, MovingABarChangesItsPitchAndTickAndKeepsItsLength) {
    NoteEditorView& v = open_editor();
    song_of(96, {{0x92, 96, 60, 70, 0}, {0x82, 146, 60, 0, 0}, end_at(4 * 384)});
    // With QUANTIZE down the dropped start would be rounded to 12 ticks, hiding how exactly the
    // bar follows the pointer.
    tool(v, QUANTIZE); // off
    const NoteEntry e = v.page_view().entries.at(0);
    const QPoint grab = v.grid_origin() + QPoint(e.left + 3, (e.top + e.bottom) / 2);
    // Two white keys up (E) and a quarter note later.
    const QPoint to = grab + QPoint(v.page_view().axis.width_of(96) + 1, -2 * v.layout().white);
    drag(v, grab, to);
    ASSERT_EQ(notes().size(), 1u);
    const Event& on = events()[0];
    EXPECT_EQ(on.data1, 64);
    EXPECT_EQ(on.status, 0x92);
    EXPECT_EQ(on.data2, 70);
    // The drag is measured in whole pixels, so the new start is only good to a couple of ticks.
    EXPECT_NEAR(double(on.time), 192.0, 2.0);
    EXPECT_EQ(notes()[0].second, 50u);
    EXPECT_EQ(labels.back(), "Edit");
    // The song position goes to the moved note's new start.
    EXPECT_EQ(song().song_position, on.time);
    // A click on a bar without moving it changes nothing.
    const size_t edits = labels.size();
    const std::vector<Event> before = events();
    const NoteEntry moved = v.page_view().entries.at(0);
    click(v, v.grid_origin() + QPoint(moved.left + 2, (moved.top + moved.bottom) / 2));
    // Compares the number of recorded edits, since a click that moves nothing must not add an undo
    // step either.
    EXPECT_EQ(labels.size(), edits);
    EXPECT_EQ(events().size(), before.size());
    EXPECT_EQ(events()[0].time, before[0].time);
}

// Both drags take the bar at its last column, right - 1, where the view resizes instead of moving.
// The first adds 96 ticks to a length of 40; the second tries to go past the start.
TEST_F(NoteWindow, ResizingSetsTheLengthAndNeverMakesAnEmptyNote) {
    NoteEditorView& v = open_editor();
    ASSERT_TRUE(frame_->command(309)); // one measure a page: a pixel is less than a tick
    song_of(96, {{0x90, 100, 60, 90, 0}, {0x80, 140, 60, 0, 0}, end_at(4 * 384)});
    ASSERT_EQ(frame_->zoom_measures(), 1);
    // Two neighbouring columns then stand for the same tick, so a bar with some width left could
    // still come to a length of zero ticks.
    ASSERT_EQ(v.page_view().axis.tick_of(1), v.page_view().axis.start)
        << "the case needs a pixel shorter than a tick";
    NoteEntry e = v.page_view().entries.at(0);
    const int y = v.grid_origin().y() + (e.top + e.bottom) / 2;
    // Longer: the right edge dropped a quarter further.
    const int wider = e.right + v.page_view().axis.width_of(96);
    drag(v, QPoint(v.grid_origin().x() + e.right - 1, y), QPoint(v.grid_origin().x() + wider, y));
    EXPECT_NEAR(double(notes().at(0).second), 136.0, 3.0);
    EXPECT_EQ(labels.back(), "Edit");
    // Onto its own left edge: one tick remains.
    e = v.page_view().entries.at(0);
    // The drop is 30 pixels left of the bar's start. The length is held at one tick, and the start
    // must stay at 100 instead of moving with the edge.
    drag(v, QPoint(v.grid_origin().x() + e.right - 1, y),
         QPoint(v.grid_origin().x() + e.left - 30, y));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].first, 100u);
    EXPECT_EQ(notes()[0].second, 1u);
}

TEST_F(NoteWindow, ResizingANoteBegunBeforeThePageEndsItWhereItWasDropped) {
    NoteEditorView& v = open_editor();
    // Bar 1 at 96 per quarter is ticks 0..383; the note runs into bar 2 (the page).
    ASSERT_TRUE(frame_->command(309)); // one measure a page
    song_of(96, {{0x90, 300, 60, 90, 0}, {0x80, 420, 60, 0, 0}, end_at(6 * 384)});
    // Tick 400 is in bar 2, so once the document announces the move the page shows ticks 384 to
    // 767 and the note is cut off at its left edge.
    relocate(frame_->document().engine_song(), 400);
    frame_->document().position_moved();
    run_ms(2);
    ASSERT_EQ(v.page_view().page.first_measure, 2u);
    NoteEntry e = v.page_view().entries.at(0);
    // The entry is marked as begun before the page, and its left edge is the page's edge, not the
    // note's start. A length taken from the bar's pixels would lose the 84 ticks from 300 to 384.
    ASSERT_EQ(e.inside, 0);
    ASSERT_EQ(e.left, 0);
    const int y = v.grid_origin().y() + (e.top + e.bottom) / 2;
    const int drop = v.page_view().axis.x_of(600);
    drag(v, QPoint(v.grid_origin().x() + e.right - 1, y), QPoint(v.grid_origin().x() + drop, y));
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(notes()[0].first, 300u);
    // The end is checked as start plus duration: dropped at 600, the note that began at 300 is now
    // about 300 ticks long.
    EXPECT_NEAR(double(notes()[0].first + notes()[0].second), 600.0, 3.0);
    // Dragged to the page's left edge it still ends inside the page, after its start.
    e = v.page_view().entries.at(0);
    drag(v, QPoint(v.grid_origin().x() + e.right - 1, y), QPoint(v.grid_origin().x() - 20, y));
    ASSERT_EQ(notes().size(), 1u);
    // Bar 2 starts at 384, so a note dragged beyond the left edge still reaches this page and
    // remains visible.
    EXPECT_GE(notes()[0].first + notes()[0].second, 384u);
    EXPECT_GT(notes()[0].second, 0u);
}

TEST_F(NoteWindow, DeleteAndEnterWithoutANoteBeepAndDeleteRemovesTheNote) {
    NoteEditorView& v = open_editor();
    song_of(96, {end_at(4 * 384)});
    const int beeps = frame_->beeps();
    key(v, Qt::Key_Delete);
    key(v, Qt::Key_Return);
    // Both keys need a current note. The track holds none, so each key gives one beep.
    EXPECT_EQ(frame_->beeps(), beeps + 2);
    song_of(96, {{0x90, 0, 60, 90, 0},
                 {0x80, 40, 60, 0, 0},
                 {0x90, 96, 62, 90, 0},
                 {0x80, 140, 62, 0, 0},
                 end_at(384)});
    key(v, Qt::Key_Right); // the current note is the first; Right picks the second
    // The value is an index into the events, not into the notes: the first note takes entries 0
    // and 1, so the second starts at 2.
    ASSERT_EQ(song().patinfo[0].current, 2u);
    key(v, Qt::Key_Delete);
    // The count is the same as before, as a successful delete gives no beep.
    EXPECT_EQ(frame_->beeps(), beeps + 2);
    ASSERT_EQ(notes().size(), 1u);
    EXPECT_EQ(events()[0].data1, 60);
    EXPECT_EQ(labels.back(), "Delete");
}

// The change goes through the document, as another window's command would, so the view learns of
// it only by being told.
TEST_F(NoteWindow, APageWhoseMeterChangesIsRedrawnWithItsNewMeasureLines) {
    NoteEditorView& v = open_editor();
    song_of(96, {{0x90, 0, 60, 90, 0}, {0x80, 40, 60, 0, 0}, end_at(4 * 384)});
    const int old_x = v.grid_origin().x() + v.page_view().axis.x_of(384);
    // Taken before the change, so any increase shows that the cached picture was painted again.
    const int paints = v.canvas().picture_paints();
    // Bar 1 becomes 3/4 through a conductor command.
    ASSERT_TRUE(frame_->document().apply(
        SongChange{touch_conductor, {}, 0, UINT32_MAX, "Meter", true}, [](Song& s) {
            s.metermap.entries[0] = MeterEntry{1, 3, 4};
            return true;
        }));
    run_ms(5);
    EXPECT_GT(v.canvas().picture_paints(), paints);
    ASSERT_FALSE(v.page_view().measures.empty());
    EXPECT_EQ(v.page_view().measures[0].length, 288u);
    // The single meter entry starts at bar 1 and holds for all three measures, so the page is 3 *
    // 288 = 864 ticks long.
    EXPECT_EQ(v.page_view().page.end, 3u * 288 - 1);
    const int new_x = v.grid_origin().x() + v.page_view().axis.x_of(288);
    const QImage img = v.canvas().grab().toImage();
    auto dark = [&](int x) {
        int n = 0;
        for (int y = v.layout().grid.top + 1; y < v.layout().grid.bottom - 1; ++y)
            n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    const int h = v.layout().grid_height();
    EXPECT_GT(dark(new_x), h / 4) << "the dotted measure line";
    EXPECT_LT(dark(old_x), h / 5) << "no line where the old measure ended";
}

// Opens the event list next to the editor and the track sheet, then follows a move, a deletion and
// an insertion. After every edit and every undo the other two views are read from their own
// layouts, so a view that was not told of the change fails.
TEST_F(NoteWindow, EditsAreUndoableAndShownInTheEventListAndTheTrackSheet) {
    NoteEditorView& v = open_editor();
    song_of(96, {{0x90, 0, 60, 90, 0}, {0x80, 40, 60, 0, 0}, end_at(4 * 384)});
    ASSERT_TRUE(frame_->command(1111));
    run_ms(5);
    EventListView* list = nullptr;
    for (ViewWindow* w : frame_->views())
        if (auto* l = qobject_cast<EventListView*>(w)) list = l;
    ASSERT_NE(list, nullptr);
    // The three side by side: the editor above, the sheet and the list below it.
    auto place = [](QWidget* w, QRect r) {
        w->showNormal();
        w->setGeometry(r);
    };
    place(v.parentWidget(), QRect(0, 0, 1000, 400));
    place(sheet().parentWidget(), QRect(0, 400, 500, 200));
    place(list->parentWidget(), QRect(500, 400, 500, 200));
    run_ms(5);
    // A window that once showed ten octaves shows the lowest ones: the note is shown there.
    const int pitch = 12 * v.layout().lowest_octave + 14;
    song_of(96,
            {{0x90, 0, uint8_t(pitch), 90, 0}, {0x80, 40, uint8_t(pitch), 0, 0}, end_at(4 * 384)});
    ASSERT_FALSE(v.page_view().entries.empty());
    ASSERT_GE(v.page_view().entries[0].top, 0);
    // Reads the first track's event count as the sheet shows it. A note counts as two events, on
    // and off, and the end mark is not counted.
    auto sheet_count = [&] {
        return QString::fromStdString(sheet().layout().visible.at(0).cells[col_events])
            .trimmed()
            .toStdString();
    };
    // Collects the times of the list's lines without its end line. A note has one line here,
    // though the sheet counts two events for it.
    auto list_times = [&] {
        std::vector<uint32_t> t;
        for (const auto& line : list->layout().lines)
            if (!line.end) t.push_back(line.time);
        return t;
    };
    EXPECT_EQ(sheet_count(), "2");
    // QUANTIZE starts down, so this press turns it off and the move is not rounded to the grid.
    tool(v, QUANTIZE);
    // Move the note a quarter later.
    const NoteEntry e = v.page_view().entries.at(0);
    const QPoint grab = v.grid_origin() + QPoint(e.left + 2, (e.top + e.bottom) / 2);
    drag(v, grab, grab + QPoint(v.page_view().axis.width_of(96) + 1, 0));
    run_ms(5);
    const uint32_t moved = events()[0].time;
    // A loose bound, since the drag ends on a whole pixel. The list is then compared with the
    // exact tick that the song holds.
    ASSERT_GE(moved, 90u);
    EXPECT_EQ(list_times().at(0), moved);
    // Command 200 is Undo, and one call has to take back the whole move.
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    EXPECT_EQ(events()[0].time, 0u);
    key(v, Qt::Key_Home); // the list shows the events from the song position on
    run_ms(5);
    ASSERT_EQ(song().song_position, 0u);
    EXPECT_EQ(list_times(), std::vector<uint32_t>{0});

    // Delete, then Undo: the sheet's count follows.
    v.setFocus();
    key(v, Qt::Key_Delete);
    run_ms(5);
    EXPECT_EQ(sheet_count(), "0");
    EXPECT_EQ(list_times().size(), 0u);
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    EXPECT_EQ(sheet_count(), "2");

    // An insertion shows everywhere, and Undo takes it back.
    click(v, at(v, 192, pitch + 3));
    run_ms(5);
    EXPECT_EQ(sheet_count(), "4");
    ASSERT_EQ(notes().size(), 2u);
    EXPECT_EQ(list_times(), (std::vector<uint32_t>{0, notes()[1].first}));
    EXPECT_NEAR(double(notes()[1].first), 192.0, 2.0);
    ASSERT_TRUE(frame_->document().history().can_undo());
    ASSERT_TRUE(frame_->command(200));
    run_ms(5);
    EXPECT_EQ(sheet_count(), "2");
    EXPECT_EQ(notes().size(), 1u);
}

// The channel goes to the user file when the editor closes and comes back with the next one; the
// velocity starts at 64 again.
TEST_F(NoteWindow, ChannelAndVelocityDialogsSetNewNotesAndTheChannelIsKept) {
    NoteEditorView& v = open_editor();
    song_of(96, {end_at(4 * 384)});
    // CHANNEL is pressed first and takes the 4, then VEL takes the 100.
    tool_dialogs_.answers = {4, 100};
    tool(v, CHANNEL);
    tool(v, VEL);
    // The editor passes its present values to the dialogs: channel 0 and velocity 64 before
    // anything was chosen.
    EXPECT_EQ(tool_dialogs_.asked_channel, std::vector<int>{0});
    EXPECT_EQ(tool_dialogs_.asked_velocity, std::vector<int>{64});
    EXPECT_EQ(v.tool_states()[CHANNEL], 0) << "a momentary button pops up";
    click(v, at(v, 96, 60));
    ASSERT_EQ(notes().size(), 1u);
    // The channel is kept counting from 0 and forms the low half of the status byte: 0x90 with 4
    // gives 0x94.
    EXPECT_EQ(events()[0].status, 0x94);
    EXPECT_EQ(events()[0].data2, 100);
    // Closing the editor writes the tools, then the channel under the same key.
    tool(v, STACCATO);
    v.parentWidget()->close();
    // Closing only schedules the deletion. The view must be gone before the search below, or the
    // old editor would be found again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run_ms(5);
    ASSERT_EQ(find_editor(), nullptr);
    // The default of -1 is no valid channel, so a missing key cannot pass for a stored value.
    EXPECT_EQ(platform::get_profile_int("NOTETOOLS", "CHANNEL", -1, kUserFile), 4);
    EXPECT_EQ(platform::get_profile_int("NOTETOOLS", "STACCATO", -1, kUserFile), 1);
    EXPECT_EQ(platform::get_profile_int("NOTETOOLS", "LEGATO", -1, kUserFile), 0);
    ASSERT_TRUE(frame_->command(1110));
    NoteEditorView* again = find_editor();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->new_channel(), 4);
    EXPECT_EQ(again->new_velocity(), 64) << "the velocity is not kept";
    EXPECT_EQ(again->tool_states()[STACCATO], 1);
}

TEST_F(NoteWindow, MarkModeSelectsANoteAndMarksARegion) {
    NoteEditorView& v = open_editor();
    song_of(96, {{0x90, 0, 60, 90, 0},
                 {0x80, 40, 60, 0, 0},
                 {0x90, 200, 64, 90, 0},
                 {0x80, 260, 64, 0, 0},
                 end_at(4 * 384)});
    tool(v, MARK);
    ASSERT_TRUE(v.tool_states()[MARK]);
    ASSERT_FALSE(v.tool_states()[EDIT]);
    click(v, at(v, 210, 64));
    EXPECT_EQ(song().patinfo[0].current, 2u);
    // The click is at 210, inside the note, but the position goes to the note's start at 200.
    EXPECT_EQ(song().song_position, 200u);
    // This index counts the entries of the page, whereas `current` above counts events, hence 1
    // here and 2 there.
    EXPECT_EQ(v.page_view().highlighted, 1);
    // Both ends lie in the row of pitch 72, which has no notes, so the drag begins on empty grid
    // and marks a region.
    const QPoint from = at(v, 384, 72), to = at(v, 700, 72);
    drag(v, to, from); // right to left: the ends are swapped
    // Held by reference, so the check after the second drag reads the updated list.
    const editing::RegionList& r = frame_->edit_state().regions;
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(double(r.start[0]), 384.0, 2.0);
    EXPECT_NEAR(double(r.end[0]), 700.0, 2.0);
    EXPECT_FALSE(r.inside(200));
    EXPECT_EQ(notes().size(), 2u) << "marking edits nothing";
    // Ctrl keeps the region there and adds one.
    drag(v, at(v, 10, 72), at(v, 50, 72), Qt::ControlModifier);
    EXPECT_EQ(r.count, 2);
}

TEST_F(NoteWindow, MouseTextsShowThePitchAndPositionUnderThePointer) {
    NoteEditorView& v = open_editor();
    song_of(480, {end_at(4 * 1920)});
    // Tick 490 is 10 past the second beat at 480. The pixel under it may stand for a slightly
    // earlier tick, so only bar and beat are compared and the 10 ticks keep it from falling into
    // beat 1.
    QTest::mouseMove(&v.canvas(), at(v, 490, 62));
    run_ms(2);
    EXPECT_EQ(v.mouse_pitch_text().trimmed().toStdString(), frame_->tracks().note_names().name(62));
    EXPECT_TRUE(v.mouse_position_text().contains("1:02:")) << v.mouse_position_text().toStdString();
    // The point is outside the grid, where there is no pitch or tick to show, so both texts go
    // back to their dashes.
    QTest::mouseMove(&v.canvas(), QPoint(2, 2));
    run_ms(2);
    EXPECT_EQ(v.mouse_pitch_text(), "- - ");
    EXPECT_EQ(v.mouse_position_text(), "- - - - - ");
}

} // namespace
} // namespace virella::test

namespace virella::test {
namespace {

// The zoom runs through 1, 3 and 9 measures. It starts at 3: plus gives 1, two presses of minus
// give 9, and the last plus returns to 3, which the paging below relies on.
TEST_F(NoteWindow, ZoomKeysScrollBarsAndTheTrackButtonMoveTheView) {
    NoteEditorView& v = open_editor();
    song_of(96, {{0x90, 0, 60, 90, 0}, {0x80, 40, 60, 0, 0}, end_at(12 * 384)});
    // Numeric + and - go through the frame's shared zoom; every view recomputes its page.
    key(v, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(frame_->zoom_measures(), 1);
    EXPECT_EQ(v.page_view().measures.size(), 1u);
    key(v, Qt::Key_Minus, Qt::KeypadModifier);
    key(v, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(frame_->zoom_measures(), 9);
    EXPECT_EQ(v.page_view().page.end, 9u * 384 - 1);
    key(v, Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_EQ(frame_->zoom_measures(), 3);

    // Up shows an octave higher; the vertical bar's position follows. The window shows fewer
    // octaves than there are.
    v.parentWidget()->showNormal();
    v.parentWidget()->setGeometry(0, 0, 900, 400);
    run_ms(5);
    // The highest value that the lowest visible octave can take, because the window must not
    // scroll beyond the last octave.
    const int low = v.layout().lowest_octave, top = kOctaves - v.layout().visible_octaves;
    ASSERT_LT(low, top);
    key(v, Qt::Key_Up);
    EXPECT_EQ(v.layout().lowest_octave, low + 1);
    // The bar runs from top to bottom while octaves count upwards, so its value is `top` less the
    // lowest octave. Going up an octave lowers the value by one, and a step down on the bar adds
    // it back.
    EXPECT_EQ(v.vertical_bar()->value(), top - low - 1);
    v.vertical_bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.layout().lowest_octave, low);

    // A line right: the position to the next bar line, the page a measure later.
    v.horizontal_bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    run_ms(2);
    EXPECT_EQ(song().song_position, 384u);
    EXPECT_EQ(v.page_view().page.first_measure, 2u);
    // Ctrl+Page Down: forward by the page's measures to beat 1.
    key(v, Qt::Key_PageDown, Qt::ControlModifier);
    // Three measures on from bar 2 is bar 5, which starts at 4 * 384 = 1536.
    EXPECT_EQ(song().song_position, 4u * 384);
    EXPECT_EQ(v.page_view().page.first_measure, 5u);

    // TRACK asks the track selection with the editor's track; the choice is shown.
    dialogs_.tracks = {std::optional<int>(5)};
    // The dialog is offered the editor's track 0 and answers 5. Tracks count from 0 in the code
    // and from 1 in the title, so the window shows Trk 6.
    tool(v, TRACK);
    EXPECT_EQ(dialogs_.preselected, std::vector<int>{0});
    EXPECT_EQ(v.track(), 5);
    EXPECT_TRUE(v.windowTitle().contains("Trk 6")) << v.windowTitle().toStdString();
    // A follow notice shows another track.
    v.notify(2007, 2);
    EXPECT_EQ(v.track(), 2);
}

} // namespace
} // namespace virella::test
