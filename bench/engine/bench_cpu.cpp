// The CPU time the headless player and the manager service use per second of a dense song,
// played through the real service into an MPU-401 model whose wire ends nowhere. The player
// runs in a child process (its rusage); the service's whole time, its start-up included, is
// read from /proc just before it ends, and its rate while the song plays from /proc samples. The
// reference, in the same run, is the CPU time it takes to copy the same song's events in memory.
// Then the same service idle: a program holding the player's two clients (timed and immediate) with
// the clock stopped, both read from /proc over a few seconds.
#include "bench_engine.h"

#include "engine/play.h"
#include "files/smf.h"
#include "midiplx/midiplx.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bench_engine {

namespace {

namespace fs = std::filesystem;

double seconds_of(const timeval& tv) {
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// utime + stime of a process in seconds; negative when it cannot be read.
double process_cpu(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::atof(f.c_str());
        if (i == 15) stime = std::atof(f.c_str());
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The context switches of every thread of a process so far: how often its threads slept and
// woke. Negative when they cannot be read.
double process_switches(pid_t pid) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    double total = 0;
    bool any = false;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                total += std::atof(line.substr(line.find(':') + 1).c_str());
                any = true;
            }
    }
    return any ? total : -1;
}

pid_t service_pid(const std::string& runtime) {
    std::ifstream lock(runtime + "/virella/midiplx.lock");
    pid_t pid = 0;
    lock >> pid;
    return pid;
}

// 64 tracks of 32nd notes on the 16 channels: 2048 events a second at 120 BPM.
void make_dense_song(virella::Song& song, double seconds) {
    using namespace virella;
    const uint32_t end = uint32_t(seconds * 960);
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event> events;
        const uint8_t ch = uint8_t(t & 15), key = uint8_t(30 + t);
        for (uint32_t at = uint32_t(t % 4) * 7; at + 60 <= end; at += 60) {
            events.push_back(Event{uint8_t(0x90 | ch), at, key, 90, 0});
            events.push_back(Event{uint8_t(0x80 | ch), at + 30, key, 0, 0});
        }
        events.push_back(Event{DATA_END, end, 0, 0, 0});
        replace_track_events(song, t, std::move(events));
    }
}

double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU seconds to copy every event of the song once (the best of several rounds).
double copy_events_cpu(const virella::Song& song) {
    double best = 1e9;
    size_t sink = 0;
    for (int round = 0; round < 20; ++round) {
        const double start = cpu_now();
        std::vector<std::vector<virella::Event>> copy;
        copy.reserve(song.patinfo.size());
        for (const virella::Track& t : song.patinfo) copy.push_back(t.events);
        for (const auto& events : copy) sink += events.size();
        best = std::min(best, cpu_now() - start);
    }
    if (sink == 0) std::printf("(empty song)\n");
    return best;
}

// The floor under any ticking service: the CPU time of a thread that only sleeps to absolute
// deadlines every period_ns for the given time, waking at most every slice_ns on the way (as a
// timer that must notice a stop request does), in ms per second.
double bare_timer_cpu(double seconds, uint64_t period_ns, uint64_t slice_ns) {
    double cpu_ms = 0;
    std::thread([&] {
        auto mono = [] {
            timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
        };
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const uint64_t stop = mono() + uint64_t(seconds * 1e9);
        uint64_t deadline = mono() + period_ns;
        for (uint64_t now = mono(); now < stop; now = mono()) {
            if (now >= deadline) {
                deadline += period_ns;
                continue;
            }
            const uint64_t t = std::min(deadline, now + slice_ns);
            const timespec ts{time_t(t / 1000000000u), long(t % 1000000000u)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        cpu_ms =
            (double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6) /
            seconds;
    }).join();
    return cpu_ms;
}

// A program with the player's clients open and the clock stopped, until its pipe closes.
pid_t start_idle_client(int& hold, int& ready) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(to_child[1]);
        close(from_child[0]);
        const int16_t timed = OPENMIDI(0, 0, CF_TICKTIME, ALLOCMIDIRING(800), ALLOCMIDIRING(8192));
        const int16_t immediate =
            OPENMIDI(0, 0, CF_IMMEDIATE, ALLOCMIDIRING(800), ALLOCMIDIRING(1024));
        const char ok = timed && immediate ? 1 : 0;
        if (write(from_child[1], &ok, 1) != 1) _exit(1);
        char c;
        while (read(to_child[0], &c, 1) > 0) {
        }
        CLOSEMIDI(immediate);
        CLOSEMIDI(timed);
        _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    hold = to_child[1];
    ready = from_child[0];
    return pid;
}

// The service's and the idle program's CPU per second over `seconds`, after a second to
// settle, in a runtime directory of its own.
void run_idle(const std::string& runtime, double seconds) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int hold = -1, ready = -1;
    const pid_t child = start_idle_client(hold, ready);
    char ok = 0;
    if (child <= 0 || read(ready, &ok, 1) != 1 || !ok) {
        std::printf("idle_client_open: failed\n");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const pid_t service = service_pid(runtime);
    const double s0 = process_cpu(service), c0 = process_cpu(child);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double s1 = process_cpu(service), c1 = process_cpu(child);
    close(hold);
    close(ready);
    waitpid(child, nullptr, 0);
    std::printf("idle_seconds: %.1f\n", seconds);
    std::printf("idle_midiplxd_cpu_ms_per_second: %.2f\n", 1000 * (s1 - s0) / seconds);
    std::printf("idle_client_cpu_ms_per_second: %.2f\n", 1000 * (c1 - c0) / seconds);
}

} // namespace

