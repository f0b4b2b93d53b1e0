// The transport keys and buttons: what each gives the host in each run state, the button
// display that follows the run, and the keys as a user types them.
#include "bar_fixture.h"

namespace virella::test {
namespace {

using Log = std::vector<std::string>;

// A run state to put in the host, a key, and the exact commands that must follow, in order. An
// empty list means the key is ignored, without even a beep.
struct KeyCase {
    const char* what;
    ClockState clock;
    bool recording, paused;
    TransportKey key;
    Log expected;
};

TEST_F(BarTest, EachKeyInEachRunState) {
    using K = TransportKey;
    using C = ClockState;
    // A paused recording is a stopped clock with both recording and paused set. Order counts where
    // a key gives several commands: rewind stops a running clock first, fast forward starts
    // playback before it speeds up, even when already playing, and stop during a pause resumes the
    // clock and lifts the pause so that the recording ends from its running state.
    const KeyCase cases[] = {
        {"play when stopped", C::stopped, false, false, K::play, {"start_playback"}},
        {"play while playing stops", C::running, false, false, K::play, {"stop_clock"}},
        {"play while fast-forwarding returns to normal speed",
         C::fast,
         false,
         false,
         K::play,
         {"normal_speed"}},
        {"play while recording", C::running, true, false, K::play, {}},
        {"record when stopped", C::stopped, false, false, K::record, {"start_recording"}},
        {"record while recording stops", C::running, true, false, K::record, {"stop_clock"}},
        {"record while playing", C::running, false, false, K::record, {}},
        {"record while paused", C::stopped, true, true, K::record, {}},
        {"stop while playing", C::running, false, false, K::stop, {"stop_clock"}},
        {"stop when stopped", C::stopped, false, false, K::stop, {}},
        {"stop while paused ends the recording the normal way",
         C::stopped,
         true,
         true,
         K::stop,
         {"resume_clock", "unpause", "stop_clock"}},
        {"rewind while playing", C::running, false, false, K::rewind, {"stop_clock", "rewind"}},
        {"rewind when stopped", C::stopped, false, false, K::rewind, {"rewind"}},
        {"fast forward when stopped",
         C::stopped,
         false,
         false,
         K::fast_forward,
         {"start_playback", "fast_forward"}},
        {"fast forward while playing",
         C::running,
         false,
         false,
         K::fast_forward,
         {"start_playback", "fast_forward"}},
        {"fast forward while fast", C::fast, false, false, K::fast_forward, {"normal_speed"}},
        {"fast forward while recording", C::running, true, false, K::fast_forward, {}},
        {"pause when not recording plays", C::stopped, false, false, K::pause, {"start_playback"}},
        {"pause while recording", C::running, true, false, K::pause, {"stop_clock", "pause"}},
        {"pause while paused", C::stopped, true, true, K::pause, {"resume_clock", "unpause"}},
    };
    for (const auto& c : cases) {
        // All three are set afresh because the fake host changes some of them itself: a record
        // command leaves is_recording true, and the pause commands change paused.
        host.clock = c.clock;
        host.is_recording = c.recording;
        host.paused = c.paused;
        host.log.clear();
        bar->press_key(c.key);
        EXPECT_EQ(host.log, c.expected) << c.what;
    }
}

// Neither start nor stop gets through: with playback disabled, play is ignored when the clock is
// stopped and also when it is running, where it would otherwise stop it.
TEST_F(BarTest, PlayIsIgnoredWhilePlaybackIsDisabled) {
    host.disabled = true;
    bar->press_key(TransportKey::play);
    host.clock = ClockState::running;
    bar->press_key(TransportKey::play);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(BarTest, TypedKeysAndFunctionKeys) {
    // Letters work in either case, but not with Ctrl, and a letter without a meaning does nothing.
    // Commands 150 and 153 do the same as the play and rewind keys. The fake host logs a start
    // without running its clock, so the play cases all begin from a stopped clock and none of them
    // turns into a stop.
    const std::pair<std::function<void()>, Log> cases[] = {
        {[this] { QTest::keyClick(bar.get(), 'p'); }, {"start_playback"}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_P, Qt::ShiftModifier); }, {"start_playback"}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_F2); }, {"start_playback"}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_Space); }, {"start_playback"}},
        {[this] { QTest::keyClick(bar.get(), 'w'); }, {"rewind"}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_F5); }, {"rewind"}},
        {[this] { QTest::keyClick(bar.get(), 'F'); }, {"start_playback", "fast_forward"}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_F6); }, {"start_playback", "fast_forward"}},
        {[this] { QTest::keyClick(bar.get(), 'x'); }, {}},
        {[this] { QTest::keyClick(bar.get(), Qt::Key_P, Qt::ControlModifier); }, {}},
        {[this] { bar->command(150); }, {"start_playback"}},
        {[this] { bar->command(153); }, {"rewind"}},
    };
    bar->setFocus();
    for (size_t i = 0; i < std::size(cases); ++i) {
        host.log.clear();
        cases[i].first();
        EXPECT_EQ(host.log, cases[i].second) << "case " << i;
    }
    // F3 and "r" record, F4 and "s" stop.
    host.log.clear();
    QTest::keyClick(bar.get(), 'R');
    // Set by hand, because the fake host's start_recording leaves the clock stopped, and stop
    // gives no command when the clock is stopped and nothing is paused.
    host.clock = ClockState::running;
    QTest::keyClick(bar.get(), Qt::Key_F4);
    EXPECT_EQ(host.log, (Log{"start_recording", "stop_clock"}));
}

