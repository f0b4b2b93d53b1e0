// The program's windows on Qt's offscreen platform, driven as a person would.
#include "fixture.h"

#include "lzexpand/lzexpand.h"
#include "ui/main_window.h"
#include "ui/qt_ports_ui.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace pxports_test {
namespace {

// Acts on each modal dialog as it comes up, by its object name; records what it saw.
class Robot {
  public:
    // A modal dialog runs its own nested event loop, and a timer still fires inside it. The test
    // can therefore sit in a blocking click while the robot, polling every 5 ms, finds and answers
    // the dialog that click opened.
    Robot() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    // Keyed by object name. Each appearance uses up the front handler of its name; once the queue
    // is empty, or for a name never registered, the dialog is simply closed. Register handlers
    // before the action that opens the dialog.
    std::map<QString, std::vector<std::function<void(QWidget*)>>> handlers; // used in turn
    std::vector<QString> seen;  // object names, in order
    std::vector<QString> texts; // message boxes' texts, in order

  private:
    // Each dialog is noted once, at the first tick that finds it visible. With two dialogs
    // stacked, the active one is the inner, so an error box is answered while the handler of the
    // dialog beneath it is still running.
    void tick() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        // The pointers become null when a dialog is destroyed, so a later dialog allocated at the
        // same address counts as new and is not skipped.
        for (const QPointer<QWidget>& h : handled_)
            if (h == w) return;
        handled_.emplace_back(w);
        seen.push_back(w->objectName());
        if (auto* box = qobject_cast<QMessageBox*>(w)) texts.push_back(box->text());
        auto& queue = handlers[w->objectName()];
        std::function<void(QWidget*)> handler = [](QWidget* d) { d->close(); };
        if (!queue.empty()) {
            // Taken out of the queue before it runs, so a nested dialog of the same name gets the
            // next handler and not this one again.
            handler = queue.front();
            queue.erase(queue.begin());
        }
        // Outside this tick, so that a dialog the handler opens meets a running robot.
        QPointer<QWidget> target(w);
        // With w as the context object the call is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, w, [handler, target] {
            if (target) handler(target);
        });
    }
    QTimer timer_;
    std::vector<QPointer<QWidget>> handled_;
};

