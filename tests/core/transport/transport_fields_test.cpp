// The fields as a user clicks them: left steps up, right steps down, a held button repeats
// under the test clock, and meter and position changes wait for the clock to stop.
#include "bar_fixture.h"

namespace virella::test {
namespace {

// Clicks the bar's fields with either mouse button and reads the result from the host and from the
// bar's texts. A click passes through the bar to the fake host, which stores the new position,
// meter or tempo, and the bar then shows what the host holds. Held buttons run on the hand-driven
// clock, so repeats come at exact times. Position and meter steps need a stopped clock, while
// tempo steps do not.
struct MoveCase {
    TransportField field;
    Qt::MouseButton button;
    uint32_t from;
    const char* to;
};

TEST_F(BarTest, PositionFieldsStepByBarBeatAndTick) {
    // Bars and beats snap: a right click goes to the start of the current one first, and to the
    // one before when already there. From 2:02:007 a beat down gives 2:02:000, from 2:02:000 it
    // gives 2:01:000. Steps up carry over, so beat 4 of bar 2 leads to 3:01:000 and tick 479 to
    // the next beat. At the song's start a step down stays at 1:01:000.
    const MoveCase cases[] = {
        // Previous Measure: to the bar's start, or the bar before when already there.
        {TransportField::bars, Qt::RightButton, 2 * 1920, "  2:01:000"},
        {TransportField::bars, Qt::RightButton, 2 * 1920 + 480 + 120, "  3:01:000"},
        {TransportField::bars, Qt::RightButton, 2 * 1920 + 480, "  3:01:000"},
        {TransportField::bars, Qt::RightButton, 0, "  1:01:000"},
        {TransportField::bars, Qt::LeftButton, 2 * 1920 + 480 + 120, "  4:01:000"},
        {TransportField::beats, Qt::LeftButton, 1920 + 3 * 480 + 7, "  3:01:000"},
        {TransportField::beats, Qt::RightButton, 1920 + 480, "  2:01:000"},
        {TransportField::beats, Qt::RightButton, 1920 + 480 + 7, "  2:02:000"},
        {TransportField::ticks, Qt::LeftButton, 479, "  1:02:000"},
        {TransportField::ticks, Qt::RightButton, 480, "  1:01:479"},
        {TransportField::ticks, Qt::RightButton, 0, "  1:01:000"},
    };
    for (const auto& c : cases) {
        at(c.from);
        click(c.field, c.button);
        EXPECT_EQ(bar->position_text().toStdString(), c.to) << c.from;
        // Holds at the song's start too, where the text does not change. The count of one per case
        // relies on at() leaving the log empty.
        EXPECT_EQ(host.log.size(), 1u) << c.from; // one position handed to the host
    }
}

TEST_F(BarTest, PreviousMeasureCommandAtBarOneAndMidBar) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "  1:01:000"}, {2 * 1920, "  2:01:000"}, {2 * 1920 + 600, "  3:01:000"}};
    for (const auto& [from, to] : cases) {
        at(from);
        EXPECT_TRUE(bar->command(cmd_previous_measure));
        EXPECT_EQ(bar->position_text().toStdString(), to);
    }
    // Tick 1000 is inside bar 1, so the next measure starts at 1920 and not a full bar further on
    // at 2920.
    at(1000);
    EXPECT_TRUE(bar->command(cmd_next_measure));
    EXPECT_EQ(host.position, 1920u);
}

TEST_F(BarTest, PositionFieldsAndMovesWaitForTheClock) {
    at(1920);
    host.clock = ClockState::running;
    click(TransportField::bars);
    click(TransportField::ticks, Qt::RightButton);
    bar->command(cmd_previous_measure);
    EXPECT_EQ(host.position, 1920u);
    // Three moves were refused but just the two clicks beep; the Previous Measure command is
    // dropped in silence.
    EXPECT_EQ(host.log, (std::vector<std::string>{"beep", "beep"}));
    // End of Song is allowed while running and tells the manager at once.
    host.end = 7777;
    bar->command(cmd_goto_end);
    EXPECT_EQ(host.log.back(), "send_position 7777");
}

// The meter put in the map before the click, and the one that must be both sent to the host and
// shown.
struct MeterCase {
    TransportField field;
    Qt::MouseButton button;
    Meter from, to;
};

TEST_F(BarTest, MeterClicksStepAndWrapAndSendTheNewMeter) {
    // The unit doubles or halves between 1 and 32 and the beats count from 1 to 32; both wrap at
    // either end. The half that was not clicked must stay as it was.
    const MeterCase cases[] = {
        {TransportField::meter_unit, Qt::RightButton, {4, 1}, {4, 32}},
        {TransportField::meter_unit, Qt::LeftButton, {4, 32}, {4, 1}},
        {TransportField::meter_unit, Qt::LeftButton, {3, 4}, {3, 8}},
        {TransportField::meter_unit, Qt::RightButton, {3, 4}, {3, 2}},
        {TransportField::meter_beats, Qt::LeftButton, {32, 4}, {1, 4}},
        {TransportField::meter_beats, Qt::RightButton, {1, 4}, {32, 4}},
        {TransportField::meter_beats, Qt::LeftButton, {6, 8}, {7, 8}},
    };
    for (const auto& c : cases) {
        host.map.reset(c.from.beats, c.from.unit);
        // The map was changed behind the bar's back, so it is read again before the click.
        bar->refresh();
        host.meters_sent.clear();
        click(c.field, c.button);
        ASSERT_EQ(host.meters_sent.size(), 1u);
        EXPECT_EQ(host.meters_sent[0], c.to) << c.to.beats << "/" << c.to.unit;
        // Read without another refresh: the bar must renew its own text after sending the meter.
        EXPECT_EQ(bar->meter_text(), QStringLiteral("%1/%2").arg(c.to.beats).arg(c.to.unit));
    }
}