// The one button that must look pressed in a run state, and which buttons accept clicks.
// play_enabled is checked for fast forward as well.
struct ShownCase {
    const char* what;
    ClockState clock;
    bool recording;
    TransportButtonId down;
    bool record_enabled, play_enabled;
};

TEST_F(BarTest, ButtonsFollowTheRun) {
    using B = TransportButtonId;
    // Playing or fast-forwarding shuts out record, and recording shuts out play and fast forward;
    // rewind and stop stay enabled throughout. The last row repeats the first to show that nothing
    // of a recording is left behind.
    const ShownCase cases[] = {
        {"stopped", ClockState::stopped, false, B::stop, true, true},
        {"playing", ClockState::running, false, B::play, false, true},
        {"fast forward", ClockState::fast, false, B::fast_forward, false, true},
        {"recording", ClockState::running, true, B::record, true, false},
        {"stopped again", ClockState::stopped, false, B::stop, true, true},
    };
    for (const auto& c : cases) {
        host.clock = c.clock;
        host.is_recording = c.recording;
        bar->refresh();
        // Goes through the whole row, so a second button left down from the state before fails the
        // test.
        for (int i = 0; i < kTransportButtons; ++i)
            EXPECT_EQ(bar->button_down(B(i)), B(i) == c.down) << c.what << " button " << i;
        EXPECT_EQ(bar->button_enabled(B::record), c.record_enabled) << c.what;
        EXPECT_EQ(bar->button_enabled(B::play), c.play_enabled) << c.what;
        EXPECT_EQ(bar->button_enabled(B::fast_forward), c.play_enabled) << c.what;
        EXPECT_TRUE(bar->button_enabled(B::rewind) && bar->button_enabled(B::stop)) << c.what;
    }
}

TEST_F(BarTest, ButtonDisplayIsKeptWhileARecordingIsPaused) {
    host.clock = ClockState::running;
    host.is_recording = true;
    bar->refresh();
    // A pause stops the clock, which would otherwise bring up the stop button. With paused set,
    // both refresh() and a direct show_button() must leave record down.
    host.clock = ClockState::stopped;
    host.paused = true;
    bar->refresh();
    bar->show_button(TransportButtonId::stop);
    EXPECT_TRUE(bar->button_down(TransportButtonId::record));
    EXPECT_FALSE(bar->button_down(TransportButtonId::stop));
}

// Play is checked with a whole click. Rewind is split into press and release, because the press
// must do no more than show the button down; the command waits for the release.
TEST_F(BarTest, ButtonClicksSendTheirKeysAndRewindActsOnRelease) {
    click(TransportButtonId::play);
    EXPECT_EQ(host.log, (Log{"start_playback"}));

    host.log.clear();
    // Presses go to the button's own widget here, so the two halves of the click can be sent
    // apart.
    QWidget* rewind = button(TransportButtonId::rewind);
    QTest::mousePress(rewind, Qt::LeftButton, {}, rewind->rect().center());
    EXPECT_TRUE(bar->button_down(TransportButtonId::rewind));
    EXPECT_TRUE(host.log.empty());
    QTest::mouseRelease(rewind, Qt::LeftButton, {}, rewind->rect().center());
    EXPECT_FALSE(bar->button_down(TransportButtonId::rewind));
    EXPECT_EQ(host.log, (Log{"rewind"}));

    // A release away from the button takes the rewind back.
    host.log.clear();
    QTest::mousePress(rewind, Qt::LeftButton, {}, rewind->rect().center());
    // 30 pixels beyond the lower right corner in both directions. The button must come up again
    // even though no command is given.
    QTest::mouseRelease(rewind, Qt::LeftButton, {}, rewind->rect().bottomRight() + QPoint(30, 30));
    EXPECT_TRUE(host.log.empty());
    EXPECT_FALSE(bar->button_down(TransportButtonId::rewind));
}

// The refresh is needed for the bar to see the recording and disable the two buttons before they
// are clicked.
TEST_F(BarTest, DisabledButtonsTakeNoClicks) {
    host.clock = ClockState::running;
    host.is_recording = true;
    bar->refresh();
    host.log.clear();
    click(TransportButtonId::play);
    click(TransportButtonId::fast_forward);
    EXPECT_TRUE(host.log.empty());
    // Stop has to stay usable, as the way to end the recording with the mouse; the host's clock is
    // still set to running, so the click gives stop_clock.
    click(TransportButtonId::stop);
    EXPECT_EQ(host.log, (Log{"stop_clock"}));
}

// Counts one signal per click, for a plain button and for rewind, which acts on release. The stop
// click hands the focus back although the stopped clock leaves it nothing to do.
TEST_F(BarTest, ReleasingAButtonHandsTheFocusBack) {
    int handed = 0;
    QObject::connect(bar.get(), &TransportBar::focus_to_frame, [&] { ++handed; });
    click(TransportButtonId::stop);
    click(TransportButtonId::rewind);
    EXPECT_EQ(handed, 2);
}

} // namespace
} // namespace virella::test