// A failed ASSERT leaves only this helper, not the test that called it, so the steps after a
// missing button still run.
void click(QWidget* parent, const char* name) {
    auto* b = parent->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the whole text by key events, as a user would: select all, Delete, then the characters
// one by one. Without the first two steps the new text would be added to what the field was filled
// with.
void type(QWidget* parent, const char* name, const QString& text) {
    auto* edit = parent->findChild<QLineEdit*>(name);
    ASSERT_NE(edit, nullptr) << name;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The cast is unchecked: use this only in handlers registered under the name of a message box, and
// with a button that box really has.
void answer(QWidget* box, QMessageBox::StandardButton button) {
    QTest::mouseClick(static_cast<QMessageBox*>(box)->button(button), Qt::LeftButton);
}

// A window without such a list gives the same empty result as a list without rows.
QStringList items(QWidget* window, const char* list) {
    QStringList out;
    auto* l = window->findChild<QListWidget*>(list);
    for (int i = 0; l && i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// Asks for exactly one row with this text, so a driver listed twice fails here as well as one that
// is absent.
void select(QWidget* window, const char* list, const QString& text) {
    auto* l = window->findChild<QListWidget*>(list);
    ASSERT_NE(l, nullptr);
    const auto found = l->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    l->setFocus();
    l->setCurrentItem(found.first());
}

// Starts with one driver of each kind: pxmpu.so is only offered by the table, while pxkey.so also
// has a line in the settings and so counts as installed.
class Window : public PortsTest {
  protected:
    void SetUp() override {
        PortsTest::SetUp();
        // The table's numbers for pxkey.so (4, 3F8, 3) differ on purpose from those in the
        // settings below (5, 2E8, 2), so a test can tell a line that was kept from one rewritten
        // with the defaults.
        write_inf("[Ports]\npxmpu.so=2, 330, 0,MPU-401\npxkey.so=4, 3F8, 3,Key MIDIATOR\n"
                  "[Descriptions]\npxmpu.so=Set the jumpers first.\n"
                  "[ExtraTitle]\npxmpu.so=&Extra Port Parameter\n");
        write_settings("[MIDIPlx.Ports]\npxkey.so=5, 2E8, 2\n");
        write_file(dist_ / "pxmpu.s_", lzexpand::compress(driver_bytes(4000, 9), 'o'));
        // The table must be loaded before the window is built, since the tests expect both lists
        // to be filled as soon as it shows.
        ASSERT_EQ(pxports::load_table((dist_ / "PXPORTS.INF").string(), session_.table),
                  pxports::TableResult::ok);
        window_ = std::make_unique<pxports::MainWindow>(session_, ui_);
        ui_.set_parent(window_.get());
        window_->show();
        window_->activateWindow();
        // Typed keys and focus need an active window, and activation arrives through the event
        // loop, not at once.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        // The window was built on session_ and ui_, so it goes first, before the base class clears
        // up.
        window_.reset();
        PortsTest::TearDown();
    }
    // Declared before window_ so that it is destroyed after it, even when TearDown did not run to
    // its end.
    pxports::QtPortsUi ui_;
    std::unique_ptr<pxports::MainWindow> window_;
    Robot robot_;
};

TEST_F(Window, ListsOfferedAndInstalledDrivers) {
    EXPECT_EQ(window_->windowTitle(), "MIDI Plexor Port Installer");
    EXPECT_EQ(items(window_.get(), "list 4"), QStringList{"MPU-401"});
    EXPECT_EQ(items(window_.get(), "list 5"), QStringList{"Key MIDIATOR"});
    // Removing needs a selection among the installed drivers. Selecting there enables button 3 and
    // leaves button 1, which installs, disabled.
    EXPECT_FALSE(window_->findChild<QPushButton*>("button 3")->isEnabled());
    select(window_.get(), "list 5", "Key MIDIATOR");
    EXPECT_TRUE(window_->findChild<QPushButton*>("button 3")->isEnabled());
    EXPECT_FALSE(window_->findChild<QPushButton*>("button 1")->isEnabled());
}

TEST_F(Window, SetupPortRefusesABadAddressThenInstallsWithTheTypedNumbers) {
    QString header, instructions;
    // Runs inside the click on the window's button 1 further down. That click returns only after
    // the dialog has closed, so the captured locals are alive here and filled in by the time they
    // are compared.
    robot_.handlers["SetupPort"] = {[&](QWidget* d) {
        header = d->findChild<QLabel*>("text 206")->text();
        instructions = d->findChild<QLabel*>("text 215")->text();
        EXPECT_EQ(d->findChild<QLineEdit*>("edit 202")->text(), "330");
        type(d, "edit 202", "33G");
        // Blocks in the error box until the robot presses Ok, then goes on with the same dialog
        // still open.
        click(d, "button 1"); // refused: the dialog stays
        type(d, "edit 201", "7");
        type(d, "edit 202", "3f8");
        type(d, "edit 203", "12");
        click(d, "button 1");
    }};
    robot_.handlers["PXPORTS Error"] = {[](QWidget* b) { answer(b, QMessageBox::Ok); }};
    select(window_.get(), "list 4", "MPU-401");
    click(window_.get(), "button 1");
    EXPECT_EQ(header, "MPU-401");
    EXPECT_EQ(instructions, "Set the jumpers first.");
    EXPECT_EQ(robot_.texts, std::vector<QString>{"The Interface Port Address must be a "
                                                 "hexadecimal number from 0 to FFFF."});
    // The address was typed as 3f8 and is written in capitals; the other two numbers are decimal.
    EXPECT_EQ(line("pxmpu.so"), "7, 3F8, 12");
    EXPECT_EQ(line("pxkey.so"), "5, 2E8, 2"); // the other driver stays
    EXPECT_TRUE(fs::exists(drivers_ / "pxmpu.so"));
    EXPECT_EQ(items(window_.get(), "list 5"), (QStringList{"Key MIDIATOR", "MPU-401"}));
    EXPECT_TRUE(items(window_.get(), "list 4").isEmpty());
}

TEST_F(Window, DeleteAsksTwiceAndKeepsTheFileWhenTold) {
    // A real file is needed, or the check that it survives the second answer would prove nothing.
    write_text(drivers_ / "pxkey.so", "driver");
    // Both questions come up under the same object name, so the order here is the order of asking:
    // Yes removes the line, No keeps the file.
    robot_.handlers["PXPORTS"] = {[](QWidget* b) { answer(b, QMessageBox::Yes); },
                                  [](QWidget* b) { answer(b, QMessageBox::No); }};
    select(window_.get(), "list 5", "Key MIDIATOR");
    click(window_.get(), "button 3");
    EXPECT_EQ(robot_.texts, (std::vector<QString>{"Are you sure you want to remove this port.",
                                                  "Do you want to delete the Driver File?"}));
    EXPECT_EQ(line("pxkey.so"), "NONE");
    EXPECT_TRUE(fs::exists(drivers_ / "pxkey.so"));
    // With its line gone, the driver is offered again although its file is still in the driver
    // directory.
    EXPECT_EQ(items(window_.get(), "list 4"), (QStringList{"Key MIDIATOR", "MPU-401"}));
}

TEST_F(Window, InstallWithNothingSelectedSaysSo) {
    window_->findChild<QListWidget*>("list 4")->clearSelection();
    // Called directly, so the check does not depend on whether the button is enabled without a
    // selection. The message box has no handler and is closed by the robot's default.
    window_->install();
    EXPECT_EQ(robot_.texts, std::vector<QString>{"No Ports are Selected!"});
    EXPECT_EQ(line("pxmpu.so"), "NONE");
}

TEST_F(Window, DriveDialogStaysUntilTheFolderHoldsTheFile) {
    const std::string missing = (root_ / "no such folder").string();
    // Three tries in one dialog: a folder that does not exist, one without the file, and the right
    // one. The first two each raise an error box, which is why two Ok answers are queued below.
    robot_.handlers["DriveDialog"] = {[&](QWidget* d) {
        type(d, "edit 301", QString::fromStdString(missing));
        click(d, "button 1");
        type(d, "edit 301", QString::fromStdString(root_.string())); // no PXPORTS.INF there
        click(d, "button 1");
        type(d, "edit 301", QString::fromStdString(dist_.string()));
        click(d, "button 1");
    }};
    robot_.handlers["PXPORTS Error"] = {[](QWidget* b) { answer(b, QMessageBox::Ok); },
                                        [](QWidget* b) { answer(b, QMessageBox::Ok); }};
    // Blocks until the dialog closes, and returns the folder accepted last, not the one it was
    // opened with.
    EXPECT_EQ(ui_.ask_directory(root_.string(), "PXPORTS.INF"), dist_.string());
    EXPECT_EQ(robot_.texts,
              (std::vector<QString>{
                  "Directory or Drive is invalid.",
                  QString::fromStdString("Can't Open " + root_.string() + "/PXPORTS.INF")}));
}

// The program itself: a second copy ends at once, and the screenshot needs nobody.
class Program : public PortsTest {
  protected:
    // Gives back the raw wait status, which is 0 only if the program ran and exited with 0. The
    // runtime directory is the test's own root_, so the lock file cannot collide with a copy
    // running on the desktop.
    int run(const std::string& args) {
        const std::string cmd = "XDG_RUNTIME_DIR='" + root_.string() +
                                "' QT_QPA_PLATFORM=offscreen '" VIRELLA_TEST_BIN_DIR "/pxports' " +
                                args + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
};

TEST_F(Program, ASecondCopyEndsAtOnce) {
    const int fd = ::open((root_ / "pxports.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The lock belongs to this open file description. The program opens the file anew and so meets
    // a conflict, even though the test is its ancestor.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    // Were it not to end, it would sit in its folder dialog until the timeout.
    EXPECT_EQ(run(""), 0);
    ::close(fd);
}

TEST_F(Program, ScreenshotRendersTheMainWindow) {
    write_inf("[Ports]\npxmpu.so=2, 330, 0,MPU-401\n");
    const fs::path png = root_ / "shot.png";
    // Naming the source folder on the command line spares the program the folder question, which
    // nobody could answer here.
    ASSERT_EQ(run("--screenshot '" + png.string() + "' --source '" + dist_.string() + "'"), 0);
    const std::vector<uint8_t> bytes = read_file(png);
    // Guards the reads below. A PNG file opens with an eight-byte signature whose bytes 1 to 3 are
    // the letters compared.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
}

} // namespace
} // namespace pxports_test

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform when constructed; the 1 replaces
    // a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Widgets need this object for the whole run. It also takes Qt's own options out of argv
    // before GoogleTest reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
