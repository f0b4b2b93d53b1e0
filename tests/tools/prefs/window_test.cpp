// The main window as a user drives it on the offscreen platform: keys typed into the edits,
// the focus moved on, the spin buttons clicked, the buttons pressed; what reaches the file.
#include "prefs_home.h"
#include "prefs_window.h"
#include "spinctl/incbutton.h"
#include "spinctl/step_clock.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace pxprefs::test {
namespace {

struct Shown {
    QString text, caption;
};

// Stands in for the display of errors: it keeps each message with its caption and returns at once,
// so a refusal does not hold up the test and can be read back afterwards.
class RecordingPresenter : public Presenter {
  public:
    void error(QWidget*, const QString& text, const QString& caption) override {
        shown.push_back({text, caption});
    }
    std::vector<Shown> shown;
};

// Opens the real window on the test's own settings file. A test writes the file first and then
// calls open(), so the window starts from known values.
class Window : public PrefsHome {
  protected:
    void open() {
        window_ = std::make_unique<PrefsWindow>(presenter_);
        window_->show();
        window_->activateWindow();
        // Keyboard focus belongs to the active window, so typing and Tab would prove nothing
        // before this point.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        // The window must be gone before the base class clears up and before presenter_, which it
        // was given, is destroyed.
        window_.reset();
        PrefsHome::TearDown();
    }
    // Finds a control by its object name. A missing one is recorded as a failure with that name,
    // and null is returned. The default type serves the tests that only compare focus or look at
    // the enabled state.
    template <class T = QWidget> T* control(const char* name) {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* edit(int id) { return control<QLineEdit>(id == 105 ? "edit 105" : "edit 106"); }
    void click_spin(int id) {
        spinctl::ManualStepClock clock; // no repeat can come from a real timer
        auto* b = window_->findChild<spinctl::IncButton*>(QStringLiteral("IncButton %1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QWidget* focused() { return QApplication::focusWidget(); }

    // Declared before window_ because members are destroyed in reverse order, so the presenter
    // outlives the window built with it.
    RecordingPresenter presenter_;
    std::unique_ptr<PrefsWindow> window_;
};

// An edit, the text typed into it, the message expected, and the key in the file that must stay as
// it was.
struct RefusalCase {
    int id;
    const char* typed;
    const char* message;
    const char* key_section;
    const char* key;
};

// GoogleTest finds this overload by the type of its argument and names the case by it in a
// failure, in place of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << "edit " << c.id << " \"" << c.typed << "\"";
}

class Refusal : public Window, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, AValueOutOfRangeShowsItsMessageAndTheLastGoodValueComesBack) {
    const RefusalCase& c = GetParam();
    // Neither 4 nor 3 is a default, so the return of the last good value cannot be confused with a
    // reset to 6 or 2.
    write_ini("[MIDIPlx.Timer]\nTiming=4\n[MIDIPlx.Settings]\nFASTTICKS=3\n");
    open();
    QLineEdit* e = edit(c.id);
    const QString before = e->text();
    e->setFocus(Qt::TabFocusReason);
    // Typing replaces a selection. Without it the new characters would be added to the digit
    // already there.
    e->selectAll();
    QTest::keyClicks(e, QString::fromLatin1(c.typed));
    // The edit takes any of these texts while typing, even "abc". The check comes only when the
    // focus leaves.
    ASSERT_EQ(e->text(), QString::fromLatin1(c.typed));
    QTest::keyClick(e, Qt::Key_Tab); // moves on, as the user does
    // Exactly one message may appear for one refusal, and the entry must exist before it is read
    // below.
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, QString::fromLatin1(c.message));
    EXPECT_EQ(presenter_.shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(e->text(), before);
    EXPECT_EQ(value(c.key_section, c.key), before.toStdString()); // nothing stored
    const Preferences p = window_->preferences();
    EXPECT_EQ(p.ticks, 4);
    EXPECT_EQ(p.fast, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, Refusal,
    ::testing::Values(
        RefusalCase{105, "25", "Tick Values must be between 1 and 20.", "MIDIPlx.Timer", "Timing"},
        RefusalCase{105, "0", "Tick Values must be between 1 and 20.", "MIDIPlx.Timer", "Timing"},
        RefusalCase{105, "abc", "Tick Values must be between 1 and 20.", "MIDIPlx.Timer", "Timing"},
        RefusalCase{106, "11", "Fast Forward Multiplier must be between 2 and 10.",
                    "MIDIPlx.Settings", "FASTTICKS"},
        RefusalCase{106, "1", "Fast Forward Multiplier must be between 2 and 10.",
                    "MIDIPlx.Settings", "FASTTICKS"}));

// Taking a value and storing it are separate steps: leaving the edit changes only the window's own
// preferences, and the file still holds 4 until button 10 is pressed.
TEST_F(Window, AGoodValueIsTakenAndReachesTheFileOnlyAtStore) {
    write_ini("[MIDIPlx.Timer]\nTiming=4\n");
    open();
    QLineEdit* e = edit(105);
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("13"));
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_TRUE(presenter_.shown.empty());
    EXPECT_EQ(window_->preferences().ticks, 13);
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "4");
    control<QCheckBox>("check 107")->setChecked(true);
    QTest::mouseClick(control<QPushButton>("button 10"), Qt::LeftButton);
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "13");
    // The file had no FASTTICKS, so the store writes the default the window was showing.
    EXPECT_EQ(value("MIDIPlx.Settings", "FASTTICKS"), "2");
    EXPECT_EQ(value("MIDIPlx.Timer", "Multimedia"), "1");
}

TEST_F(Window, StoreByItsShortcutChecksTheEditThatHoldsTheFocus) {
    write_ini("[MIDIPlx.Timer]\nTiming=4\n");
    open();
    QLineEdit* e = edit(105);
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    QTest::keyClicks(e, QStringLiteral("25"));
    // No Tab comes before the shortcut, so 25 is still unchecked in the edit when the store is
    // asked for. The store has to check it itself, or the bad value would reach the file.
    QTest::keyClick(e, Qt::Key_S, Qt::AltModifier);
    // A shortcut presses the button for a moment before it acts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !presenter_.shown.empty(); }, 5000));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].text, QStringLiteral("Tick Values must be between 1 and 20."));
    EXPECT_EQ(e->text(), QStringLiteral("4"));
    EXPECT_EQ(value("MIDIPlx.Timer", "Timing"), "4");
}

// Buttons 115 and 116 step up, 125 and 126 step down. Each row starts from the result of the row
// before: Timing goes from 1 down to 20, up to 1, up to 2 and down to 1, so both ends are crossed
// in both directions.
TEST_F(Window, SpinButtonsWrapRoundBothRanges) {
    write_ini("[MIDIPlx.Timer]\nTiming=1\n[MIDIPlx.Settings]\nFASTTICKS=2\n");
    open();
    const struct {
        int button;
        int edit;
        const char* shown;
    } steps[] = {{125, 105, "20"}, {115, 105, "1"}, {115, 105, "2"}, {125, 105, "1"},
                 {126, 106, "10"}, {116, 106, "2"}, {116, 106, "3"}, {126, 106, "2"}};
    for (const auto& s : steps) {
        click_spin(s.button);
        EXPECT_EQ(edit(s.edit)->text(), QString::fromLatin1(s.shown)) << s.button;
    }
    click_spin(125);
    EXPECT_EQ(window_->preferences().ticks, 20);
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(Window, TabGoesRoundTheFiveControlsBothWays) {
    // A non-zero pxmpc.so line enables button 11. Without it the round would have only four stops.
    write_ini("[MIDIPlx.Ports]\npxmpc.so=1, 0, 0\n");
    open();
    const char* order[] = {"edit 105", "edit 106", "button 11", "button 10", "button 12"};
    EXPECT_EQ(focused(), control(order[0]));
    // The fifth Tab gives 5 % 5 = 0 and must come back to the first edit.
    for (int i = 1; i <= 5; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        EXPECT_EQ(focused(), control(order[i % 5])) << i;
    }
    // An edit that gains the focus has its whole text selected.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return edit(105)->selectedText() == edit(105)->text(); }, 5000));
    // The focus is on entry 0 here, so the first Shift+Tab must wrap to entry 4, and the last one
    // ends at 0 again.
    for (int i = 4; i >= 0; --i) {
        QTest::keyClick(focused(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), control(order[i])) << i;
    }
}

// From edit 106 the next stop would be button 11. As it is disabled, Tab must pass on to button
// 10.
TEST_F(Window, WithoutTheMultimediaDriverTheDeviceButtonIsOffAndSkipped) {
    write_ini("[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n");
    open();
    EXPECT_FALSE(control("button 11")->isEnabled());
    edit(106)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), control("button 10"));
}