void run_cpu(double seconds) {
    char pattern[] = "/tmp/bench_engine_XXXXXX";
    if (!mkdtemp(pattern)) return;
    const std::string base = pattern, home = base + "/home", runtime = base + "/run";
    fs::create_directories(home);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("VIRELLA_HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
    std::ofstream(home + "/machine.ini")
        << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=none\n";
    virella::Song song;
    make_dense_song(song, seconds);
    const std::string file = home + "/dense.mid";
    if (!virella::export_smf_file(song, file, virella::ExportOptions{}).ok) return;
    const uint64_t events = song_events(song);

    const auto wall_start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        virella::PlayOptions options;
        options.file = file;
        options.show_position = false;
        _exit(virella::play_song(options, std::cerr));
    }
    pid_t service = 0;
    double service_last = -1;
    int status = 0;
    rusage usage{};
    // (wall seconds since the start, service CPU seconds), for its rate while the song plays,
    // and its threads' context switches at the same moments.
    std::vector<std::pair<double, double>> samples;
    std::vector<double> switches;
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
        if (!service) service = service_pid(runtime);
        if (service) {
            const double cpu = process_cpu(service);
            const double woke = process_switches(service);
            if (cpu >= 0 && woke >= 0) {
                service_last = cpu;
                switches.push_back(woke);
                samples.emplace_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start)
                        .count(),
                    cpu);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const double player = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    // The service lives on for its idle time: its last reading holds its whole life's time.
    for (int i = 0; i < 250 && service && process_cpu(service) >= 0; ++i) {
        service_last = process_cpu(service);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double service_cpu = service_last;
    const double copy = copy_events_cpu(song);
    std::printf("dense_song_seconds: %.1f\n", seconds);
    std::printf("dense_song_events_per_second: %.0f\n", double(events) / seconds);
    std::printf("play_exit_code: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::printf("play_wall_seconds: %.2f\n", wall);
    std::printf("player_cpu_ms_per_song_second: %.2f\n", 1000 * player / seconds);
    std::printf("midiplxd_cpu_ms_per_song_second: %.2f\n", 1000 * service_cpu / seconds);
    std::printf("service_plus_player_cpu_ms_per_song_second: %.2f\n",
                1000 * (service_cpu + player) / seconds);
    // The service's rate while the clock runs: from two seconds after it appeared (start-up
    // and the first fill done) to half a second before the player ended, without its start-up
    // and idle tail.
    double playing_wakes = 0, playing_cpu_ms = 0;
    if (samples.size() > 2) {
        const double from = samples.front().first + 2, to = samples.back().first - 0.5;
        const auto a = std::lower_bound(samples.begin(), samples.end(), std::make_pair(from, 0.0));
        const auto b = std::lower_bound(samples.begin(), samples.end(), std::make_pair(to, 0.0));
        if (a != samples.end() && b != samples.end() && b->first > a->first) {
            const double span = b->first - a->first;
            playing_cpu_ms = 1000 * (b->second - a->second) / span;
            playing_wakes =
                (switches[size_t(b - samples.begin())] - switches[size_t(a - samples.begin())]) /
                span;
            std::printf("midiplxd_playing_cpu_ms_per_second: %.2f\n", playing_cpu_ms);
            std::printf("midiplxd_playing_wakes_per_second: %.0f\n", playing_wakes);
            if (playing_wakes > 0)
                std::printf("midiplxd_playing_cpu_us_per_wake: %.1f\n",
                            1000 * playing_cpu_ms / playing_wakes);
        }
    }
    // The reference: the same song's events copied once in memory, in CPU time.
    std::printf("copy_events_cpu_ms_per_song_second: %.4f\n", 1000 * copy / seconds);
    std::printf("player_vs_copy_ratio: %.0f\n", copy > 0 ? player / copy : 0);
    std::printf("midiplxd_vs_copy_ratio: %.0f\n", copy > 0 ? service_cpu / copy : 0);
    // The machine's cost of waking alone, at the manager's 6 ms tick: once a period, and with
    // a wake-up every 5 ms on the way, in the same run for comparison.
    const double bare_seconds = std::min(seconds, 5.0);
    std::printf("bare_6ms_timer_cpu_ms_per_second: %.2f\n",
                bare_timer_cpu(bare_seconds, 6000000, 6000000));
    std::printf("bare_6ms_timer_5ms_slices_cpu_ms_per_second: %.2f\n",
                bare_timer_cpu(bare_seconds, 6000000, 5000000));
    // The floor under the service: a bare thread waking as often as the service's threads
    // woke while the song played, and what each of those wakes costs.
    if (playing_wakes > 1) {
        const uint64_t period = uint64_t(1e9 / playing_wakes);
        const double bare = bare_timer_cpu(bare_seconds, period, period);
        std::printf("bare_timer_at_service_wake_rate_cpu_ms_per_second: %.2f\n", bare);
        std::printf("bare_timer_cpu_us_per_wake: %.1f\n", 1000 * bare / playing_wakes);
    }
    std::fflush(stdout);
    const std::string idle_runtime = base + "/run-idle";
    fs::create_directories(idle_runtime);
    fs::permissions(idle_runtime, fs::perms::owner_all);
    run_idle(idle_runtime, std::min(seconds, 10.0));
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(base, ec);
}

} // namespace bench_engine
