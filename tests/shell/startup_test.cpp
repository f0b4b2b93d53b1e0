// Start-up: the frame, its title, the menu, the transport and the permanent views; the fonts
// and a manager that cannot be reached.
#include "font_table.h"
#include "frame/display_type.h"
#include "help_window.h"
#include "shell_fixture.h"
#include "view_window.h"
#include "window_main.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <filesystem>

namespace virella::test {
namespace {

TEST_F(ShellTest, StartsWithThePermanentViewsAndTheMenu) {
    ASSERT_TRUE(start());
    EXPECT_EQ(frame_->objectName(), "Virella");
    EXPECT_EQ(frame_->windowTitle(), "Virella - (untitled)");
    EXPECT_TRUE(frame_->engine().manager_open());
    EXPECT_TRUE(frame_->engine().ready());
    const char* classes[] = {"TrkSheet", "SongEdit", "Tempo"};
    const char* titles[] = {"Track Sheet", "Song Editor", "Tempo Map"};
    for (int i = 0; i < 3; ++i) {
        ViewWindow* v = frame_->permanent_view(i);
        EXPECT_EQ(v->objectName(), classes[i]);
        EXPECT_EQ(v->parentWidget()->windowTitle(), titles[i]);
    }
    // No layout file: the track sheet restored and the children tiled.
    EXPECT_FALSE(frame_->permanent_view(0)->parentWidget()->isMinimized());
    EXPECT_EQ(frame_->transport()->objectName(), "Transport");
    EXPECT_EQ(frame_->transport()->height(), 44);
    const QList<QAction*> popups = frame_->menuBar()->actions();
    ASSERT_EQ(popups.size(), 8);
    EXPECT_EQ(popups[6]->text(), "&Window");
    for (const CommandInfo& c : command_table()) {
        QAction* a = frame_->action(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->data().toInt(), c.id);
    }
    EXPECT_EQ(frame_->action(100)->shortcut(), QKeySequence("Ctrl+N"));
    EXPECT_EQ(frame_->action(1117)->shortcut(), QKeySequence("Alt+S"));
    EXPECT_TRUE(presenter_.shown.empty());
}

TEST_F(ShellTest, SongOnTheCommandLineIsOpenedAndNamed) {
    const std::string song = write_song("tune.sng");
    ASSERT_TRUE(start(QString::fromStdString(song)));
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString("Virella - " + song));
    EXPECT_EQ(frame_->document().song().patinfo[0].num_events(), 17u);
    EXPECT_FALSE(frame_->document().changed());
}

TEST_F(ShellTest, UnreachableManagerShowsItsMessageAndStartFails) {
    link_->fail_load = true;
    EXPECT_FALSE(start());
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0].title, "Virella");
    EXPECT_FALSE(presenter_.shown[0].text.isEmpty());
    EXPECT_FALSE(frame_->engine().manager_open());
}

TEST(Fonts, MissingFontGivesMessageSixAndGoesOn) {
    ScriptedPresenter presenter;
    setenv("VIRELLA_FONT_DIR", "/nonexistent-fonts", 1);
    const DisplayType display = classify_screen(1280, 1024);
    EXPECT_EQ(load_fonts(display, presenter), 0);
    unsetenv("VIRELLA_FONT_DIR");
    ASSERT_EQ(presenter.shown.size(), size_t(font_set_files(display.font_set).size()));
    EXPECT_EQ(presenter.shown[0].text,
              "Can't load font file: /nonexistent-fonts/dseg/DSEG7Classic-Regular.ttf");
    EXPECT_EQ(presenter.shown[0].title, "Virella");
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dseg"))
        GTEST_SKIP() << "the fonts of scripts/install-deps.sh are not installed";
    ScriptedPresenter ok;
    EXPECT_EQ(load_fonts(display, ok), int(font_set_files(display.font_set).size()));
    EXPECT_TRUE(ok.shown.empty());
}

} // namespace
} // namespace virella::test