TEST_F(Window, DoneEndsWithoutWriting) {
    write_ini("[MIDIPlx.Timer]\nTiming=4\n");
    const std::string before = ini_text();
    open();
    // Leaves a change that is not stored, so that a write on closing would alter the file.
    click_spin(115);
    QTest::mouseClick(control<QPushButton>("button 12"), Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(ini_text(), before);
}

TEST_F(Window, ActivationRereadsTheFileButKeepsChangesNotYetStored) {
    write_ini("[MIDIPlx.Timer]\nTiming=4\n");
    open();
    write_ini("[MIDIPlx.Timer]\nTiming=9\n"); // the command line, meanwhile
    // The event is sent directly and handled before sendEvent returns, so no real change of window
    // and no waiting is needed.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window_.get(), &activate);
    EXPECT_EQ(edit(105)->text(), QStringLiteral("9"));
    click_spin(115);
    write_ini("[MIDIPlx.Timer]\nTiming=3\n");
    QApplication::sendEvent(window_.get(), &activate);
    // The spin button took 9 to 10. The 3 now in the file must not replace that unsaved change,
    // neither in the edit nor in the preferences.
    EXPECT_EQ(edit(105)->text(), QStringLiteral("10"));
    EXPECT_EQ(window_->preferences().ticks, 10);
}

} // namespace
} // namespace pxprefs::test
