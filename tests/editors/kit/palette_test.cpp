// The tool palette driven with the mouse: the kinds' rules, LOCK, grey buttons, right clicks,
// and the states kept in the user file.
#include "kit/tool_palette.h"
#include "kit/tool_settings.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace virella::kit {
namespace {

// The order ties everything together: an enumerator is the index into kTools, into the state
// vector and into the reported choices, and its number is the object name of the button.
enum { MARK, EDIT, CHAN, DOTTED, TRIPLET, LEGATO, STACCATO, LOCK, kCount };
// Radio tools with the same group number release each other, here MARK with EDIT and LEGATO with
// STACCATO. The last field of a toggle names the partner that it turns off.
const ToolSpec kTools[] = {
    {"MARK", 'T', ToolKind::radio, 1},
    {"EDIT", 'S', ToolKind::radio, 1},
    {"CHANNEL", '9', ToolKind::momentary},
    {"DOTTED", '7', ToolKind::toggle, 0, TRIPLET},
    {"TRIPLET", 'Q', ToolKind::toggle, 0, DOTTED},
    {"LEGATO", 'A', ToolKind::radio, 2},
    {"STACCATO", 'B', ToolKind::radio, 2},
    {"LOCK", 'C', ToolKind::toggle},
};

struct PaletteFixture : testing::Test {
    QWidget owner;
    // EDIT, TRIPLET and LEGATO start down, so each radio group has one member down and the first
    // click on DOTTED has a partner to release.
    std::vector<int> states{0, 1, 0, 0, 1, 1, 0, 0};
    std::vector<int> chosen;
    // Becomes null when the palette is deleted, which is how the tests notice that it closed.
    QPointer<ToolPalette> palette;

    void SetUp() override { open(); }
    void open() {
        palette = new ToolPalette(&owner, "ToolClass", kTools, states, 3, 30, LOCK);
        palette->chosen = [this](int i) { chosen.push_back(i); };
        palette->show();
    }
    // The assertions in here leave only this helper; the calling test runs on after a failure.
    void click(int index, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* b = palette->findChild<QWidget*>(QString::number(index));
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, button, {}, b->rect().center());
    }
};

TEST_F(PaletteFixture, KindsFollowTheirRulesAndThePaletteClosesUnlessLocked) {
    click(MARK);
    EXPECT_EQ(states[MARK], 1);
    EXPECT_EQ(states[EDIT], 0);
    // The palette is deleted through the event loop, so without this call the pointer would still
    // be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(palette.isNull()); // closed after the choice

    open();
    click(LOCK); // LOCK itself keeps the palette open
    ASSERT_FALSE(palette.isNull());
    click(DOTTED); // turns TRIPLET off
    EXPECT_EQ(states[DOTTED], 1);
    EXPECT_EQ(states[TRIPLET], 0);
    click(TRIPLET);
    EXPECT_EQ(states[TRIPLET], 1);
    EXPECT_EQ(states[DOTTED], 0);
    click(CHAN); // momentary: reported, and up again
    EXPECT_EQ(states[CHAN], 0);
    click(STACCATO, Qt::RightButton); // a right click is a full click
    EXPECT_EQ(states[STACCATO], 1);
    EXPECT_EQ(states[LEGATO], 0);
    // The list spans both palettes, as MARK was chosen in the one that has closed.
    EXPECT_EQ(chosen, (std::vector<int>{MARK, LOCK, DOTTED, TRIPLET, CHAN, STACCATO}));
    EXPECT_TRUE(palette->button(STACCATO)->down_look());
    EXPECT_FALSE(palette->button(LEGATO)->down_look());
}

TEST_F(PaletteFixture, AGreyButtonDoesNothing) {
    palette->set_grey(DOTTED, true);
    click(DOTTED);
    EXPECT_EQ(states[DOTTED], 0);
    EXPECT_TRUE(chosen.empty());
    EXPECT_FALSE(palette.isNull());
}

TEST_F(PaletteFixture, ButtonsLieInRowsOfThreeInIndexOrder) {
    const QPoint first = palette->button(0)->pos();
    EXPECT_EQ(palette->button(2)->pos().y(), first.y());
    EXPECT_GT(palette->button(2)->pos().x(), palette->button(1)->pos().x());
    EXPECT_EQ(palette->button(3)->pos().x(), first.x());
    EXPECT_GT(palette->button(3)->pos().y(), first.y());
}

TEST(ToolSettings, StatesRoundTripAndMissingKeysTakeTheirDefaults) {
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/REVIVE.INI").toStdString();
    const int defaults[kCount] = {0, 1, 0, 0, 0, 1, 0, 0};
    std::vector<int> states = read_tool_states(file.c_str(), "NOTETOOLS", kTools, defaults);
    EXPECT_EQ(states, std::vector<int>(std::begin(defaults), std::end(defaults)));
    // Differs from the defaults in six of the eight places, so a read that fell back to them would
    // fail.
    states = {1, 0, 0, 1, 0, 0, 1, 1};
    ASSERT_TRUE(write_tool_states(file.c_str(), "NOTETOOLS", kTools, states));
    EXPECT_EQ(read_tool_states(file.c_str(), "NOTETOOLS", kTools, defaults), states);
}

} // namespace
} // namespace virella::kit
