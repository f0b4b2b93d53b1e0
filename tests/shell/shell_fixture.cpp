/*
 * Runs the real window against an in-process manager, with scripted answers in place of a user.
 * SetUp() makes a private home, the link and the notice feed, and start() builds the window on
 * them. Time passes for a test through run_ms(), which serves the manager, the notices, Qt's
 * events and the engine in turn; run_until() repeats it in steps of one millisecond. The window
 * refers to the link and the feed, so it must go before them.
 */
#include "shell_fixture.h"

#include "files/songfile.h"
#include "help_window.h"

#include <QCoreApplication>
#include <platform/clock.h>
#include <platform/portbus.h>

#include <filesystem>
#include <fstream>

namespace virella::test {

void ShellTest::SetUp() {
    ASSERT_TRUE(home_.set_up("shell_test", capture_));
    dir_ = home_.dir();
    link_ = std::make_unique<InProcessLink>();
    feed_ = std::make_unique<PollingNoticeFeed>(*link_, 1000000); // drained by run_ms
}

void ShellTest::TearDown() {
    if (frame_) {
        presenter_.answers.clear();
        presenter_.answers.push_back(answer_no); // a last question does not keep the test
        frame_->close();
        frame_.reset();
    }
    feed_.reset();
    link_.reset();
    home_.tear_down();
}

bool ShellTest::start(const QString& song) {
    DisplayType display{5, "600", 44};
    FrameDeps deps{*link_,
                   *feed_,
                   presenter_,
                   chooser_,
                   display,
                   QString(VIRELLA_TEST_SOURCE_DIR) + "/data/help",
                   QString::fromStdString(path("virella.lay"))};
    frame_ = std::make_unique<Frame>(deps);
    frame_->resize(1024, 700);
    frame_->show();
    const bool ok = frame_->start(song);
    run_ms(10);
    return ok;
}

void ShellTest::run_ms(uint32_t ms) {
    // The signed difference keeps the comparison right when the 32-bit clock wraps: from
    // 4294967294, 5 ms more gives 3, and the difference starts at -5. The body runs once even for
    // 0 ms.
    const uint32_t end = link_->now_ms() + ms;
    do {
        link_->idle();
        feed_->drain();
        QCoreApplication::processEvents();
        if (frame_) frame_->engine().poll();
    } while (int32_t(link_->now_ms() - end) < 0);
}

bool ShellTest::run_until(const std::function<bool()>& cond, uint32_t max_ms) {
    const uint32_t end = link_->now_ms() + max_ms;
    while (!cond()) {
        if (int32_t(link_->now_ms() - end) >= 0) return false;
        run_ms(1);
    }
    return true;
}

std::string ShellTest::write_song(const std::string& name, int notes) {
    Song song;
    std::vector<Event> events;
    for (int i = 0; i < notes; ++i) {
        events.push_back(Event{0x90, uint32_t(i * 240), uint8_t(60 + i), 100, 0});
        events.push_back(Event{0x80, uint32_t(i * 240 + 200), uint8_t(60 + i), 0, 0});
    }
    events.push_back(Event{DATA_END, uint32_t(notes * 240 + 480), 0, 0, 0});
    replace_track_events(song, 0, events);
    song.trkinfo[0].channel = 1;
    song.trkinfo[0].play_status = 1;
    const std::string p = path(name);
    // EXPECT is used because ASSERT cannot return from a function that gives back a value.
    EXPECT_TRUE(write_song_file(song, p).ok);
    return p;
}

void ShellTest::edit() {
    SongChange c;
    c.touches = touch_events;
    c.tracks = {0};
    ASSERT_TRUE(frame_->document().apply(c, [](Song& s) {
        s.trkinfo[0].name[0] = 'x';
        return true;
    }));
}

} // namespace virella::test
