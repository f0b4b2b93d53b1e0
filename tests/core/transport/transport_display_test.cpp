// What the bar shows: the position and SMPTE texts, the sync mode, the meter and the tempo, and
// that it repaints a field only when its text changes.
#include "bar_fixture.h"

#include "timefmt/timefmt.h"

#include <QPaintEvent>

namespace virella::test {
namespace {

// Sets the fake host's state, lets the bar read it again, and compares the texts character by
// character, padding included. refresh() picks up changed host state, and set_smpte_display() also
// renews the SMPTE text by itself. The repaint test watches paint events through an event filter,
// and the last test listens to the tempo signal. Ticks are worked out at the host's default of 480
// to the quarter note.
struct PositionCase {
    uint16_t beats, unit;
    uint32_t ticks;
    ClockState clock;
    const char* text;
};

TEST_F(BarTest, PositionTextFollowsTheMeterAndTheRunningClock) {
    // A 4/4 bar is 1920 ticks. In 3/8 a beat is 240 and a bar 720, so 11 bars, 2 beats and 239
    // ticks read 12:03:239. While the clock runs the ticks show as 000. Bar 999 is the last that
    // fits three digits; from bar 1000 the field shows eights.
    const PositionCase cases[] = {
        {4, 4, 0, ClockState::stopped, "  1:01:000"},
        {4, 4, 1920, ClockState::stopped, "  2:01:000"},
        {4, 4, 1920 + 480 + 7, ClockState::stopped, "  2:02:007"},
        {4, 4, 1920 + 480 + 7, ClockState::running, "  2:02:000"},
        {3, 8, 3 * 240 * 11 + 240 * 2 + 239, ClockState::stopped, " 12:03:239"},
        {4, 4, 999 * 1920, ClockState::stopped, "888:88:888"},
        {4, 4, 998 * 1920 + 5, ClockState::stopped, "999:01:005"},
    };
    for (const auto& c : cases) {
        host.map.reset(c.beats, c.unit);
        host.clock = c.clock;
        host.position = c.ticks;
        bar->refresh();
        EXPECT_EQ(bar->position_text().toStdString(), c.text) << c.ticks;
    }
}

// A length counts whole bars and beats from zero, where a position counts from one: 2400 ticks are
// one bar of 1920 and one beat of 480, so 1:01:000. Without a start there is no meter to measure
// by, and asterisks fill the same width.
TEST(LengthText, MeasuredWithTheMeterAtItsStart) {
    MeterMap map;
    map.reset(4, 4);
    EXPECT_EQ(length_text(map, 480, 0, 2400), "  1:01:000");
    EXPECT_EQ(length_text(map, 480, kNoStart, 2400), "*****:**:***");
}

// The tempo goes into the conductor, not into the host's song_tempo, because the elapsed time is
// worked out from the conductor.
struct SmpteCase {
    uint16_t tempo;
    uint32_t ticks;
    int fps;
    const char* text;
};

TEST_F(BarTest, SmpteTextThroughTheConductorAtTheDisplayRate) {
    // Two hours at 120 beats per minute: ticks x frames x 60 passes 32 bits long before.
    const uint32_t two_hours = 2u * 3600u * 2u * 480u;
    // At 120 a second is 960 ticks, so a frame is 32 ticks at 30 and 38.4 at 25. That is why 31
    // and 38 still show frame 00 while 32 and 39 show 01. At 60 the same 960 ticks last two
    // seconds. Two hours are 6912000 ticks; times 30 and 60 that is over 12 thousand million, past
    // the 32-bit limit of about 4.3.
    const SmpteCase cases[] = {
        {120, 960, 30, "00:00:01:00"},       {120, 960 + 32, 30, "00:00:01:01"},
        {120, 960 + 31, 30, "00:00:01:00"},  {120, 960 + 39, 25, "00:00:01:01"},
        {120, 960 + 38, 25, "00:00:01:00"},  {60, 960, 24, "00:00:02:00"},
        {120, two_hours, 30, "02:00:00:00"}, {120, two_hours + 480, 24, "02:00:00:12"},
    };
    for (const auto& c : cases) {
        host.tempo_map.reset(c.tempo, 4, 4);
        host.position = c.ticks;
        bar->set_smpte_display(SmpteDisplay{c.fps, false});
        EXPECT_EQ(bar->smpte_text().toStdString(), c.text) << c.ticks << " at " << c.fps;
    }
}

TEST_F(BarTest, TimeCodeSyncShowsTheManagersFramesInTheChosenFormat) {
    host.sync = SyncMode::time_code;
    host.absolute_frames = 25 * 3600 + 3;
    host.relative_frames = 25 * 61;
    host.code_fps = 25;
    // The display rate of 30 differs from the code's 25 on purpose: incoming frames must be split
    // at the rate they arrive in. 90003 frames at 25 are one hour and 3 frames; split at 30 they
    // would read 00:50:00:03.
    bar->set_smpte_display(SmpteDisplay{30, true});
    EXPECT_EQ(bar->smpte_text(), "01:00:00:03");
    EXPECT_EQ(bar->sync_text(), "MTC/SMPTE");
    bar->set_smpte_display(SmpteDisplay{30, false});
    EXPECT_EQ(bar->smpte_text(), "00:01:01:00");
    host.sync = SyncMode::midi;
    bar->refresh();
    EXPECT_EQ(bar->sync_text(), "MIDI Sync");
    host.sync = SyncMode::internal;
    bar->refresh();
    EXPECT_EQ(bar->sync_text(), "Internal Sync");
}

TEST_F(BarTest, CountInReplacesThePositionUntilItEnds) {
    at(1920);
    // 1540 ticks are three whole beats and 100 ticks more, and the begun beat counts, giving 4.
    // Blanks pad the text to the ten characters of a position, so the old digits are covered.
    bar->show_count_in(3 * 480 + 100);
    EXPECT_EQ(bar->position_text(), "4         ");
    bar->end_count_in();
    EXPECT_EQ(bar->position_text(), "  2:01:000");
}

// Counts the bar's paint events and the area they cover.
class PaintCounter : public QObject {
  public:
    // Returns false so that the bar still receives the event and paints as usual; the filter just
    // looks on.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++count;
            area = area.united(static_cast<QPaintEvent*>(e)->rect());
        }
        return false;
    }
    void reset() {
        count = 0;
        area = {};
    }
    int count = 0;
    QRect area;
};

