// The menu while the clock runs, play and stop through the transport keys, help mode and F1.
#include "help_window.h"
#include "shell_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>

namespace virella::test {
namespace {

// The items greyed while the clock runs.
const uint16_t kGreyWhileRunning[] = {100, 101, 111, 802};
const uint16_t kEnabledWhileRunning[] = {102, 603, 604, 606, 610, 1110, 1003, 900};

TEST_F(ShellTest, MenuStateFollowsTheClockAndStopEndsEveryNote) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 16))));
    frame_->update_menu_state();
    for (uint16_t id : kGreyWhileRunning) EXPECT_TRUE(frame_->action(id)->isEnabled()) << id;
    // Drops what was captured before Play, so that the tally below covers this run only.
    capture_.clear();
    ASSERT_TRUE(frame_->command(150)); // F2: play
    ASSERT_TRUE(run_until([&] { return frame_->engine().clock_running(); }));
    // Waits until the song is well under way, so that Stop comes in the middle of playing.
    ASSERT_TRUE(run_until([&] { return frame_->document().song().song_position > 480; }));
    frame_->update_menu_state();
    for (uint16_t id : kGreyWhileRunning) EXPECT_FALSE(frame_->action(id)->isEnabled()) << id;
    for (uint16_t id : kEnabledWhileRunning) EXPECT_TRUE(frame_->action(id)->isEnabled()) << id;
    EXPECT_FALSE(frame_->command(100)) << "New runs while the clock runs";
    ASSERT_TRUE(frame_->command(152)); // F4: stop
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
    // Gives the last note-offs time to arrive in the capture after the clock has stopped.
    run_ms(50);
    frame_->update_menu_state();
    for (uint16_t id : kGreyWhileRunning) EXPECT_TRUE(frame_->action(id)->isEnabled()) << id;
    // Every note that sounded has ended: note-ons and note-offs balance per key.
    std::map<int, int> sounding;
    const std::vector<uint8_t> bytes = capture_.data();
    int ons = 0;
    uint8_t status = 0;
    // The last status byte is kept, so note pairs sent under running status count too. For example
    // 90 3C 64 3C 00 adds 1 to key 3C, then takes 1 away, because a note-on with velocity 0 is a
    // note-off.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] & 0x80) {
            status = bytes[i];
            continue;
        }
        // The mask E0 lets through both 8n and 9n, on any channel; data bytes of other messages
        // are skipped, as is a key at the very end with no velocity after it.
        if ((status & 0xE0) != 0x80 || i + 1 >= bytes.size()) continue;
        const bool on = (status & 0xF0) == 0x90 && bytes[i + 1] > 0;
        sounding[bytes[i]] += on ? 1 : -1;
        ons += on;
        // Steps over the velocity, which would otherwise be read as the next key.
        ++i;
    }
    EXPECT_GT(ons, 0) << "nothing sounded";
    // At most 0 rather than exactly 0, since extra note-offs for a key do no harm; two note-ons
    // with one note-off leave 1 and fail.
    for (auto [key, n] : sounding) EXPECT_LE(n, 0) << "key " << key << " still sounds";
}

TEST_F(ShellTest, F1OnAMenuItemOpensItsHelpWithoutRunningIt) {
    ASSERT_TRUE(start());
    edit(); // New would ask to save
    QMenu* file = frame_->findChild<QMenu*>("popup_0");
    ASSERT_NE(file, nullptr);
    file->popup(QPoint(10, 10));
    ASSERT_TRUE(run_until([&] { return file->isVisible(); }));
    // F1 acts on the highlighted item, so New has to be made active before the key is sent.
    file->setActiveAction(frame_->action(100));
    QTest::keyClick(file, Qt::Key_F1);
    run_ms(5);
    EXPECT_TRUE(presenter_.shown.empty()) << "New ran: it asked to save";
    EXPECT_TRUE(frame_->document().changed());
    ASSERT_TRUE(frame_->help()->isVisible());
    // The topic number is separate from the command id: command 100 has topic 101.
    EXPECT_EQ(frame_->help()->current().fragment(), "ctx101");
    EXPECT_TRUE(frame_->help()->browser()->toPlainText().contains("New"));
    EXPECT_FALSE(frame_->help_mode());
}

TEST_F(ShellTest, HelpModeShowsEachCommandsTopicOrMessage84) {
    ASSERT_TRUE(start());
    struct Case {
        uint16_t id;
        const char* fragment; // empty: message 84
    } cases[] = {{1005, "ctx171"}, {611, "ctx160"}, {804, "ctx145"}, {150, ""}};
    for (const Case& c : cases) {
        presenter_.shown.clear();
        // Switched on anew for each case, so that no case depends on the mode the one before left
        // behind.
        frame_->set_help_mode(true);
        frame_->command(c.id);
        if (*c.fragment) {
            // Neighbouring cases expect different fragments, so a page left from the case before
            // cannot pass.
            EXPECT_EQ(frame_->help()->current().fragment(), c.fragment) << c.id;
            EXPECT_TRUE(presenter_.shown.empty()) << c.id;
        } else {
            ASSERT_EQ(presenter_.shown.size(), 1u);
            EXPECT_EQ(presenter_.shown[0].text, "Help not available for that menu item.");
        }
    }
}

TEST_F(ShellTest, EveryHelpContextHasATopicInThePage) {
    ASSERT_TRUE(start());
    // With no search path, value(0) is an empty string and the open below fails the test.
    const QString page = frame_->help()->browser()->searchPaths().value(0) + "/virella.html";
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    // The source text is searched because the anchors do not show in the browser's plain text.
    const QString html = QString::fromUtf8(f.readAll());
    for (const CommandInfo& c : command_table())
        if (c.help) {
            EXPECT_TRUE(html.contains(QString("name=\"ctx%1\"").arg(c.help))) << c.id;
        }
}

TEST_F(ShellTest, TogglesCarryTheirCheckMarks) {
    ASSERT_TRUE(start());
    struct Case {
        uint16_t id;
    } cases[] = {{603}, {604}, {607}, {609}, {311}, {612}};
    // The mark is compared with its own earlier state, refreshed first, so no starting value is
    // assumed.
    for (const Case& c : cases) {
        frame_->update_menu_state();
        const bool before = frame_->action(c.id)->isChecked();
        ASSERT_TRUE(frame_->command(c.id)) << c.id;
        frame_->update_menu_state();
        EXPECT_NE(frame_->action(c.id)->isChecked(), before) << c.id;
    }
    // Midi Echo's mark is the manager's thru state.
    EXPECT_EQ(frame_->action(603)->isChecked(), link_->INFOMIDI(MS_THRU) != 0);
}

} // namespace
} // namespace virella::test
