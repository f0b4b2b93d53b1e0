// The whole road on Qt's offscreen platform: scripts/make-dist.sh makes the distribution folder
// from this build, the installer's own dialogs are answered as a person would, every file of the
// installation arrives byte for byte, the menu entries validate, and the installed
// `virella --play` plays the demo song on the built-in synthesizer into a WAV file.
#include "robot.h"

#include <core/install_run.h>
#include <ui/dialogs.h>
#include <ui/qt_install_ui.h>

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScreen>

#include <dlfcn.h>
#include <meter/meter.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace installer_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path build_dir = fs::path(VIRELLA_TEST_BIN_DIR).parent_path();
const fs::path source_dir = VIRELLA_TEST_SOURCE_DIR;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives the exit code, or -1 when the command was ended by a signal or could not be started, so
// comparing with 0 covers those cases too.
int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Puts the path in single quotes without escaping any inside it, so the path must not contain one.
// Spaces, as in "virella suite", are fine.
std::string q(const fs::path& p) {
    std::string quoted(1, '\'');
    quoted.append(p.string()).push_back('\'');
    return quoted;
}

// Waits for a condition, up to a deadline.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock, so one that already holds succeeds whatever the
    // limit, and it gets a last try after the final sleep.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Tries to take the lock without blocking. A flock belongs to the open file description, so this
