// The transport bar inside the frame: clicks at its fields change the song through the
// document (with the changed flag and the notifications), a first-meter change moves the later
// meters' conductor entries, the tempo field leaves a recording alone, the transport keys reach
// the bar from a focused view, the Goto commands and the count-in display.
#include "model/conductor_ops.h"
#include "shell_fixture.h"
#include "transport/transport_bar.h"
#include "view_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace virella::test {
namespace {

// A repeat timer that never fires: one click is one step, however slow the test runs.
class StillTimer : public RepeatTimer {
  public:
    void start(int) override {}
    void stop() override {}
};

class TransportTest : public ShellTest {
  protected:
    TransportBar& bar() { return *frame_->transport(); }
    void hold_timers_still() {
        bar().set_repeat_timer_factory(
            [](std::function<void()>) { return std::make_unique<StillTimer>(); });
    }
    void click(TransportField field, Qt::MouseButton button) {
        const QPoint at = bar().field_rect(field).center();
        QTest::mousePress(&bar(), button, {}, at);
        QTest::mouseRelease(&bar(), button, {}, at);
        run_ms(5);
    }
    // The 2001 notifications the tempo view has received so far.
    size_t tempo_view_redraws() {
        size_t n = 0;
        for (const auto& r : frame_->permanent_view(2)->received()) n += r.command == 2001;
        return n;
    }
    std::vector<std::pair<uint32_t, uint16_t>> conductor_entries(uint8_t kind) {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const ConductorEvent& e : frame_->document().song().conductor.entries())
            if (e.kind == kind) out.push_back({e.time, e.value});
        return out;
    }
};

TEST_F(TransportTest, FieldClicksChangeTheSongThroughTheDocument) {
    ASSERT_TRUE(start());
    hold_timers_still();
    struct Case {
        TransportField field;
        Qt::MouseButton button;
        int tempo_step, beats_step, unit_factor;
    } cases[] = {
        {TransportField::tempo, Qt::LeftButton, +1, 0, 1},
        {TransportField::tempo, Qt::RightButton, -1, 0, 1},
        {TransportField::meter_beats, Qt::RightButton, 0, -1, 1},
        {TransportField::meter_beats, Qt::LeftButton, 0, +1, 1},
        {TransportField::meter_unit, Qt::LeftButton, 0, 0, 2},
    };
    for (const Case& c : cases) {
        frame_->document().mark_saved("");
        const SongInfo before = frame_->document().song().songinfo;
        const size_t redraws = tempo_view_redraws();
        click(c.field, c.button);
        const SongInfo& after = frame_->document().song().songinfo;
        const int field = int(c.field);
        EXPECT_EQ(after.tempo, before.tempo + c.tempo_step) << field;
        EXPECT_EQ(after.meter_beats, before.meter_beats + c.beats_step) << field;
        EXPECT_EQ(after.meter_unit, before.meter_unit * c.unit_factor) << field;
        EXPECT_TRUE(frame_->document().changed()) << field;
        // The conductor changed with it: the tempo view was told, and the manager follows.
        EXPECT_GT(tempo_view_redraws(), redraws) << field;
        EXPECT_EQ(link_->INFOMIDI(MS_BPM), after.tempo) << field;
        EXPECT_EQ(bar().tempo_text().trimmed().toInt(), after.tempo) << field;
        EXPECT_EQ(bar().meter_text(), QString("%1/%2").arg(after.meter_beats).arg(after.meter_unit))
            << field;
    }
}

TEST_F(TransportTest, PositionClicksMoveTheSongPositionWithoutMarkingItChanged) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
    hold_timers_still();
    struct Case {
        TransportField field;
        Qt::MouseButton button;
        uint32_t want; // song position after the click, 4/4 at 480 ticks per quarter
    } cases[] = {
        {TransportField::bars, Qt::LeftButton, 1920},
        {TransportField::beats, Qt::LeftButton, 2400},
        {TransportField::ticks, Qt::LeftButton, 2401},
        {TransportField::ticks, Qt::RightButton, 2400},
        {TransportField::bars, Qt::RightButton, 1920},
        {TransportField::beats, Qt::RightButton, 1920},
    };
    for (const Case& c : cases) {
        click(c.field, c.button);
        EXPECT_EQ(frame_->document().song().song_position, c.want) << int(c.field);
        EXPECT_FALSE(frame_->document().changed()) << int(c.field);
    }
    EXPECT_EQ(bar().position_text().trimmed(), "2:01:000");
}

