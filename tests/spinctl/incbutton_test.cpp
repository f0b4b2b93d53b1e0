// The button as a user holds it: presses at pixel positions, the hand-driven clock advanced,
// the commands to the parent counted exactly.
#include "spinctl/incbutton.h"
#include "spinctl/step_clock.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace spinctl;

namespace {

// Two 20 by 20 buttons, one directly above the other, with their commands collected in order of
// arrival. The connections capture this object's address, so a Pair has to stay where it was
// built.
struct Pair {
    QWidget parent;
    IncButton* up = new IncButton(201, IB_UP, &parent);
    IncButton* down = new IncButton(202, IB_DOWN, &parent);
    std::vector<int> commands;
    Pair() {
        up->setGeometry(10, 10, 20, 20);
        down->setGeometry(10, 30, 20, 20);
        for (auto* b : {up, down})
            QObject::connect(b, &IncButton::command, &parent,
                             [this](int id) { commands.push_back(id); });
        parent.resize(100, 100);
        parent.show();
    }
};

TEST(IncButton, CarriesItsIdentifierAsObjectName) {
    Pair p;
    EXPECT_EQ(p.up->id(), 201);
    EXPECT_EQ(p.parent.findChild<IncButton*>("IncButton 202"), p.down);
}

TEST(IncButton, HeldButtonStepsAtPressAfterDelayThenFast) {
    // The clock is set up before the press, so the test decides when time passes. The press gives
    // step 1 and 500 ms gives step 2; then one comes every 50 ms from 550 to 1000, ten more, for
    // 12 in all.
    ManualStepClock clock;
    Pair p;
    QTest::mousePress(p.up, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(p.commands.size(), 1u);
    clock.advance(499);
    EXPECT_EQ(p.commands.size(), 1u);
    clock.advance(1);
    EXPECT_EQ(p.commands.size(), 2u);
    clock.advance(49);
    EXPECT_EQ(p.commands.size(), 2u);
    clock.advance(1 + 50 * 9);
    EXPECT_EQ(p.commands.size(), 12u);
    QTest::mouseRelease(p.up, Qt::LeftButton, {}, QPoint(10, 10));
    // A full second after the release must add no step.
    clock.advance(1000);
    EXPECT_EQ(p.commands, std::vector<int>(12, 201));
    EXPECT_TRUE(button_up());
}

} // namespace
