// The manager's notices to the setup window: counted in the error window, shown in the status
// window, and reaching the window through the event loop from the running service.
#include "error_window.h"
#include "midiplx/midiplx.h"
#include "setup_fixture.h"
#include "status_window.h"
#include "testing/wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>

namespace virella::setup::test {
namespace {

using Notices = SetupTest;
using namespace std::chrono_literals;

// A missing label gives a text that names its id, so the comparison fails readably and nothing is
// read through a null pointer.
QString text_of(QWidget* w, int id) {
    auto* l = w->findChild<QLabel*>(QStringLiteral("static %1").arg(id));
    return l ? l->text() : QStringLiteral("<no static %1>").arg(id);
}

// Notices from the service arrive through Qt's event loop, and a test that merely slept would
// never see them. Each try therefore handles the pending events before it looks, for up to five
// seconds.
bool pump_until(const std::function<bool()>& done) {
    return virella::test::wait_until(
        [&] {
            QApplication::processEvents();
            return done();
        },
        5000ms);
}

TEST_F(Notices, StatusNineCountsAsOtherErrorAndTheErrorWindowShowsIt) {
    // Opens the error window, which does not exist before this command.
    window_->command(311);
    ErrorWindow* errors = window_->error_window();
    ASSERT_NE(errors, nullptr);
    window_->notice(PXM_STATUS, 9, 0);
    // Status 9 has no counter of its own number: it is added to counter 6, which the window shows
    // in static 105.
    EXPECT_EQ(window_->error_counts().value(6), 1);
    EXPECT_EQ(text_of(errors, 105), QStringLiteral("1"));
    EXPECT_EQ(text_of(errors, 100), QStringLiteral("0"));
    window_->notice(PXM_STATUS, PXST_SONGTICKS, 480); // a position, not an error
    EXPECT_EQ(text_of(errors, 105), QStringLiteral("1"));
    // A last error set back to 0 clears the counters shown.
    window_->notice(PXM_SETTING, MS_LASTERROR, 0);
    EXPECT_EQ(text_of(errors, 105), QStringLiteral("0"));
}

TEST_F(Notices, AStatusFromTheServiceReachesTheErrorCounter) {
    // A note cut short by another status byte: the manager reports an unexpected status.
    STOREINBYTES(0x90, 0);
    STOREINBYTES(60, 0);
    STOREINBYTES(0x80, 0);
    // The bytes went in through the service and not through notice(), so the count comes later and
    // has to be waited for.
    EXPECT_TRUE(pump_until([&] { return window_->error_counts().value(3) == 1; }))
        << "counter 3 holds " << window_->error_counts().value(3);
}

TEST_F(Notices, ASettingFromAnotherClientUpdatesTheMainWindow) {
    auto* active = window_->findChild<QCheckBox*>(QStringLiteral("check 100"));
    ASSERT_NE(active, nullptr);
    EXPECT_FALSE(active->isChecked());
    Program other;
    ASSERT_GE(other.number("open 1 7 0"), 32);
    // The window is not touched here. Its check box can change only through the notice the service
    // sends out.
    EXPECT_EQ(other.command("set 10 1"), "ok");
    EXPECT_TRUE(pump_until([&] { return active->isChecked(); }));
}

TEST_F(Notices, StatusWindowShowsPositionsAndTimeCodeAt29Fps) {
    window_->command(310);
    StatusWindow* status = window_->status_window();
    ASSERT_NE(status, nullptr);
    // 2405 ticks are one bar of four beats at 480, one more beat and 5 ticks. Bars and beats are
    // shown counting from 1, hence 0002:02:005.
    window_->notice(PXM_STATUS, PXST_SONGTICKS, 480 * 4 + 480 + 5);
    window_->notice(PXM_STATUS, PXST_SONGMS, 61001);
    EXPECT_EQ(text_of(status, 904), QStringLiteral("0002:02:005"));
    EXPECT_EQ(text_of(status, 903), QStringLiteral("0000:01:01:001"));
    SETFLAGSMIDI(MS_FRAMERATE, 29);
    // Four quarter frames make a frame, so this is frame 3598. In drop-frame counting the first
    // minute has 1800 frames and the second 1798, because numbers 00 and 01 are skipped at its
    // start. Two minutes have passed, and as they are skipped again the display begins at frame
    // 02.
    window_->notice(PXM_STATUS, PXST_QFCOUNT, (1800 + 1798) * 4);
    EXPECT_EQ(text_of(status, 905), QStringLiteral("Syncing MTC (29 fps)"));
    EXPECT_EQ(text_of(status, 906), QStringLiteral("Frame Position"));
    EXPECT_EQ(text_of(status, 903), QStringLiteral("0000:02:00:02"));
    window_->notice(PXM_STATUS, PXST_SONGMS, 5); // the time code keeps its line while waiting
    EXPECT_EQ(text_of(status, 903), QStringLiteral("0000:02:00:02"));
    window_->notice(PXM_SYNCSTATUS, PXSYNC_LOCKED, 0);
    EXPECT_EQ(text_of(status, 905), QStringLiteral("MTC Locked (30 Drop fps)"));
    window_->notice(PXM_SETTING, MS_FASTFORWARD, 2);
    EXPECT_EQ(text_of(status, 902), QStringLiteral("Fast Forward"));
    window_->notice(PXM_SETTING, MS_BPM, 97);
    EXPECT_EQ(text_of(status, 902), QStringLiteral("New BPM 0097"));
}

TEST_F(Notices, MenuTogglesFollowTheManager) {
    // The state is read first, so the test holds whether thru starts on or off.
    const int16_t thru = int16_t(INFOMIDI(MS_THRU));
    window_->command(300);
    EXPECT_EQ(INFOMIDI(MS_THRU) != 0, thru == 0);
    window_->command(301);
    EXPECT_NE(INFOMIDI(MS_SENDCLOCK), 0);
    for (int id : {600, 1, 310, 311, 300, 301, 302, 504, 500, 502, 503, 505, 901, 902, 905, 800})
        EXPECT_NE(window_->action(id), nullptr) << "menu item " << id;
}

} // namespace
} // namespace virella::setup::test