TEST_F(BarTest, MeterChangeMovesTheBarsShownAfterIt) {
    at(2 * 1920);                                        // 3:01:000 in 4/4
    click(TransportField::meter_beats, Qt::RightButton); // 3/4: the same tick is later in the song
    // Tick 3840 does not move. In 3/4 a bar is 1440 ticks, so two bars take 2880 and the other 960
    // are two beats, which is the third beat of bar 3.
    EXPECT_EQ(bar->position_text(), "  3:03:000");
}

TEST_F(BarTest, MeterIsRefusedWhileTheClockRuns) {
    // Fast forward counts as running too. A refused click beeps and sends no meter.
    for (auto clock : {ClockState::running, ClockState::fast}) {
        host.clock = clock;
        host.log.clear();
        click(TransportField::meter_unit);
        click(TransportField::meter_beats, Qt::RightButton);
        EXPECT_TRUE(host.meters_sent.empty());
        EXPECT_EQ(host.log, (std::vector<std::string>{"beep", "beep"}));
    }
}

TEST_F(BarTest, HeldTempoRepeatsAfterHalfASecondThenEveryTenth) {
    host.clock = ClockState::running; // tempo changes are allowed while playing
    bar->refresh();
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, centre(TransportField::tempo));
    // (elapsed ms, tempo shown then)
    const std::pair<int, int> marks[] = {{0, 121},   {499, 121},  {500, 122}, {599, 122},
                                         {600, 123}, {1000, 127}, {1050, 127}};
    int64_t elapsed = 0;
    for (const auto& [ms, tempo] : marks) {
        // The marks are times since the press, while advance() takes a step, so the time already
        // passed is subtracted.
        clock.advance(ms - elapsed);
        elapsed = ms;
        // The press itself steps to 121. Repeats follow at 500 and then at each further 100, so by
        // 1000 there have been six, giving 127, and 1050 adds none.
        EXPECT_EQ(host.song_tempo, tempo) << ms << " ms";
    }
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, centre(TransportField::tempo));
    // Long enough for some fifty repeats if the release had not stopped the timer.
    clock.advance(5000);
    EXPECT_EQ(host.song_tempo, 127);
    EXPECT_EQ(bar->tempo_text(), "127 ");
}

TEST_F(BarTest, TempoWrapsAtItsLimitsBothWays) {
    host.range = TempoRange{20, 250};
    // A step past either limit lands on the other one; 100 to 99 checks that a step inside the
    // range is plain.
    const std::tuple<uint16_t, Qt::MouseButton, uint16_t> cases[] = {
        {250, Qt::LeftButton, 20}, {20, Qt::RightButton, 250}, {100, Qt::RightButton, 99}};
    for (const auto& [from, button, to] : cases) {
        host.song_tempo = from;
        click(TransportField::tempo, button);
        EXPECT_EQ(host.song_tempo, to);
    }
}

TEST_F(BarTest, HeldRightButtonRepeatsDownAndStopsAtRelease) {
    at(5 * 1920);
    QTest::mousePress(bar.get(), Qt::RightButton, {}, centre(TransportField::ticks));
    clock.advance(500 + 3 * 100); // the press, the first repeat and three more
    QTest::mouseRelease(bar.get(), Qt::RightButton, {}, centre(TransportField::ticks));
    clock.advance(1000);
    // One tick for the press and one each at 500, 600, 700 and 800 ms make five; the further
    // second after the release adds nothing.
    EXPECT_EQ(host.position, 5u * 1920 - 5);
}

// Builds the bar anew for each display type, since the field and button rectangles follow from its
// metrics. Overlapping fields would make it unclear which value a click steps.
TEST_F(BarTest, FieldsLieUnderTheirTextAndDoNotOverlap) {
    const TransportField all[] = {TransportField::bars,       TransportField::beats,
                                  TransportField::ticks,      TransportField::meter_beats,
                                  TransportField::meter_unit, TransportField::tempo};
    for (int type = 1; type <= 5; ++type) {
        make(type, type == 5 ? 1280 : 640);
        for (auto a : all) {
            EXPECT_TRUE(bar->rect().contains(bar->field_rect(a))) << type;
            for (auto b : all) {
                if (a == b) continue;
                EXPECT_FALSE(bar->field_rect(a).intersects(bar->field_rect(b))) << type;
            }
        }
        // The last button ends before the SMPTE time begins.
        EXPECT_LT(bar->button_rect(TransportButtonId::stop).right(),
                  32 * bar->metrics().column_unit);
    }
}

} // namespace
} // namespace virella::test

namespace virella::test {
namespace {

// Goes from a field to empty space and back to another field, so both the change to the step
// cursor and the return to the arrow are seen.
TEST_F(BarTest, TheStepCursorShowsOverTheFieldsOnly) {
    // A point 20 pixels right of the tempo field, outside the fields a click can step.
    const QPoint outside(bar->field_rect(TransportField::tempo).right() + 20, 5);
    QTest::mouseMove(bar.get(), centre(TransportField::meter_unit));
    EXPECT_EQ(bar->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(bar.get(), outside);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(bar.get(), centre(TransportField::beats));
    EXPECT_EQ(bar->cursor().shape(), Qt::BitmapCursor);
}

} // namespace
} // namespace virella::test
