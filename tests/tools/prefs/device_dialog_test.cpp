// The device dialog over the devices the multimedia driver sees (virtual devices here): the
// first ten of a side shown, their keys read, and both sections rewritten whole at Store.
#include "device_dialog.h"
#include "prefs_home.h"
#include "prefs_window.h"
#include "single_copy.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace pxprefs::test {
namespace {

// Keeps messages instead of opening a box, which would block the test waiting for an answer.
class SilentPresenter : public Presenter {
  public:
    void error(QWidget*, const QString& text, const QString&) override { shown.push_back(text); }
    std::vector<QString> shown;
};

class Devices : public PrefsHome {
  protected:
    // Boxes are found by number: 200 to 209 are the inputs, 300 to 309 the outputs. A function
    // that returns a value cannot use ASSERT, so a missing box is reported here and null goes back
    // to the caller.
    QCheckBox* box(QWidget& dialog, int id) {
        auto* b = dialog.findChild<QCheckBox*>(QStringLiteral("check %1").arg(id));
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    // click() runs the button's slots before it returns, so results can be checked right after; on
    // a disabled button it does nothing.
    void press(QWidget& dialog, int id) {
        auto* b = dialog.findChild<QPushButton*>(QStringLiteral("button %1").arg(id));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }
    SilentPresenter presenter_;
};

TEST_F(Devices, TwelveInputsShowTenAndStoreKeepsTheirTenKeys) {
    add_inputs(12);
    add_outputs(2);
    // A key of 0 leaves a device's box unticked, and a device without a key is ticked.
    // MMDExclude11 belongs to the twelfth input, which has no box.
    write_ini("[MIDIPlx.Ports]\npxmpc.so=1, 0, 0\n[MIDIPlx.MMInputs]\nMMDExclude3=0\n"
              "MMDExclude11=0\n[MIDIPlx.MMOutputs]\nMMDExclude1=0\n");
    PrefsWindow window(presenter_);
    auto dialog = window.make_device_dialog();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("PXMMELIST"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Multimedia Drivers to Use"));
    for (int n = 0; n < 10; ++n) {
        QCheckBox* b = box(*dialog, 200 + n);
        EXPECT_EQ(b->text(), QStringLiteral("In %1").arg(n));
        EXPECT_TRUE(b->isEnabled());
        EXPECT_EQ(b->isChecked(), n != 3) << n;
    }
    EXPECT_EQ(box(*dialog, 300)->text(), QStringLiteral("Out 0"));
    EXPECT_TRUE(box(*dialog, 300)->isChecked());
    EXPECT_FALSE(box(*dialog, 301)->isChecked());
    // Only two outputs exist, so the remaining eight boxes cannot be ticked.
    for (int n = 2; n < 10; ++n) {
        EXPECT_EQ(box(*dialog, 300 + n)->text(), QStringLiteral("Unused"));
        EXPECT_FALSE(box(*dialog, 300 + n)->isEnabled());
    }
    box(*dialog, 205)->setChecked(false);
    // Button 10 stores and closes with result 1.
    press(*dialog, 10);
    EXPECT_EQ(dialog->result(), 1);
    std::vector<std::string> expected;
    for (int n = 0; n < 10; ++n) expected.push_back("MMDExclude" + std::to_string(n));
    // The section is rewritten whole: each of the ten boxes gets a key, in order, and the old
    // MMDExclude11 is gone.
    EXPECT_EQ(keys("MIDIPlx.MMInputs"), expected);
    // Input 3 was excluded from the start and input 5 was unticked above; the others are written
    // as 1 although they had no key before.
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(value("MIDIPlx.MMInputs", expected[size_t(n)].c_str()),
                  n == 3 || n == 5 ? "0" : "1");
    // Keys are written for devices, not for boxes: two outputs give two keys.
    EXPECT_EQ(keys("MIDIPlx.MMOutputs"), (std::vector<std::string>{"MMDExclude0", "MMDExclude1"}));
    EXPECT_EQ(value("MIDIPlx.MMOutputs", "MMDExclude1"), "0");
    EXPECT_EQ(value("MIDIPlx.Ports", "pxmpc.so"), "1, 0, 0");
}

TEST_F(Devices, ADeviceWithoutANameKeepsItsBoxTextAndIsStoredLikeTheOthers) {
    write_ini("[MIDIPlx.MMOutputs]\nMMDExclude1=0\n");
    // Built directly from lists of name and tick, because this needs a device with an empty name.
    // Its box reads Unused like a spare one but stays enabled: the device counts, not its name.
    DeviceDialog dialog({}, {{"Synth", true}, {"", false}}, presenter_);
    EXPECT_EQ(box(dialog, 301)->text(), QStringLiteral("Unused"));
    EXPECT_TRUE(box(dialog, 301)->isEnabled());
    EXPECT_FALSE(box(dialog, 301)->isChecked());
    EXPECT_FALSE(box(dialog, 200)->isEnabled());
    box(dialog, 301)->setChecked(true);
    press(dialog, 10);
    EXPECT_EQ(value("MIDIPlx.MMOutputs", "MMDExclude1"), "1");
    // No inputs were given, so Store leaves that section without keys.
    EXPECT_TRUE(keys("MIDIPlx.MMInputs").empty());
}

TEST_F(Devices, CancelWritesNothing) {
    add_inputs(2);
    write_ini("[MIDIPlx.MMInputs]\nMMDExclude11=0\n");
    // The whole text is compared, so even a rewrite that kept the values but dropped MMDExclude11
    // would be noticed.
    const std::string before = ini_text();
    PrefsWindow window(presenter_);
    auto dialog = window.make_device_dialog();
    box(*dialog, 200)->setChecked(false);
    press(*dialog, 2);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(ini_text(), before);
}

TEST_F(Devices, TheSetupButtonOpensTheDialogModallyOverTheWindow) {
    add_inputs(1);
    write_ini("[MIDIPlx.Ports]\npxmpc.so=1, 0, 0\n");
    PrefsWindow window(presenter_);
    window.show();
    QString seen;
    // Queued before the click, because the click blocks in the dialog's event loop, and it is that
    // loop which runs this function.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        seen = modal->objectName();
        if (auto* b = modal->findChild<QCheckBox*>(QStringLiteral("check 200")))
            b->setChecked(false);
        press(*modal, 10);
    });
    auto* setup = window.findChild<QPushButton*>(QStringLiteral("button 11"));
    // A disabled button would ignore the click and no dialog would open.
    ASSERT_TRUE(setup && setup->isEnabled());
    setup->click(); // returns when the dialog has closed
    EXPECT_EQ(seen, QStringLiteral("PXMMELIST"));
    EXPECT_EQ(value("MIDIPlx.MMInputs", "MMDExclude0"), "0");
}

TEST_F(Devices, ASecondCopyBringsTheFirstToTheFrontAndEnds) {
    QWidget first_window;
    // Both objects use one name within one process, standing in for two running copies.
    SingleCopy first(QStringLiteral("pxprefs-test"));
    ASSERT_TRUE(first.claim());
    first.set_window(&first_window);
    bool raised = false;
    QObject::connect(&first, &SingleCopy::raised, [&] { raised = true; });
    SingleCopy second(QStringLiteral("pxprefs-test"));
    EXPECT_FALSE(second.claim());
    // The second copy's request reaches the first through the event loop, hence the wait of up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return raised; }, 5000));
    // The test never shows this window itself, so being visible proves that the first copy brought
    // it up.
    EXPECT_TRUE(first_window.isVisible());
}

} // namespace
} // namespace pxprefs::test
