// The window's costs, each beside a reference measured in the same run:
//   start-up: process start to the first painted frame and the resident memory then, of
//     `virella SONG` and of a bare Qt main window (median of several starts each);
//   playing: the CPU this process spends per second on the frame and the transport while a
//     song plays through the real manager service, and while the same frame stands idle.
// Both run on Qt's offscreen platform; the manager's port is the built-in synthesizer
// rendering into a file, so no sound system is needed.
#include "testing/child_process.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int64_t monotonic_ns(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Start {
    double ms = 0, rss_mb = 0;
};

// Starts a program that writes its first-paint report, and reads it.
bool start_once(const std::vector<std::string>& args, const fs::path& report, Start& out) {
    fs::remove(report);
    setenv("VIRELLA_FIRST_FRAME_REPORT", report.c_str(), 1);
    virella::test::ChildProcess child;
    const int64_t t0 = monotonic_ns();
    if (!child.start(args, (report.string() + ".log"))) return false;
    if (child.wait(std::chrono::seconds(30)) != 0) return false;
    std::ifstream in(report);
    std::string key;
    int64_t paint_ns = 0;
    long rss_kb = 0;
    in >> key >> paint_ns >> key >> rss_kb;
    if (!in) return false;
    out.ms = double(paint_ns - t0) / 1e6;
    out.rss_mb = double(rss_kb) / 1024.0;
    return true;
}

bool median_start(const std::vector<std::string>& args, const fs::path& report, Start& out) {
    std::vector<Start> runs;
    for (int i = 0; i < 7; ++i) {
        Start s;
        if (!start_once(args, report, s)) return false;
        runs.push_back(s);
    }
    std::sort(runs.begin(), runs.end(), [](const Start& a, const Start& b) { return a.ms < b.ms; });
    out = runs[runs.size() / 2];
    return true;
}

class Quiet : public virella::MessagePresenter {
  public:
    int show(QWidget*, const QString& text, const QString&, virella::MessageButtons,
             virella::MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return virella::answer_ok;
    }
};

// Percent of one core this process used over `ms` of wall time while the event loop ran. The
// loop sleeps in the event dispatcher, as the program's own does; keep_going is asked twice a
// second (it may cost a call to the manager) and ends the measure early when false.
double cpu_percent_over(
    int ms, const std::function<bool()>& keep_going = [] { return true; }) {
    const int64_t cpu0 = monotonic_ns(CLOCK_PROCESS_CPUTIME_ID), wall0 = monotonic_ns();
    QEventLoop loop;
    QTimer end, check;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!keep_going()) loop.quit();
    });
    end.start(ms);
    check.start(500);
    loop.exec();
    const int64_t cpu = monotonic_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu0,
                  wall = monotonic_ns() - wall0;
    return 100.0 * double(cpu) / double(wall);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path base = fs::temp_directory_path() / ("bench-shell-" + std::to_string(getpid()));
    if (!virella::test::make_private_home(base)) {
        std::fprintf(stderr, "cannot make %s\n", base.c_str());
        return 1;
    }
    if (!getenv("VIRELLA_DRIVER_DIR"))
        setenv("VIRELLA_DRIVER_DIR", (std::string(VIRELLA_BIN_DIR) + "/../lib").c_str(), 1);
    std::ofstream(base / "home" / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpc.so=0, 0, 0\n";
    std::ofstream(base / "home" / "SYSTEM.INI")
        << "[Virella.MMSystem]\nALSA=0\nJACK=0\nSynthesizer=1\nSynthWave="
        << (base / "out.wav").string() << "\n";
    const std::string song = std::string(VIRELLA_SOURCE_DIR) + "/data/songs/demo.mid";

    Start window, bare;
    if (!median_start({std::string(VIRELLA_BIN_DIR) + "/bench_shell_bare_window"},
                      base / "bare.txt", bare) ||
        !median_start({std::string(VIRELLA_BIN_DIR) + "/virella", song}, base / "window.txt",
                      window)) {
        std::fprintf(stderr, "a start did not report its first frame (see %s)\n", base.c_str());
        return 1;
    }
    std::printf("first_frame_ms: %.1f\n", window.ms);
    std::printf("first_frame_rss_mb: %.1f\n", window.rss_mb);
    std::printf("reference_bare_window_first_frame_ms: %.1f\n", bare.ms);
    std::printf("reference_bare_window_rss_mb: %.1f\n", bare.rss_mb);
    std::fflush(stdout);

    unsetenv("VIRELLA_FIRST_FRAME_REPORT");
    QApplication app(argc, argv);
    double idle = 0, playing = 0;
    {
        virella::QtManagerLink link;
        Quiet presenter;
        virella::test::NoFiles chooser;
        virella::Frame frame(virella::test::live_frame_deps(
            link, presenter, chooser, QString(VIRELLA_SOURCE_DIR) + "/data/help", base / "home"));
        frame.resize(1280, 984);
        frame.show();
        if (!frame.start(QString::fromStdString(song))) return 1;
        QTest::qWait(500); // the start-up's own work settles
        idle = cpu_percent_over(4000);
        frame.command(150);
        if (!QTest::qWaitFor([&] { return frame.engine().clock_running(); }, 5000)) return 1;
        playing = cpu_percent_over(4000, [&] { return frame.engine().clock_running(); });
        frame.command(152);
        if (!QTest::qWaitFor([&] { return !frame.engine().clock_running(); }, 5000)) return 1;
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    std::printf("playing_cpu_percent_of_one_core: %.2f\n", playing);
    std::printf("reference_idle_frame_cpu_percent_of_one_core: %.2f\n", idle);
    fs::remove_all(base);
    return 0;
}