TEST_F(TransportTest, AFirstMeterChangeMovesTheLaterMetersConductorEntries) {
    // Bar 3 in 3/4 and bar 5 in 5/8 after a first meter of 4/4 at 480 ticks per quarter.
    struct Case {
        TransportField field;
        Qt::MouseButton button;
        uint32_t bar3, bar5; // their starts under the new first meter
    } cases[] = {
        {TransportField::meter_beats, Qt::RightButton, 2 * 1440, 2 * 1440 + 2 * 1440}, // 3/4
        {TransportField::meter_unit, Qt::LeftButton, 2 * 960, 2 * 960 + 2 * 1440},     // 4/8
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(start());
        hold_timers_still();
        ASSERT_TRUE(
            frame_->document().apply({touch_conductor, {}, 0, UINT32_MAX, "", true}, [](Song& s) {
                return add_meter(s, 3, 3, 4) == Msg::none && add_meter(s, 5, 5, 8) == Msg::none;
            }));
        ASSERT_EQ(conductor_entries(kBeats).size(), 3u);
        click(c.field, c.button);
        using E = std::vector<std::pair<uint32_t, uint16_t>>;
        const Song& s = frame_->document().song();
        EXPECT_EQ(conductor_entries(kBeats),
                  (E{{0, s.songinfo.meter_beats}, {c.bar3, 3}, {c.bar5, 5}}))
            << int(c.field);
        EXPECT_EQ(conductor_entries(kBeatTicks),
                  (E{{0, uint16_t(1920 / s.songinfo.meter_unit)}, {c.bar3, 480}, {c.bar5, 240}}))
            << int(c.field);
        // The meter map and the conductor agree on where each later bar starts.
        EXPECT_EQ(bar_start(s.metermap, 480, 3), c.bar3);
        EXPECT_EQ(bar_start(s.metermap, 480, 5), c.bar5);
        TearDown();
        SetUp();
    }
}

// During a take the tempo field sets the tempo (for the manager and the take's tempo
// recording) but leaves the conductor's entry at tick 0 alone.
TEST_F(TransportTest, TheTempoFieldLeavesARecordingAlone) {
    ASSERT_TRUE(start());
    hold_timers_still();
    const uint16_t tempo = frame_->document().song().songinfo.tempo;
    frame_->document().engine_song().recording = true;
    click(TransportField::tempo, Qt::LeftButton);
    EXPECT_EQ(frame_->document().song().songinfo.tempo, tempo + 1);
    EXPECT_EQ(frame_->document().song().conductor.first_tempo(), tempo);
    frame_->document().engine_song().recording = false;
    click(TransportField::tempo, Qt::LeftButton);
    EXPECT_EQ(frame_->document().song().songinfo.tempo, tempo + 2);
    EXPECT_EQ(frame_->document().song().conductor.first_tempo(), tempo + 2);
}

TEST_F(TransportTest, TransportKeysReachTheBarFromAFocusedView) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
    ViewWindow* view = frame_->permanent_view(0);
    view->parentWidget()->showNormal();
    frame_->mdi()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    view->setFocus();
    struct Case {
        char key;
        bool running_after;
    } cases[] = {{'p', true}, {'S', false}, {'F', true}, {'s', false}};
    for (const Case& c : cases) {
        QTest::keyClick(view, c.key);
        ASSERT_TRUE(run_until([&] { return frame_->engine().clock_running() == c.running_after; }))
            << c.key;
    }
    // Space plays too when nothing records; 'x' is no transport key.
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(run_until([&] { return frame_->engine().clock_running(); }));
    ASSERT_TRUE(run_until([&] { return frame_->document().song().song_position > 480; }));
    EXPECT_TRUE(bar().button_down(TransportButtonId::play));
    QTest::keyClick(view, 'x');
    run_ms(20);
    EXPECT_TRUE(frame_->engine().clock_running());
    QTest::keyClick(view, 'w'); // rewind stops first
    ASSERT_TRUE(run_until([&] {
        return !frame_->engine().clock_running() && frame_->document().song().song_position == 0;
    }));
    EXPECT_TRUE(bar().button_down(TransportButtonId::stop));
}

TEST_F(TransportTest, GotoCommandsMoveThePositionThroughTheBar) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
    struct Case {
        uint16_t id;
        uint32_t want;
    } cases[] = {{805, 1920}, {805, 3840}, {804, 1920}, {803, 32 * 240 + 480}, {802, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(frame_->command(c.id)) << c.id;
        run_ms(5);
        EXPECT_EQ(frame_->document().song().song_position, c.want) << c.id;
    }
}

TEST_F(TransportTest, ACountInShowsItsBeatInPlaceOfThePosition) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
    frame_->engine().set_leadin(2, 0, 1);
    ASSERT_TRUE(frame_->command(150));
    ASSERT_TRUE(run_until([&] { return !bar().position_text().contains(':'); }));
    EXPECT_EQ(bar().position_text().trimmed(), "1");
    EXPECT_EQ(frame_->document().song().song_position, 0u);
    // Two beats at 120 BPM later the song plays and the position is back.
    ASSERT_TRUE(run_until([&] { return frame_->document().song().song_position > 0; }));
    ASSERT_TRUE(run_until([&] { return bar().position_text().contains(':'); }, 500));
    ASSERT_TRUE(frame_->command(152));
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
}

} // namespace
} // namespace virella::test
