// The faders in the window on the in-process manager under the test clock: faders dragged with
// the mouse send their controller at once, a rescan shows the track settings, the faders follow
// the song forward, and moves made while recording are kept in the take and played back.
#include "fader_drag.h"
#include "faders_view.h"
#include "help_window.h"
#include "sheet_fixture.h"

#include <QComboBox>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

namespace virella::test {
namespace {

// The helpers run the test clock after each action, so a test can check the result directly after
// calling them.
class FadersWindow : public SheetTest {
  protected:
    FadersView& open_faders() {
        open_window();
        EXPECT_TRUE(frame_->command(1116));
        for (ViewWindow* v : frame_->views())
            if (auto* f = qobject_cast<FadersView*>(v)) {
                f->parentWidget()->showMaximized();
                run_ms(5);
                return *f;
            }
        // A function that returns a reference cannot use the ASSERT macros, which need a void
        // return, so a missing view is reported and the run aborted.
        ADD_FAILURE() << "no faders window";
        std::abort();
    }
    void drag_thumb(QScrollBar& bar, int y) {
        drag_fader_thumb(bar, y);
        run_ms(5);
    }
    // The last three bytes on the wire once they end with the expected value.
    std::vector<uint8_t> last_message(uint8_t value) {
        // The outcome of the wait is not checked. If the value never comes, the bytes captured so
        // far are returned and the caller's comparisons fail.
        run_until(
            [&] {
                const auto& d = capture_.data();
                return !d.empty() && d.back() == value && d.size() >= 2;
            },
            2000);
        // The limit to the captured size keeps the start iterator inside the data when fewer than
        // three bytes have come.
        const auto& d = capture_.data();
        return std::vector<uint8_t>(d.end() - std::min<ptrdiff_t>(3, d.size()), d.end());
    }
    Song& engine_song() { return frame_->document().engine_song(); }
    uint32_t tick() { return uint32_t(link_->INFOMIDI(MS_TICKTIME)); }
};

TEST_F(FadersWindow, OpensWithVolumeTheFirstPortAndSixteenFadersInTheirColumns) {
    FadersView& f = open_faders();
    EXPECT_EQ(f.objectName(), "Faders");
    EXPECT_EQ(f.controller_box()->count(), 120);
    EXPECT_EQ(f.controller_box()->currentText(), "VOLUME");
    EXPECT_EQ(f.controller_box()->currentIndex(), 7);
    ASSERT_GE(f.port_box()->count(), 1);
    EXPECT_TRUE(f.port_box()->itemText(0).contains(" Output 1"))
        << f.port_box()->itemText(0).toStdString();
    EXPECT_TRUE(f.controller_box()->hasFocus());
    const int c = frame_->transport()->metrics().column_unit;
    for (int i = 0; i < 16; ++i) {
        // Faders stand four column units apart after a margin of one: fader 0 at 1, fader 1 at 5,
        // fader 15 at 61.
        EXPECT_EQ(f.fader(i)->x(), (4 * i + 1) * c) << i;
        EXPECT_EQ(f.fader(i)->maximum(), 127);
        // A vertical scroll bar has its maximum at the bottom, so the bar holds 127 minus the
        // controller value. The tests below rely on this wherever they compare bar.value() with
        // f.value().
        EXPECT_EQ(f.fader(i)->value(), 127) << "value 0 sits at the bottom";
    }
    // The text is padded with spaces to five characters, whatever the number of digits.
    EXPECT_EQ(FadersView::value_text(7), "7    ");
    EXPECT_EQ(FadersView::value_text(127), "127  ");
}

TEST_F(FadersWindow, AFaderAtTheTopSends127AndAtTheBottom0) {
    FadersView& f = open_faders();
    struct Case {
        int channel;
        bool top;
        uint8_t value;
    } cases[] = {{0, true, 127}, {0, false, 0}, {15, true, 127}};
    for (const Case& c : cases) {
        QScrollBar& bar = *f.fader(c.channel);
        // Old bytes must go first, or last_message could be satisfied at once by an earlier
        // message ending in the same value.
        capture_.clear();
        drag_thumb(bar, c.top ? -50 : bar.height() + 50);
        const std::vector<uint8_t> m = last_message(c.value);
        ASSERT_EQ(m.size(), 3u);
        // The status byte may be left out by running status when it repeats.
        EXPECT_TRUE(m[0] == (0xB0 | c.channel) || m[1] == 7) << c.channel;
        // The controller number is in the middle both for a full message, B0 07 7F, and for a
        // shortened one, where the first of the three bytes is left over from the message before.
        EXPECT_EQ(m[1] == 7 ? m[2] : m[1], c.value) << c.channel;
        EXPECT_EQ(f.value(c.channel), c.value);
    }
}

// The bar runs opposite to the value. From bar 127 (value 0) a line up gives 126, value 1, and a
// page of 10 up gives 116, value 11. A page down returns to 126, and the next stops at 127, value
// 0. At the top, bar 0, a further line up leaves the value at 127.
TEST_F(FadersWindow, LineAndPageStepsStopAtTheEnds) {
    FadersView& f = open_faders();
    QScrollBar& bar = *f.fader(2);
    struct Case {
        QAbstractSlider::SliderAction action;
        int expected;
    } cases[] = {
        {QAbstractSlider::SliderSingleStepSub, 1}, {QAbstractSlider::SliderPageStepSub, 11},
        {QAbstractSlider::SliderPageStepAdd, 1},   {QAbstractSlider::SliderPageStepAdd, 0},
        {QAbstractSlider::SliderToMinimum, 127},   {QAbstractSlider::SliderSingleStepSub, 127},
    };
    for (const Case& c : cases) {
        bar.triggerAction(c.action);
        EXPECT_EQ(f.value(2), c.expected);
    }
}

TEST_F(FadersWindow, ARescanShowsTheTracksStoredVolumeOnItsChannel) {
    FadersView& f = open_faders();
    set_up([](Song& s) {
        s.trkinfo[0].channel = 3;
        s.trkinfo[0].volume = 101; // volume 100
    });
    run_ms(5);
    // The stored channel counts from 1 and the faders from 0, so channel 3 is fader 2. Its bar
    // stands at 127 - 100 = 27, and fader 0 stays untouched.
    EXPECT_EQ(f.value(2), 100);
    EXPECT_EQ(f.fader(2)->value(), 27);
    EXPECT_EQ(f.value(0), 0);
}

TEST_F(FadersWindow, FollowsTheSongForwardAndABackwardMoveWaitsForARescan) {
    FadersView& f = open_faders();
    set_up([](Song& s) {
        s.patinfo[0].events = {{0xB1, 0, 7, 10, 0},
                               {0xB1, 480, 7, 20, 0},
                               {0xB1, 960, 7, 30, 0},
                               {DATA_END, 1920, 0, 0, 0}};
    });
    // Moves the engine's position and then tells the document, which makes the views follow
    // forward without a rescan.
    auto move_to = [&](uint32_t position) {
        relocate(engine_song(), position);
        frame_->document().position_moved();
        run_ms(5);
    };
    // The last step goes back to 100, where the event at 0 would give 10, but following never goes
    // backwards and the fader keeps 30.
    struct Step {
        uint32_t position;
        int expected;
    } steps[] = {{100, 10}, {500, 20}, {1000, 30}, {100, 30}};
    for (const Step& s : steps) {
        move_to(s.position);
        EXPECT_EQ(f.value(1), s.expected) << s.position;
        EXPECT_EQ(f.fader(1)->value(), 127 - s.expected) << s.position;
    }
    // The rescan starts again from the beginning of the track, and only the event at 0 lies before
    // position 100, so the value drops to 10.
    frame_->document().run_relocated();
    EXPECT_EQ(f.value(1), 10);
}

TEST_F(FadersWindow, ComboChangesRescanForTheirControllerAndPort) {
    FadersView& f = open_faders();
    set_up([](Song& s) {
        s.trkinfo[0].channel = 5;
        s.trkinfo[0].pan = 30;
        s.trkinfo[0].volume = 90;
    });
    run_ms(5);
    EXPECT_EQ(f.value(4), 89);
    // The index in the box is the controller number. Volume was stored as value plus one, so 90
    // showed as 89, while pan is stored as it is. The rescan happens within the call, with no
    // clock time needed.
    f.controller_box()->setCurrentIndex(10);
    EXPECT_EQ(f.value(4), 30);
    EXPECT_EQ(f.controller(), 10);
}

TEST_F(FadersWindow, TabMovesBetweenTheCombosAndF1AsksForHelp) {
    FadersView& f = open_faders();
    f.controller_box()->setFocus();
    QTest::keyClick(f.controller_box(), Qt::Key_Tab);
    EXPECT_TRUE(f.port_box()->hasFocus());
    QTest::keyClick(f.port_box(), Qt::Key_Tab);
    EXPECT_TRUE(f.controller_box()->hasFocus());
    // Tab must only move the focus and leave the chosen controller alone.
    EXPECT_EQ(f.controller_box()->currentIndex(), 7);
    // Remembered so that the check below proves F1 changed the page, not just that the window is
    // visible.
    const QUrl before = frame_->help()->current();
    QTest::keyClick(f.port_box(), Qt::Key_F1);
    EXPECT_TRUE(frame_->help()->isVisible());
    EXPECT_NE(frame_->help()->current(), before);
    EXPECT_TRUE(frame_->help()->current().toString().contains("510"))
        << frame_->help()->current().toString().toStdString();
}

TEST_F(FadersWindow, MovesWhileRecordingAreKeptInTheTakeAndPlayedBack) {
    FadersView& f = open_faders();
    engine_song().songinfo.overdub = 0;
    presenter_.answers = {answer_yes};
    ASSERT_TRUE(frame_->command(151));
    // Waits until 480 ticks have passed, so that the time kept for the move can be told from the
    // start of the take.
    ASSERT_TRUE(run_until([&] { return engine_song().recording && tick() >= 480; }));
    drag_thumb(*f.fader(3), -50);
    // Read straight after the drag, before the clock runs on, because the kept event must carry
    // exactly this position.
    const uint32_t stamped = engine_song().song_position;
    const uint32_t at_move = tick();
    ASSERT_TRUE(run_until([&] { return tick() >= 960; }));
    ASSERT_TRUE(frame_->command(152));
    ASSERT_TRUE(run_until([&] { return !engine_song().recording; }));
    const std::vector<Event>& ev = engine_song().patinfo[0].events;
    auto kept = std::find_if(ev.begin(), ev.end(), [](const Event& e) {
        return e.status == 0xB3 && e.data1 == 7 && e.data2 == 127;
    });
    ASSERT_NE(kept, ev.end());
    EXPECT_EQ(kept->time, stamped);
    EXPECT_LE(kept->time, at_move);
    // The song position may trail the running tick, but by no more than a quarter of 480: the
    // event may not be earlier than 480 - 120 = 360.
    EXPECT_GE(kept->time, 480u - 480u / 4);

    // Played back from the start, the recorded move goes out again.
    drag_thumb(*f.fader(3), f.fader(3)->height() + 50);
    ASSERT_TRUE(frame_->command(802));
    run_ms(20);
    capture_.clear();
    ASSERT_TRUE(frame_->command(150));
    // Looks only for the pair 7, 127, since running status may leave out the status byte before
    // it.
    ASSERT_TRUE(run_until([&] {
        const auto& d = capture_.data();
        for (size_t i = 0; i + 1 < d.size(); ++i)
            if (d[i] == 7 && d[i + 1] == 127) return true;
        return false;
    }));
    ASSERT_TRUE(frame_->command(152));
    // The stop takes effect as the clock runs, so the test waits for it before the fixture is
    // taken down.
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
}

} // namespace
} // namespace virella::test
