// Views learn of changes through the notifications alone, in their order, and the sender is
// not told of its own change.
#include "shell_fixture.h"
#include "view_window.h"

namespace virella::test {
namespace {

TEST_F(ShellTest, NotificationsReachTheViewsInOrder) {
    ASSERT_TRUE(start());
    frame_->command(1114); // pitch bend: a time view
    frame_->command(1110); // note editor: a note view
    frame_->command(1116); // faders
    frame_->command(1112); // velocity: a note view, the sender below
    std::vector<std::pair<QString, int>> log;
    std::vector<ViewWindow*> all = frame_->views();
    for (int i = 0; i < 3; ++i) all.push_back(frame_->permanent_view(i));
    for (ViewWindow* v : all)
        QObject::connect(v, &ViewWindow::notified, v, [&log, v](quint16 cmd, qint32) {
            log.push_back({v->objectName(), cmd});
        });
    SongChange c;
    c.touches = touch_events;
    c.tracks = {2};
    c.sender = 3; // the velocity view's table entry
    ASSERT_TRUE(frame_->document().apply(c, [](Song&) { return true; }));
    const std::vector<std::pair<QString, int>> want = {{"TrkSheet", 2001},  {"SongEdit", 2001},
                                                       {"PitchBend", 2001}, {"NoteEdit", 2001},
                                                       {"Tempo", 2001},     {"Faders", 2004}};
    EXPECT_EQ(log, want);
    EXPECT_EQ(frame_->views()[0]->received().back().lparam, 2);
}

TEST_F(ShellTest, PositionNoticesMoveTheNowLineOfOpenTimeViewsOnly) {
    ASSERT_TRUE(start(QString::fromStdString(write_song("tune.sng", 16))));
    frame_->command(1110);
    frame_->command(1111);
    frame_->views()[1]->parentWidget()->showMinimized();
    ASSERT_TRUE(frame_->command(150));
    ASSERT_TRUE(run_until([&] { return frame_->document().song().song_position > 0; }));
    frame_->command(152);
    ASSERT_TRUE(run_until([&] { return !frame_->engine().clock_running(); }));
    auto count = [](ViewWindow* v) {
        int n = 0;
        for (const auto& r : v->received()) n += r.command == 2000;
        return n;
    };
    EXPECT_GT(count(frame_->views()[0]), 0);
    EXPECT_EQ(count(frame_->views()[1]), 0);
    EXPECT_EQ(count(frame_->permanent_view(0)), 0);
}

} // namespace
} // namespace virella::test