// The steps build on one another: the clock started in the second step is still running in the
// third and fourth.
TEST_F(BarTest, RepaintsOnlyTheFieldWhoseTextChanged) {
    PaintCounter paints;
    bar->installEventFilter(&paints);
    flush();

    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<TransportField> inside; // the field the repaint must stay within
    };
    // Ticks 1925 and 1940 both lie in bar 2, beat 1, and a running clock shows ticks as 000, so
    // the second of them leaves the text as it was and must cause no paint.
    const Step steps[] = {
        {"nothing", [] {}, std::nullopt},
        {"a tick while running",
         [this] {
             host.clock = ClockState::running;
             host.position = 1925;
         },
         TransportField::bars},
        {"the same bar and beat while running", [this] { host.position = 1940; }, std::nullopt},
        {"the tempo", [this] { host.song_tempo = 121; }, TransportField::tempo},
    };
    for (const auto& s : steps) {
        // A change made within a frame of the last paint is painted at the frame's end: the
        // step before is painted whole before this one is measured.
        ASSERT_TRUE(wait_until([&] { return !bar->repaint_pending(); })) << s.what;
        flush();
        paints.reset();
        s.change();
        bar->refresh();
        if (s.inside) {
            EXPECT_TRUE(wait_until([&] { return paints.count > 0; })) << s.what;
            const QRect tempo = bar->field_rect(TransportField::tempo);
            // A tempo change must paint inside the tempo field. For the position step the test
            // asks just that the tempo field is left alone, so the repaint may cover more than the
            // bar number.
            if (*s.inside == TransportField::tempo)
                EXPECT_TRUE(tempo.contains(paints.area)) << s.what;
            else
                EXPECT_FALSE(paints.area.intersects(tempo)) << s.what;
        } else {
            // With no paint to wait for, pending events are run first; otherwise a needless
            // repaint could still be queued when the count is read.
            flush();
            EXPECT_EQ(paints.count, 0) << s.what;
        }
    }
}

// The first refresh finds the tempo that is already shown and the third finds 97 again, so the
// signal comes once in three calls.
TEST_F(BarTest, TempoShownIsSignalledOnlyWhenItChanges) {
    std::vector<uint16_t> shown;
    QObject::connect(bar.get(), &TransportBar::tempo_shown,
                     [&](uint16_t t) { shown.push_back(t); });
    bar->refresh();
    host.song_tempo = 97;
    bar->refresh();
    bar->refresh();
    EXPECT_EQ(shown, std::vector<uint16_t>{97});
    EXPECT_EQ(bar->tempo_text(), "97  ");
}

} // namespace
} // namespace virella::test
