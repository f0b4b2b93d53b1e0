// The metronome, sync and input dialogs against the running service: what they refuse, and that
// what they accept reaches the service and its other clients.
#include "input_dialog.h"
#include "metronome_dialog.h"
#include "midiplx/midiplx.h"
#include "setup_fixture.h"
#include "sync_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace virella::setup::test {
namespace {

using Dialogs = SetupTest;

// All fields must be checked before the first is sent. The velocity in edit 302 is good and the
// channel is bad, so a dialog that sent fields one by one would let 99 through.
TEST_F(Dialogs, MetronomeChannelOutOfRangeIsRefusedAndNothingIsSent) {
    MetronomeDialog d(window_.get());
    const QString refusal = QStringLiteral(" MIDI Channel Must be between 1 and 16 ");
    for (const char* channel : {"17", "0", "x"}) {
        messages_.clear();
        type(&d, 302, QStringLiteral("99"));
        type(&d, 300, QString::fromLatin1(channel));
        // The button is clicked, where other tests call apply(), because the dialog staying open
        // is part of what is checked. The same dialog serves all three rounds, so the messages are
        // cleared each time.
        d.findChild<QPushButton*>(QStringLiteral("button 1"))->click();
        EXPECT_EQ(messages_, QStringList{refusal}) << channel;
        EXPECT_FALSE(d.result() == QDialog::Accepted) << "the dialog stays open";
        // The service counts channels from 0 and the dialog from 1, so 9 is the channel shown as
        // 10.
        EXPECT_EQ(INFOMIDI(MS_METROCHANNEL), 9) << "the old channel is kept";
        EXPECT_EQ(INFOMIDI(MS_METROVELOCITY), 80) << "no field is sent while one is refused";
    }
}

TEST_F(Dialogs, MetronomeFieldsReachTheServiceAndAnotherClient) {
    Program other;
    ASSERT_GE(other.number("open 1 7 0"), 32);
    MetronomeDialog d(window_.get());
    // With key 60 as C3, C1 is 60 - 24 = 36, and C#1 is therefore note 37.
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edit 301"))->text(), QStringLiteral("C#1"))
        << "the tick note is shown by name";
    type(&d, 300, QStringLiteral("16"));
    // A note name is accepted in lower case too.
    type(&d, 301, QStringLiteral("d3"));
    type(&d, 402, QStringLiteral("480"));
    ASSERT_TRUE(d.apply()) << messages_.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_EQ(INFOMIDI(MS_METROCHANNEL), 15);
    EXPECT_EQ(INFOMIDI(MS_METRONOTE), 62); // D3: key 60 is C3
    EXPECT_EQ(INFOMIDI(MS_METROLENGTH), 480);
    // The other client must be told of the change without asking, and it gets the service's own
    // number: 16 in the dialog is 15 here.
    EXPECT_EQ(other.command("expectw 1190 13 5000"), "13 15");
    // 480 was accepted a moment ago, so 481 marks the first length beyond the limit.
    type(&d, 402, QStringLiteral("481"));
    EXPECT_FALSE(d.apply());
    EXPECT_EQ(messages_, QStringList{QStringLiteral(" Duration Entered is out of Range ")});
}

TEST_F(Dialogs, MetronomeSpinButtonsWrapTheChannel) {
    MetronomeDialog d(window_.get());
    type(&d, 300, QStringLiteral("16"));
    auto* up = d.findChild<QWidget*>(QStringLiteral("IncButton 614"));
    ASSERT_NE(up, nullptr);
    // Calls the button's command by name with its own id, so no mouse or visible dialog is needed.
    // 614 steps up from 16 to 1, and 615 steps back down to 16.
    QMetaObject::invokeMethod(up, "command", Q_ARG(int, 614));
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edit 300"))->text(), QStringLiteral("1"));
    auto* down = d.findChild<QWidget*>(QStringLiteral("IncButton 615"));
    QMetaObject::invokeMethod(down, "command", Q_ARG(int, 615));
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edit 300"))->text(), QStringLiteral("16"));
}

TEST_F(Dialogs, FrameOffsetMustStayBelowTheFrameRate) {
    // The rate is set before the dialog is built. At 25 frames a second the frames run from 0 to
    // 24, so 25 is refused and 24 is accepted below.
    SETFLAGSMIDI(MS_FRAMERATE, 25);
    SyncDialog d(window_.get());
    type(&d, 303, QStringLiteral("25"));
    EXPECT_FALSE(d.apply());
    EXPECT_EQ(messages_,
              QStringList{QStringLiteral(" The Frame Value entered is out of the valid range ")});
    EXPECT_EQ(INFOMIDI(MS_OFFSETFRAMES), 0);
    messages_.clear();
    // Edit 301 holds the minutes. The frame value is put right at the same time, so the only
    // message left is the one about the range 0-59.
    type(&d, 301, QStringLiteral("60"));
    type(&d, 303, QStringLiteral("24"));
    EXPECT_FALSE(d.apply());
    EXPECT_EQ(messages_, QStringList{QStringLiteral(" The Value must be between 0-59 ")});
    type(&d, 301, QStringLiteral("59"));
    type(&d, 305, QStringLiteral("12"));
    EXPECT_TRUE(d.apply());
    EXPECT_EQ(INFOMIDI(MS_OFFSETMINUTES), 59);
    EXPECT_EQ(INFOMIDI(MS_OFFSETFRAMES), 24);
    EXPECT_EQ(INFOMIDI(MS_PREROLL), 12);
}

TEST_F(Dialogs, InputSetupReachesThePortAndAllMeansNoChannel) {
    ASSERT_GE(window_->input_ports(), 1);
    InputDialog d(window_.get());
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edit 102"))->text(), QStringLiteral("ALL"));
    type(&d, 102, QStringLiteral("3"));
    d.findChild<QCheckBox*>(QStringLiteral("check 121"))->setChecked(false);  // no bender
    d.findChild<QComboBox*>(QStringLiteral("combo 110"))->setCurrentIndex(0); // don't echo
    ASSERT_TRUE(d.apply());
    // Channel 3 in the dialog is 2 at the port, which counts from 0.
    EXPECT_EQ(GETMIDIINCHANNEL(0), 2);
    // 0xFD is 0xFF without bit 0x02, the one cleared with the bender's check box.
    EXPECT_EQ(GETMIDIINFILTERS(0), 0x00FD);
    // The first entry of the combo box means no echo, which the port holds as -1.
    EXPECT_EQ(GETMIDIINTHRU(0), -1);
    type(&d, 102, QStringLiteral("17"));
    EXPECT_FALSE(d.apply());
    // A refused channel leaves the port as it was.
    EXPECT_EQ(GETMIDIINCHANNEL(0), 2);
    type(&d, 102, QStringLiteral("all"));
    ASSERT_TRUE(d.apply());
    // 255 stands for no single channel. The word is accepted in lower case, although the dialog
    // shows it in capitals.
    EXPECT_EQ(GETMIDIINCHANNEL(0), 255);
}

} // namespace
} // namespace virella::setup::test

namespace virella::setup::test {
namespace {

TEST_F(Dialogs, ArrowKeysGoRoundTheSixMainWindowButtons) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    auto* active = window_->findChild<QWidget*>(QStringLiteral("check 100"));
    ASSERT_NE(active, nullptr);
    active->setFocus();
    // Gives a name even when nothing has the focus, so a failed comparison shows what was found
    // and no null pointer is followed.
    auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    };
    ASSERT_EQ(focused(), QStringLiteral("check 100"));
    QTest::keyClick(active, Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("radio 101"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // The first Up returns to check 100, and the second must wrap from there to the last button,
    // radio 202.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("radio 202"));
}

} // namespace
} // namespace virella::setup::test
