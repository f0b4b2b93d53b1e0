// The transport bar inside the frame: clicks at its fields change the song through the
// document (with the changed flag and the notifications), a first-meter change moves the later
// meters' conductor entries, the tempo field leaves a recording alone, the transport keys reach
// the bar from a focused view, the Goto commands and the count-in display; and what the bar
// repaints while a song plays.
#include "model/conductor_ops.h"
#include "shell_fixture.h"
#include "transport/transport_bar.h"
#include "view_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <tuple>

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

// The frame timer counts a chosen position's eight frames and then stops: a stopped frame with
// nothing to send has no timer turning.
TEST_F(TransportTest, TheFrameTimerTurnsOnlyWhileAChosenPositionWaits) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
    hold_timers_still();
    auto settles = [&] {
        return QTest::qWaitFor(
            [&] {
                run_ms(1);
                return !frame_->frame_timer_active();
            },
            5000);
    };
    ASSERT_TRUE(settles()) << "the start-up's own relocation is sent and the timer stops";
    EXPECT_FALSE(frame_->engine().relocation_waiting());
    click(TransportField::bars, Qt::LeftButton);
    EXPECT_TRUE(frame_->frame_timer_active());
    EXPECT_TRUE(frame_->engine().relocation_waiting());
    ASSERT_TRUE(settles());
    run_ms(10); // the position-set notice comes back
    EXPECT_FALSE(frame_->engine().run().reposition_pending) << "the manager was told";
    EXPECT_EQ(frame_->document().song().song_position, 1920u);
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

// ---- Repainting while a song plays

// A pacing timer fired by the test: it keeps the delay it was last started with.
struct HandTimers {
    std::function<void()> fire;
    int delay = -1; // -1 while disarmed
    int starts = 0;
    RepeatTimerFactory factory() {
        return [this](std::function<void()> f) {
            fire = std::move(f);
            return std::make_unique<Timer>(*this);
        };
    }
    void fire_now() {
        ASSERT_GE(delay, 0) << "the pacing timer is not armed";
        delay = -1;
        fire();
    }

  private:
    struct Timer : RepeatTimer {
        explicit Timer(HandTimers& t) : t_(t) {}
        void start(int delay_ms) override {
            t_.delay = delay_ms;
            ++t_.starts;
        }
        void stop() override { t_.delay = -1; }
        HandTimers& t_;
    };
};

