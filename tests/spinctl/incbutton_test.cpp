// The button as a user holds it: presses at pixel positions, the hand-driven clock advanced,
// the commands to the parent counted and timed exactly.
#include "spinctl/incbutton.h"
#include "spinctl/step_clock.h"

#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace spinctl;

namespace {

// An up/down pair beside each other in a shown parent, recording each command and its time.
struct Pair {
    ManualStepClock clock;
    QWidget parent;
    IncButton* up = new IncButton(201, IB_UP, &parent);
    IncButton* down = new IncButton(202, IB_DOWN, &parent);
    std::vector<int> ids;
    std::vector<int64_t> times;
    std::function<void(int)> on_command;

    Pair() {
        up->setGeometry(10, 10, 20, 20);
        down->setGeometry(10, 30, 20, 20);
        for (auto* b : {up, down})
            QObject::connect(b, &IncButton::command, &parent, [this](int id) {
                ids.push_back(id);
                times.push_back(clock.now_ms());
                if (on_command) on_command(id);
            });
        parent.resize(100, 100);
        parent.show();
    }
    ~Pair() {
        // Leave the library's shared state as a new test expects it.
        if (!button_up()) QTest::mouseRelease(&parent, Qt::LeftButton, {}, QPoint(90, 90));
    }
    // Advances the clock a millisecond at a time, so each command's time is its tick's.
    void hold(int64_t ms) {
        for (int64_t i = 0; i < ms; ++i) clock.advance(1);
    }
};

std::vector<int64_t> step_times(int64_t from, int64_t held_ms) {
    std::vector<int64_t> t{from};
    if (held_ms >= first_repeat_ms) t.push_back(from + first_repeat_ms);
    for (int64_t at = from + first_repeat_ms + fast_repeat_ms; at <= from + held_ms;
         at += fast_repeat_ms)
        t.push_back(at);
    return t;
}

TEST(IncButton, CarriesItsIdentifierAsObjectName) {
    Pair p;
    EXPECT_EQ(p.up->id(), 201);
    EXPECT_EQ(p.parent.findChild<IncButton*>("IncButton 201"), p.up);
    EXPECT_EQ(p.parent.findChild<IncButton*>("IncButton 202"), p.down);
}

TEST(IncButton, SingleClickStepsOnceAndDoubleClickTwice) {
    Pair p;
    QTest::mouseClick(p.up, Qt::LeftButton, {}, QPoint(5, 5));
    p.clock.advance(2000);
    EXPECT_EQ(p.ids, std::vector<int>{201});
    // A double click arrives as a click, then the double-click press and its release.
    QTest::mouseClick(p.down, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(p.down, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(p.down, Qt::LeftButton, {}, QPoint(5, 5));
    p.clock.advance(2000);
    EXPECT_EQ(p.ids, (std::vector<int>{201, 202, 202}));
    EXPECT_TRUE(button_up());
    EXPECT_FALSE(repeat_running());
}

TEST(IncButton, OtherMouseButtonsDoNotStep) {
    Pair p;
    QTest::mousePress(p.up, Qt::RightButton, {}, QPoint(5, 5));
    p.clock.advance(1000);
    QTest::mouseRelease(p.up, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(p.up, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_TRUE(p.ids.empty());
    EXPECT_TRUE(button_up());
}

TEST(IncButton, HeldButtonStepsAtPressAfterTheDelayThenAtEachFastTick) {
    for (int64_t held : {0, 1, 499, 500, 501, 549, 550, 599, 600, 1234}) {
        SCOPED_TRACE(held);
        Pair p;
        QTest::mousePress(p.down, Qt::LeftButton, {}, QPoint(3, 17));
        EXPECT_TRUE(p.down->is_pressed());
        EXPECT_FALSE(button_up());
        p.hold(held);
        EXPECT_EQ(repeat_running(), held >= first_repeat_ms);
        QTest::mouseRelease(p.down, Qt::LeftButton, {}, QPoint(3, 17));
        p.hold(300);
        EXPECT_EQ(p.times, step_times(0, held));
        EXPECT_EQ(p.ids, std::vector<int>(p.times.size(), 202));
        EXPECT_TRUE(button_up());
        EXPECT_FALSE(repeat_running());
        EXPECT_EQ(p.clock.armed_timers(), 0);
    }
}

TEST(IncButton, DraggingOffStopsAndDraggingBackPressesAgain) {
    Pair p;
    QTest::mousePress(p.up, Qt::LeftButton, {}, QPoint(10, 10));
    p.hold(520);
    QTest::mouseMove(p.up, QPoint(25, 10)); // off the right edge of the 20-pixel button
    EXPECT_FALSE(p.up->is_pressed());
    EXPECT_TRUE(button_up());
    EXPECT_FALSE(repeat_running());
    p.hold(480);
    EXPECT_EQ(p.times, step_times(0, 520));
    QTest::mouseMove(p.up, QPoint(19, 10)); // back on, the mouse button still down
    EXPECT_TRUE(p.up->is_pressed());
    p.hold(560);
    QTest::mouseRelease(p.up, Qt::LeftButton, {}, QPoint(19, 10));
    p.hold(100);
    std::vector<int64_t> expected = step_times(0, 520);
    for (int64_t t : step_times(1000, 560)) expected.push_back(t);
    EXPECT_EQ(p.times, expected);
}

TEST(IncButton, MovingWithoutTheMouseButtonDoesNotPress) {
    Pair p;
    QTest::mouseMove(p.up, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), p.up->mapToGlobal(QPointF(12, 12)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(p.up, &move);
    p.hold(600);
    EXPECT_TRUE(p.ids.empty());
}

TEST(IncButton, OnlyOneButtonIsHeldAtATime) {
    Pair p;
    QTest::mousePress(p.up, Qt::LeftButton, {}, QPoint(10, 10));
    // The other button gets a press and a move with the left button down while the first holds.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), p.down->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.down, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), p.down->mapToGlobal(QPointF(6, 6)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p.down, &move);
    p.hold(550);
    EXPECT_FALSE(p.down->is_pressed());
    EXPECT_TRUE(p.up->is_pressed());
    EXPECT_EQ(p.ids, (std::vector<int>{201, 201, 201}));
}

// A parent at the end of its range may disable, hide or delete the button from the step itself;
// the button must stop stepping and leave the shared state free for the next press.
TEST(IncButton, LettingGoFromTheParentStopsTheRepeat) {
    const std::vector<std::pair<const char*, std::function<void(IncButton*)>>> ways = {
        {"disable", [](IncButton* b) { b->setEnabled(false); }},
        {"hide", [](IncButton* b) { b->hide(); }},
        {"delete", [](IncButton* b) { delete b; }},
    };
    for (const auto& [name, let_go] : ways) {
        SCOPED_TRACE(name);
        Pair p;
        IncButton* down = p.down;
        p.on_command = [&](int) {
            if (p.ids.size() == 3) let_go(down);
        };
        QTest::mousePress(down, Qt::LeftButton, {}, QPoint(10, 10));
        p.hold(520);
        p.hold(1000);
        EXPECT_EQ(p.times, step_times(0, 550));
        EXPECT_TRUE(button_up());
        EXPECT_FALSE(repeat_running());
        EXPECT_EQ(p.clock.armed_timers(), 0);
        p.on_command = nullptr;
        QTest::mouseClick(p.up, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(p.ids.back(), 201);
        EXPECT_EQ(p.ids.size(), 4u);
    }
}

TEST(IncButton, StepsUnderQtsOwnTimerWhenNoTestClockIsSet) {
    QWidget parent;
    auto* up = new IncButton(7, IB_UP, &parent);
    up->setGeometry(0, 0, 16, 16);
    parent.show();
    int commands = 0;
    QObject::connect(up, &IncButton::command, [&](int) { ++commands; });
    QTest::mousePress(up, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(commands, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return commands >= 3; }, 5000));
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(button_up());
}

} // namespace
