// The window's costs, each beside a reference measured in the same run:
//   start-up: process start to the first painted frame and the resident memory then, of
//     `virella SONG` and of a bare Qt main window (median of several starts each);
//   playing: the CPU this process spends per second on the frame and the transport while a
//     song plays through the real manager service, and while the same frame stands idle.
// Both run on Qt's offscreen platform; the manager's port is the built-in synthesizer
// rendering into a file, so no sound system is needed. While the song plays it also counts the
// paints and the pixels they cover.
// Options for looking closer: --playing-only skips the start-ups and the idle frame; --ms N
// plays N milliseconds (4000 by default, up to the song's end); --breakdown adds the CPU per
// kind of event (and implies --playing-only); --trace writes each paint to stderr.
#include "testing/child_process.h"
#include "testing/live_frame.h"
#include "testing/private_home.h"

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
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

// Counts the paints of the window's widgets and the pixels they cover while it is installed;
// with `trace` it writes each paint's widget and region to stderr.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(bool trace) : trace_(trace) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        ++paints;
        const QRegion& region = static_cast<QPaintEvent*>(event)->region();
        for (const QRect& r : region) pixels += int64_t(r.width()) * r.height();
        if (trace_) {
            std::fprintf(stderr, "%.3f paint %s", double(monotonic_ns()) / 1e9,
                         watched->metaObject()->className());
            for (const QRect& r : region)
                std::fprintf(stderr, " %dx%d+%d+%d", r.width(), r.height(), r.x(), r.y());
            std::fprintf(stderr, "\n");
        }
        return false;
    }
    int64_t paints = 0, pixels = 0;

  private:
    bool trace_;
};

// With `breakdown` on, the thread CPU time the event loop spends on each kind of event and
// receiver class. The clock is read twice per event, so the CPU measure runs without it.
class TimedApp : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!breakdown) return QApplication::notify(receiver, event);
        const int type = int(event->type());
        const char* name = receiver->metaObject()->className();
        const int64_t t0 = monotonic_ns(CLOCK_THREAD_CPUTIME_ID);
        const bool done = QApplication::notify(receiver, event);
        auto& cost = costs[{type, name}];
        cost.first += monotonic_ns(CLOCK_THREAD_CPUTIME_ID) - t0;
        ++cost.second;
        return done;
    }
    bool breakdown = false;
    std::map<std::pair<int, std::string>, std::pair<int64_t, int64_t>> costs; // ns, count
};

struct Options {
    bool playing_only = false, breakdown = false, trace = false;
    int play_ms = 4000;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--playing-only") o.playing_only = true;
        if (a == "--breakdown") o.breakdown = o.playing_only = true;
        if (a == "--trace") o.trace = true;
        if (a == "--ms" && i + 1 < argc) o.play_ms = std::max(500, std::atoi(argv[++i]));
    }
    return o;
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
    const Options opt = parse(argc, argv);
    const bool playing_only = opt.playing_only;

    Start window, bare;
    const bool started =
        playing_only || (median_start({std::string(VIRELLA_BIN_DIR) + "/bench_shell_bare_window"},
                                      base / "bare.txt", bare) &&
                         median_start({std::string(VIRELLA_BIN_DIR) + "/virella", song},
                                      base / "window.txt", window));
    if (!started) {
        std::fprintf(stderr, "a start did not report its first frame (see %s)\n", base.c_str());
        return 1;
    }
    if (!playing_only) {
        std::printf("first_frame_ms: %.1f\n", window.ms);
        std::printf("first_frame_rss_mb: %.1f\n", window.rss_mb);
        std::printf("reference_bare_window_first_frame_ms: %.1f\n", bare.ms);
        std::printf("reference_bare_window_rss_mb: %.1f\n", bare.rss_mb);
        // Both starts run under the same load: their ratio is steadier than either time.
        std::printf("first_frame_ratio_to_bare_window: %.2f\n", window.ms / bare.ms);
        std::fflush(stdout);
    }

    unsetenv("VIRELLA_FIRST_FRAME_REPORT");
    TimedApp app(argc, argv);
    double idle = 0, playing = 0, paints_per_second = 0, pixels_per_second = 0;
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
        if (!playing_only) idle = cpu_percent_over(4000);
        frame.command(150);
        if (!QTest::qWaitFor([&] { return frame.engine().clock_running(); }, 5000)) return 1;
        // Comparing a type and counting costs nothing beside the event loop's own work.
        PaintCounter counter(opt.trace);
        app.installEventFilter(&counter);
        app.breakdown = opt.breakdown;
        const int64_t wall0 = monotonic_ns();
        playing = cpu_percent_over(opt.play_ms, [&] { return frame.engine().clock_running(); });
        const double seconds = double(monotonic_ns() - wall0) / 1e9;
        app.breakdown = false;
        app.removeEventFilter(&counter);
        paints_per_second = double(counter.paints) / seconds;
        pixels_per_second = double(counter.pixels) / seconds;
        for (const auto& [key, cost] : app.costs)
            std::printf("breakdown_event_%d_%s_cpu_ms_per_second: %.3f (%.1f events/s)\n",
                        key.first, key.second.c_str(), double(cost.first) / 1e6 / seconds,
                        double(cost.second) / seconds);
        frame.command(152);
        if (!QTest::qWaitFor([&] { return !frame.engine().clock_running(); }, 5000)) return 1;
        frame.document().mark_saved(frame.document().file_name());
        frame.close();
    }
    std::printf("playing_cpu_percent_of_one_core: %.2f\n", playing);
    std::printf("playing_paints_per_second: %.1f\n", paints_per_second);
    std::printf("playing_painted_kilopixels_per_second: %.1f\n", pixels_per_second / 1000);
    if (!playing_only) std::printf("reference_idle_frame_cpu_percent_of_one_core: %.2f\n", idle);
    fs::remove_all(base);
    return 0;
}
