// A Qt program as the manager's client: start-up's dialog and question are Qt dialogs in it,
// and notices arrive through its event loop.
#include "midiplx_qt.h"
#include "program.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <csignal>
#include <fstream>

namespace {

TEST(QtClient, StartUpQuestionIsAQtDialogAndNoticesArriveThroughTheEventLoop) {
    ServiceEnvironment env;
    std::ofstream(env.home + "/MPlxDemo.INI") << "[MIDIPlx.Timer]\nMultimedia=0\n"; // no ports
    midiplx::qt::install_presenter();

    QString question, stage;
    QTimer answer; // answers the question the way a user would, and notes what it saw
    // The timer fires only while an event loop runs, and the test runs none of its own before
    // OPENMIDI. The question is therefore answered from inside that call, by the loop that the
    // dialog itself runs.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                question = box->text();
                // The start-up dialog is read while the question is still up, because clicking OK
                // lets start-up go on and its text may change.
                for (QWidget* d : QApplication::topLevelWidgets())
                    if (d->objectName() == "HELLODIAL")
                        stage = d->findChild<QLabel*>("200")->text();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    answer.start(20);
    RINGBUF* in = ALLOCMIDIRING(800);
    int16_t handle = OPENMIDI(0, 5, CF_TICKTIME, in, nullptr);
    answer.stop();
    ASSERT_GE(handle, 32);
    EXPECT_EQ(question, "You need to run PXPORTS\nto setup your MIDI Interface.\n"
                        "If you continue MIDI I/O won't work.");
    EXPECT_EQ(stage, "Setting up Ports");
    EXPECT_EQ(INFOMIDI(MS_OUTPORTCOUNT), 0);

    midiplx::qt::NoticePump pump;
    QSignalSpy spy(&pump, &midiplx::qt::NoticePump::notice);
    SETFLAGSMIDI(MS_METRONOTE, 50);
    bool got = false;
    // Other notices can arrive first, and wait() returns at the first signal, so each pass looks
    // through all that was collected. The limit is 50 waits of 100 ms, about 5 s.
    for (int i = 0; i < 50 && !got; ++i) {
        spy.wait(100);
        for (const auto& args : spy)
            got |= args[1].toUInt() == PXM_SETTING && args[2].toUInt() == MS_METRONOTE &&
                   args[3].toLongLong() == 50;
    }
    EXPECT_TRUE(got) << "PXM_SETTING reached the Qt event loop";
    CLOSEMIDI(handle);
}

TEST(QtClient, ThePumpTellsTheWindowWhenTheManagerHasGone) {
    ServiceEnvironment env;
    RINGBUF* out = ALLOCMIDIRING(800);
    int16_t handle = OPENMIDI(0, 6, CF_TICKTIME, nullptr, out);
    ASSERT_GE(handle, 32);
    MIDINOTICE stale; // what an earlier manager left for this program
    // Empties the queue before the pump exists, so that an older notice cannot be counted among
    // the signals below.
    while (GETMIDINOTICE(&stale, 0) == 1) {
    }
    midiplx::qt::NoticePump pump;
    QSignalSpy gone(&pump, &midiplx::qt::NoticePump::manager_gone);
    // service_pid() gives 0 when no service runs, and kill(0, SIGKILL) would hit the test's whole
    // process group.
    ASSERT_GT(env.service_pid(), 0);
    kill(env.service_pid(), SIGKILL);
    for (int i = 0; i < 50 && gone.isEmpty(); ++i) gone.wait(100);
    ASSERT_EQ(gone.size(), 1);
    EXPECT_TRUE(gone[0][0].toString().startsWith("The MIDI interface manager has gone"))
        << gone[0][0].toString().toStdString();
    uint8_t note[] = {0x90, 0, 0, 0, 0, 60, 100};
    EXPECT_EQ(STOREMIDIOUT(handle, note, 0), 0) << "no ring is written for a manager that went";
}

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when QApplication is constructed, so the variable must be set
    // first. The offscreen plugin lets the dialogs work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
