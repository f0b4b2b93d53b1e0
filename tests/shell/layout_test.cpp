// The layout file written from the windows and read back, and bad files.
#include "shell_fixture.h"
#include "view_window.h"

#include <QFile>
#include <QMdiSubWindow>

namespace virella::test {
namespace {

// A failed ASSERT returns from this helper alone, so the calling test records the failure but goes
// on. WriteOnly truncates, so bad.lay can be rewritten for each case, and f closes on leaving
// scope, before the test reads the file.
void write_bytes(const std::string& p, const std::vector<uint8_t>& b) {
    QFile f(QString::fromStdString(p));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(b.data()), qint64(b.size()));
}

TEST_F(ShellTest, LayoutWrittenAndReadBack) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame_->command(1110)); // note editor
    ASSERT_TRUE(frame_->command(1116)); // faders
    frame_->permanent_view(1)->parentWidget()->showMinimized();
    frame_->views()[1]->parentWidget()->setGeometry(30, 40, 300, 200);
    run_ms(5);
    const Layout before = frame_->current_layout();
    const QString file = QString::fromStdString(path("mine.lay"));
    chooser_.names = {file};
    ASSERT_TRUE(frame_->command(1005));
    // With the view list emptied here, the two views checked below can come only from the file.
    frame_->command(1003); // close all
    run_ms(5);
    EXPECT_TRUE(frame_->views().empty());
    chooser_.names = {file};
    ASSERT_TRUE(frame_->command(1006));
    run_ms(5);
    const Layout after = frame_->current_layout();
    ASSERT_EQ(after.views.size(), 2u);
    EXPECT_EQ(after.views[0].kind, 0x306);
    EXPECT_EQ(after.views[1].kind, 0x007);
    // The 1 stands for the minimizing of permanent view 1 before the layout was taken.
    EXPECT_EQ(after.permanent[1].state, 1);
    EXPECT_EQ(after.views[1].window, before.views[1].window);
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(ShellTest, BadLayoutFilesGiveMessageFourAndTheDefaultLayout) {
    ASSERT_TRUE(start());
    Layout one_view;
    one_view.views = {{0x101, {1, {}}}};
    // A valid file with one view record; the third case drops its last byte.
    std::vector<uint8_t> full = write_layout(one_view);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"short", {0, 0, 1}},
        {"cut in a view record", {full.begin(), full.end() - 1}},
        {"garbage", {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 9, 9}},
    };
    for (const Case& c : cases) {
        frame_->command(1110); // a view that the default layout closes
        // Cleared after the command, so that the size of 1 below counts this read's message alone.
        presenter_.shown.clear();
        write_bytes(path("bad.lay"), c.bytes);
        // A damaged file still gives true, unlike a missing one, which gives false in the last
        // test.
        EXPECT_TRUE(frame_->read_layout_file(QString::fromStdString(path("bad.lay")), false));
        ASSERT_EQ(presenter_.shown.size(), 1u) << c.what;
        EXPECT_EQ(presenter_.shown[0].text, "Problem reading file.") << c.what;
        EXPECT_TRUE(frame_->views().empty()) << c.what;
        EXPECT_FALSE(frame_->permanent_view(0)->parentWidget()->isMinimized()) << c.what;
    }
}

TEST_F(ShellTest, FiftyOneViewsGiveFiftyAndABeepAndBadRecordsAreIgnored) {
    ASSERT_TRUE(start());
    Layout l;
    for (int i = 0; i < 51; ++i) l.views.push_back({0x101, {1, {}}});
    write_bytes(path("many.lay"), write_layout(l));
    const int beeps = frame_->beeps();
    ASSERT_TRUE(frame_->read_layout_file(QString::fromStdString(path("many.lay")), false));
    // The 51st record opens nothing and costs exactly one beep, while the read as a whole still
    // succeeds.
    EXPECT_EQ(frame_->view_table().used(), 50);
    EXPECT_EQ(frame_->beeps(), beeps + 1);

    Layout bad;
    // The third record has the note editor's kind 0x306 but a 7 where the others have 1, and it
    // too is dropped. The single view left also shows that the fifty from the first read are gone.
    bad.views = {{0x309, {1, {}}}, {0x000, {1, {}}}, {0x306, {7, {}}}, {0x305, {1, {}}}};
    write_bytes(path("bad.lay"), write_layout(bad));
    ASSERT_TRUE(frame_->read_layout_file(QString::fromStdString(path("bad.lay")), false));
    ASSERT_EQ(frame_->views().size(), 1u);
    EXPECT_EQ(frame_->views()[0]->objectName(), "EvList");
}

TEST_F(ShellTest, MissingLayoutFileIsAnErrorOnlyWhenChosen) {
    ASSERT_TRUE(start());
    EXPECT_FALSE(frame_->read_layout_file(QString::fromStdString(path("none.lay")), true));
    EXPECT_TRUE(presenter_.shown.empty());
    // The list of messages is not cleared between the calls, so a size of 1 proves the first call
    // added none.
    EXPECT_FALSE(frame_->read_layout_file(QString::fromStdString(path("none.lay")), false));
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].title, "File Error");
    EXPECT_TRUE(presenter_.shown[0].text.endsWith(QString::fromStdString(path("none.lay"))));
}

} // namespace
} // namespace virella::test