// The paint events a widget receives, with their regions.
class PaintLog : public QObject {
  public:
    explicit PaintLog(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~PaintLog() override { widget_.removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;

  private:
    QWidget& widget_;
};

int64_t area(const QRegion& region) {
    int64_t a = 0;
    for (const QRect& r : region) a += int64_t(r.width()) * r.height();
    return a;
}

int changed_characters(const QString& a, const QString& b) {
    int n = 0;
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        n += i >= a.size() || i >= b.size() || a[i] != b[i];
    return n;
}

class TransportPaintTest : public TransportTest {
  protected:
    // Plays the tune and stops the manager's clock from moving: from here on only the
    // position notices the test sends move the song, and the pacing runs on `now_`.
    void play_still() {
        ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 32))));
        ASSERT_TRUE(frame_->command(150));
        ASSERT_TRUE(run_until([&] { return frame_->document().song().song_position > 0; }));
        bar().set_paint_pacing([this] { return now_; }, timers_.factory());
        const SongInfo& si = frame_->document().song().songinfo;
        ASSERT_EQ(si.tempo, 120); // the cases' positions count 32 ticks to a frame at 30 fps
        ASSERT_EQ(si.resolution, 480);
        ASSERT_EQ(bar().smpte_display().fps, 30);
        notice_at(1920);
        now_ += 1000;
        ASSERT_TRUE(settle());
    }
    // A position notice as the manager posts it while the clock runs.
    void notice_at(uint32_t ticks) {
        emit feed_->notice(ManagerNotice{0, PXM_TIME, 0, int64_t(ticks)});
        QCoreApplication::processEvents();
    }
    // Lets the paints asked for so far happen; false when one still waits at the deadline.
    bool settle() {
        return QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return !bar().repaint_pending() && timers_.delay < 0;
            },
            2000);
    }
    // The bar as the screen shows it, against the bar painted whole.
    QImage on_screen() {
        const QPoint at = bar().mapTo(frame_.get(), QPoint(0, 0));
        return frame_->screen()
            ->grabWindow(frame_->winId(), at.x(), at.y(), bar().width(), bar().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage painted_whole() { return bar().grab().toImage().convertToFormat(QImage::Format_RGB32); }

    HandTimers timers_;
    int64_t now_ = 0;
};

// A notice that changes no text shown repaints nothing; one that changes characters repaints
// once, only inside the texts that changed, no more than those characters' share of them.
TEST_F(TransportPaintTest, APositionNoticeRepaintsOnlyTheCharactersThatChanged) {
    play_still();
    struct Case {
        uint32_t ticks;
        bool smpte, position; // changes expected: the tick field stands at 000 while playing
    } cases[] = {
        {1921, false, false},                     // within frame 60 and beat 1 of bar 2
        {1952, true, false},                      // frame 61
        {1983, false, false},                     // still frame 61
        {2400, true, true},                       // beat 2, frame 75
        {2401, false, false}, {3840, true, true}, // bar 3, frame 120
    };
    for (const Case& c : cases) {
        const QString smpte = bar().smpte_text(), position = bar().position_text();
        PaintLog log(bar());
        now_ += 100;
        notice_at(c.ticks);
        ASSERT_TRUE(settle()) << c.ticks;
        ASSERT_EQ(bar().smpte_text() != smpte, c.smpte) << c.ticks;
        ASSERT_EQ(bar().position_text() != position, c.position) << c.ticks;
        if (!c.smpte && !c.position) {
            EXPECT_TRUE(log.regions.empty()) << c.ticks;
            continue;
        }
        ASSERT_EQ(log.regions.size(), 1u) << c.ticks;
        const QRegion painted = log.regions.front();
        QRegion allowed;
        int64_t most = 0;
        for (auto [text, before, after] :
             {std::tuple{TransportText::smpte, smpte, bar().smpte_text()},
              std::tuple{TransportText::position, position, bar().position_text()}}) {
            const QRect r = bar().text_rect(text);
            if (before == after) {
                EXPECT_FALSE(painted.intersects(r)) << c.ticks << " " << int(text);
                continue;
            }
            allowed += r;
            most +=
                int64_t(changed_characters(before, after)) * r.width() / after.size() * r.height();
        }
        EXPECT_TRUE((painted - allowed).isEmpty()) << c.ticks;
        EXPECT_LE(area(painted), most) << c.ticks;
    }
    // What the partial repaints left on the screen is the bar painted whole.
    EXPECT_EQ(on_screen(), painted_whole());
}

// Changes within a frame's interval of the last paint wait for its end, exactly, and are
// painted together; a change after the interval is painted at once.
TEST_F(TransportPaintTest, RepaintsArePacedToTheScreensFrameRate) {
    play_still();
    const int frame = bar().frame_interval_ms();
    ASSERT_GT(frame, 3);
    PaintLog log(bar());
    notice_at(1952); // a frame's interval after the last paint: painted at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.regions.size() == 1; }, 2000));
    EXPECT_LT(timers_.delay, 0);
    const int starts = timers_.starts;

    now_ += 2;
    notice_at(2400); // SMPTE and beat change 2 ms after that paint
    now_ += 1;
    notice_at(2432); // and the frame again 3 ms after it
    EXPECT_EQ(timers_.delay, frame - 2);
    EXPECT_EQ(timers_.starts, starts + 1);
    EXPECT_TRUE(bar().repaint_pending());
    QCoreApplication::processEvents();
    EXPECT_EQ(log.regions.size(), 1u);

    now_ += frame - 3;
    timers_.fire_now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.regions.size() == 2; }, 2000));
    EXPECT_TRUE(log.regions[1].intersects(bar().text_rect(TransportText::position)));
    EXPECT_TRUE(log.regions[1].intersects(bar().text_rect(TransportText::smpte)));

    now_ += frame;
    notice_at(2464); // a frame later: at once, no timer
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.regions.size() == 3; }, 2000));
    EXPECT_EQ(timers_.starts, starts + 1);
    EXPECT_EQ(on_screen(), painted_whole());
}

// A minimised window paints nothing of the bar; restored, it paints the changes it missed.
TEST_F(TransportPaintTest, AMinimisedWindowRepaintsTheBarWhenRestored) {
    play_still();
    PaintLog log(bar());
    frame_->showMinimized();
    ASSERT_TRUE(frame_->isMinimized());
    for (uint32_t ticks : {1952u, 2400u, 3840u}) {
        now_ += 100;
        notice_at(ticks);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar().repaint_pending());
    EXPECT_TRUE(log.regions.empty());
    frame_->showNormal();
    ASSERT_TRUE(settle());
    ASSERT_FALSE(log.regions.empty());
    EXPECT_EQ(on_screen(), painted_whole());
}

// The cells whose characters differ, in runs.
TEST(ChangedCells, AreTheRunsOfCharactersThatDiffer) {
    const QSize cell(10, 20);
    const QPoint left(5, 3);
    struct Case {
        const char *before, *after;
        std::vector<QRect> want;
    } cases[] = {
        {"00:01", "00:01", {}},
        {"00:01", "00:02", {QRect(45, 3, 10, 20)}},
        {"00:01", "10:02", {QRect(5, 3, 10, 20), QRect(45, 3, 10, 20)}},
        {"  9:04", " 10:01", {QRect(15, 3, 20, 20), QRect(55, 3, 10, 20)}},
        {"1", "  1:01", {QRect(5, 3, 60, 20)}},
        {"12345", "12", {QRect(25, 3, 30, 20)}},
    };
    for (const Case& c : cases) {
        QRegion want;
        for (const QRect& r : c.want) want += r;
        EXPECT_EQ(changed_cells(c.before, c.after, left, cell), want) << c.before << " " << c.after;
    }
}

} // namespace
} // namespace virella::test