// fresh descriptor conflicts with any other holder. If the lock was free, closing the descriptor
// gives it back at once. A file that does not exist counts as not held, since nothing here creates
// it.
bool lock_held(const fs::path& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

// One distribution folder and one reference installation for every test here.
class Distribution : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "installer-e2e-XXXXXX").string();
        root = mkdtemp(pattern.data());
        // The reference is an ordinary cmake installation of the same build, made only if the
        // distribution folder succeeded. The result is kept in a flag so that SetUp can stop each
        // test with a clear message.
        made = shell((source_dir / "scripts/make-dist.sh").string() + " " + q(build_dir) + " " +
                     q(root / "dist") + " >/dev/null") == 0 &&
               shell("cmake --install " + q(build_dir) + " --prefix " + q(root / "reference") +
                     " >/dev/null") == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Each test gets a folder named after itself, with its own home, settings and runtime
    // directories. The variables are set in this process, so the installer code running here and
    // the programs started from it both see them. The runtime directory is for the owner alone, as
    // the XDG rules require.
    void SetUp() override {
        ASSERT_TRUE(made) << "make-dist.sh or cmake --install failed";
        base = root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(base / "run");
        fs::permissions(base / "run", fs::perms::owner_all);
        setenv("HOME", (base / "home").c_str(), 1);
        setenv("VIRELLA_HOME", (base / "home/.config/virella").c_str(), 1);
        setenv("XDG_DATA_HOME", (base / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (base / "home/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    }
    // The root and the flag are shared by the whole suite and live until TearDownTestSuite, while
    // base belongs to one test.
    static inline fs::path root;
    static inline bool made = false;
    fs::path base;
};

TEST_F(Distribution, InstallsEveryFileAndTheMenuAndTheInstalledPlayerPlays) {
    // The space in the folder name is deliberate input: it makes the quoting of the Exec line
    // below necessary.
    const fs::path target = base / "opt/virella suite";
    Robot robot;
    QString readme;
    // Handlers are keyed by the name of the dialog or message box, and the names inside them are
    // those of its controls. In the welcome dialog "101" is the path field and "1" the Install
    // button.
    robot.handlers["1"] = [&](QWidget* w) {
        Robot::type(w, "101", QString::fromStdString(target.string()));
        Robot::click(w, "1");
    };
    robot.handlers["4"] = [&](QWidget* w) {
        readme = w->findChild<QPlainTextEdit*>("101")->toPlainText();
        Robot::click(w, "1");
    };
    robot.handlers["1024"] = [](QWidget* w) { Robot::answer(w, QMessageBox::No); };
    installer::QtInstallUi ui;
    const auto env = installer::Environment::from_system((root / "dist").string());
    ASSERT_EQ(installer::run_install(env, ui), installer::Outcome::installed);
    // The exact list also proves that no other dialog came up, such as a disk prompt or an error.
    EXPECT_EQ(robot.seen, (std::vector<QString>{"1", "4", "1024"}));
    EXPECT_EQ(robot.texts["1024"], "Do you want to start virella now?");
    EXPECT_EQ(readme.toStdString(), read_text(source_dir / "data/install/README.TXT"));

    // Every file of an ordinary installation, byte for byte (the system menu entry excepted:
    // the installer writes the user's own).
    int compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(root / "reference")) {
        if (!e.is_regular_file()) continue;
        const fs::path rel = fs::relative(e.path(), root / "reference");
        // The first path component is compared whole, then the prefix is tested, so only what lies
        // under share/applications is passed over.
        if (*rel.begin() == "share" && rel.string().find("share/applications") == 0) continue;
        ++compared;
        ASSERT_TRUE(fs::exists(target / rel)) << rel;
        // Comparing inside EXPECT_TRUE keeps a failure message to the file's name instead of
        // printing two binary contents.
        EXPECT_TRUE(read_text(target / rel) == read_text(e.path())) << rel << " differs";
    }
    // An empty or nearly empty reference would let the loop pass without proving anything.
    EXPECT_GE(compared, 10);
    // Equal bytes say nothing about the mode, so the execute permission is checked separately.
    EXPECT_EQ(fs::status(target / "bin/virella").permissions() & fs::perms::owner_exec,
              fs::perms::owner_exec);

    // The menu folder: its .menu, .directory and the one item's entry, all valid.
    const fs::path entry = base / "home/.local/share/applications/virella/virella.desktop";
    const std::string text = read_text(entry);
    // The path with a space has to be quoted in Exec, which is split into arguments. Icon is a
    // plain string and carries the same path without quotes.
    EXPECT_NE(text.find("Exec=\"" + (target / "bin/virella").string() + "\""), std::string::npos)
        << text;
    EXPECT_NE(
        text.find("Icon=" + (target / "share/icons/hicolor/scalable/apps/virella.svg").string()),
        std::string::npos);
    EXPECT_TRUE(fs::exists(base / "home/.config/menus/applications-merged/virella.menu"));
    if (shell("command -v desktop-file-validate >/dev/null") == 0) {
        for (const fs::path& f :
             {entry, base / "home/.local/share/desktop-directories/virella.directory"})
            EXPECT_EQ(shell("desktop-file-validate " + q(f)), 0) << f;
    }

    // The installed player, on its own drivers and service, plays the demo on the synthesizer.
    const fs::path play_home = base / "play";
    const fs::path wav = base / "demo.wav";
    fs::create_directories(play_home);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the player starts and needs the settings.
    std::ofstream(play_home / "SYSTEM.INI")
        << "[Virella.MMSystem]\nSynthesizer=1\nSynthWave=" << wav.string() << "\n";
    // The two unset variables would otherwise be inherited from the test's environment and could
    // point the player away from the installed drivers and service.
    const std::string command =
        "env -u VIRELLA_DRIVER_DIR -u VIRELLA_MIDIPLXD VIRELLA_HOME=" + q(play_home) + " " +
        q(target / "bin/virella") + " --play " + q(target / "share/virella/songs/demo.mid") +
        " > " + q(base / "play.log") + " 2>&1";
    ASSERT_EQ(shell(command), 0) << read_text(base / "play.log");
    // The player has already returned, but another process may hold this lock a little longer, so
    // its release is waited for before the WAV file is read.
    EXPECT_TRUE(wait_for([&] { return !lock_held(base / "run/virella/midiplx.lock"); }, 10s));
    const std::string audio = read_text(wav);
    ASSERT_GT(audio.size(), 44u);
    // After a header of 44 bytes each frame takes 4 bytes, two samples of 16 bits. Ten seconds at
    // 44100 frames a second are 441000 frames, or 1764000 bytes.
    const size_t frames = (audio.size() - 44) / 4;
    EXPECT_GT(frames, size_t(44100) * 10) << "the demo song lasts more than ten seconds";
    int peak = 0;
    // Joins two bytes, low one first, and the cast to int16_t restores the sign: 0x18 and 0xFC
    // make 0xFC18, which is -1000 and counts as a peak of 1000. Widening to int before abs keeps
    // -32768 in range.
    for (size_t i = 44; i + 1 < audio.size(); i += 2)
        peak =
            std::max(peak, std::abs(int(int16_t(uint8_t(audio[i]) | uint8_t(audio[i + 1]) << 8))));
    EXPECT_GT(peak, 1000) << "the synthesizer sounded";
}

TEST_F(Distribution, ACancelledDiskPromptLeavesTheSoftwareNotInstalled) {
    const fs::path dist = base / "dist";
    // Without the recursive option only the files directly in the folder are copied. The test
    // works on this copy because the shared distribution must stay whole for the other tests.
    fs::copy(root / "dist", dist);
    fs::remove(dist / "virell_");
    Robot robot;
    robot.handlers["1"] = [&](QWidget* w) {
        Robot::type(w, "101", QString::fromStdString((base / "target").string()));
        Robot::click(w, "1");
    };
    // The missing file brings up the disk prompt. Its name and that of its Cancel button are both
    // "2".
    robot.handlers["2"] = [](QWidget* w) { Robot::click(w, "2"); };
    robot.handlers["1005"] = [](QWidget* w) { Robot::answer(w, QMessageBox::Yes); };
    robot.handlers["1006"] = [](QWidget* w) { Robot::answer(w, QMessageBox::Ok); };
    installer::QtInstallUi ui;
    const auto env = installer::Environment::from_system(dist.string());
    EXPECT_EQ(installer::run_install(env, ui), installer::Outcome::cancelled);
    EXPECT_EQ(robot.seen, (std::vector<QString>{"1", "2", "1005", "1006"}));
    // Cancelling must leave neither menu entries nor a WIN.INI in the home folder.
    EXPECT_FALSE(fs::exists(base / "home/.local/share/applications"));
    EXPECT_FALSE(fs::exists(base / "home/.config/virella/WIN.INI"));
}

TEST_F(Distribution, WithoutTheMeterLibraryInstallSaysSoAndEnds) {
    const fs::path dist = base / "dist";
    fs::create_directories(dist);
    // Only the script is present, so the installer has to fail on the library before the welcome
    // dialog, and box 1000 is the single one seen.
    fs::copy(root / "dist/INSTALL.INF", dist / "INSTALL.INF");
    Robot robot;
    robot.handlers["1000"] = [](QWidget* w) { Robot::answer(w, QMessageBox::Ok); };
    installer::QtInstallUi ui;
    EXPECT_EQ(installer::run_install(installer::Environment::from_system(dist.string()), ui),
              installer::Outcome::failed);
    EXPECT_EQ(robot.seen, (std::vector<QString>{"1000"}));
    EXPECT_EQ(
        robot.texts["1000"],
        "Install cannot find the libmeter.so file.\nPlease verify the distribution diskette.");
}

TEST_F(Distribution, ASecondCopyEndsAtOnce) {
    auto start = [&] {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            const std::string program = (root / "dist/virella-install").string();
            execl(program.c_str(), program.c_str(), (char*)nullptr);
            // Reached only if execl fails. _exit ends the child without running the exit handlers
            // or flushing the buffers it shares with the test process, and 127 then fails the
            // check for status 0.
            _exit(127);
        }
        return pid;
    };
    const pid_t first = start();
    // The second copy may start only when the first holds the lock; otherwise either of them could
    // win it.
    ASSERT_TRUE(wait_for([&] { return lock_held(base / "run/virella-install.lock"); }, 20s))
        << "the first copy shows its welcome dialog and holds the lock";
    const pid_t second = start();
    int status = -1;
    // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended, and that
    // same call fills in the status.
    EXPECT_TRUE(wait_for([&] { return waitpid(second, &status, WNOHANG) == second; }, 20s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Zero means the child exists and has not ended, so the second copy did not disturb it.
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first copy still runs";
    // Nobody answers the first copy's dialog, so it would not end by itself. The wait afterwards
    // collects it and leaves no zombie.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
}

TEST(Dialogs, StandCentredAcrossAndAThirdOfTheWayDown) {
    installer::WelcomeDialog welcome("Virella", "~/virella");
    installer::ReadmeDialog readme("Virella", "news");
    for (QDialog* d : {static_cast<QDialog*>(&welcome), static_cast<QDialog*>(&readme)}) {
        // The dialog is shown before it is measured, since its final size and frame are known only
        // then. On a screen of 800 by 600 a frame of 400 by 200 belongs at 200, 133.
        d->show();
        const QRect screen = d->screen()->geometry();
        const QSize size = d->frameGeometry().size();
        EXPECT_EQ(d->frameGeometry().topLeft(), QPoint((screen.width() - size.width()) / 2,
                                                       (screen.height() - size.height()) / 3))
            << d->objectName().toStdString();
        d->hide();
    }
    auto* install = welcome.findChild<QPushButton*>("1");
    auto* edit = welcome.findChild<QLineEdit*>("101");
    ASSERT_TRUE(install && edit);
    EXPECT_TRUE(install->isEnabled());
    edit->clear();
    EXPECT_FALSE(install->isEnabled()) << "Install needs a path";
}

TEST(ProgressDialog, CancelAsksAndAYesDisablesTheButtonUntilShownAgain) {
    // The library is loaded at run time and the factory looked up by the name its header gives. It
    // is not closed again, so the function and the meter made by it stay valid for the whole test.
    auto create = [] {
        void* lib = dlopen((build_dir / "lib/libmeter.so").c_str(), RTLD_NOW);
        return reinterpret_cast<MeterCreate>(dlsym(lib, meter_create_symbol));
    }();
    ASSERT_NE(create, nullptr);
    int asked = 0;
    bool agree = false;
    // The comma counts the question and then returns the current value of agree. Both variables
    // are captured by reference, so changing agree later changes the next answer.
    installer::ProgressDialog dialog("Virella", create(nullptr), [&] { return ++asked, agree; });
    dialog.reset();
    dialog.show();
    auto* cancel = dialog.findChild<QPushButton*>("2");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(dialog.cancelled()) << "No keeps the installation going";
    agree = true;
    // Escape takes the same road as the button: it asks again, and this time the answer is yes.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog.cancelled());
    EXPECT_TRUE(dialog.isVisible()) << "the working loop closes it";
    // A reset clears the cancelled state and sets the meter's total back to 0, so the same dialog
    // can serve another run.
    dialog.reset();
    EXPECT_FALSE(dialog.cancelled());
    EXPECT_EQ(dialog.meter()->total(), 0);
}

} // namespace
} // namespace installer_test

int main(int argc, char** argv) {
    // The platform has to be chosen before QApplication is constructed, which reads it. The
    // application object must in turn exist before any test creates a widget, hence a main of its
    // own here.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt takes its own options out of argc and argv first, and GoogleTest then parses what
    // remains.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
