// How late each byte of a song leaves the interface under the real timer: `virella --play`
// plays a file with a tempo change through the real service into an MPU-401 model whose wire
// ends in a capture file, and every song byte's time is set against its due time at the
// file's tempo map. The reference is a thread of this process sleeping to the same due times
// at absolute deadlines on the same clock: what the system's timer gives by itself. The
// manager sends at its 6 ms interrupts, so its lateness lies between 0 and one period by
// design, plus what the system adds.
#include "bench_engine.h"

#include "platform/midi_wire.h"
#include "testing/smf_bytes.h"
#include "testing/tempo_song.h"
#include "testing/wait.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace bench_engine {

namespace {

namespace fs = std::filesystem;
using virella::test::PlannedEvent;

constexpr double kTimerPeriodMs = 6.0;

// Bytes the player sends before the song: six controllers on each of 16 channels, then the
// chase of the program change at the start.
constexpr size_t kSetupBytes = 16 * 6 * 3 + 2;

struct Home {
    Home() {
        char pattern[] = "/tmp/bench_lateness_XXXXXX";
        if (!mkdtemp(pattern)) return;
        base = pattern;
        home = base + "/home";
        runtime = base + "/run";
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        setenv("VIRELLA_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::ofstream(home + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
        std::ofstream(home + "/machine.ini")
            << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=capture:capture.txt\n";
    }
    ~Home() {
        std::error_code ec;
        if (!base.empty()) fs::remove_all(base, ec);
    }
    bool service_running() const {
        const int fd = open((runtime + "/virella/midiplx.lock").c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
        close(fd);
        return held;
    }
    std::string base, home, runtime;
};

// Each song byte's lateness in ms from one play; empty when the play failed.
std::vector<double> play_once(const std::string& bin) {
    Home env;
    if (env.base.empty()) return {};
    const std::string song = env.home + "/song.mid";
    virella::test::write_file(song, virella::test::tempo_song_file());
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string program = bin + "/virella";
        execl(program.c_str(), program.c_str(), "--play", song.c_str(), nullptr);
        _exit(127);
    }
    const std::optional<int> status = virella::test::wait_child(child, std::chrono::seconds(60));
    if (!status || virella::test::exit_code(*status) != 0) return {};
    virella::test::wait_until([&] { return !env.service_running(); }, std::chrono::seconds(5));
    std::vector<platform::CapturedByte> got;
    if (!platform::Capture::read_file(env.home + "/capture.txt", got)) return {};

    std::vector<double> due;
    for (const PlannedEvent& e : virella::test::tempo_song_plan())
        due.insert(due.end(), e.bytes.size(), virella::test::tempo_song_due_ms(e.tick));
    if (got.size() < kSetupBytes + due.size()) return {};
    // The clock's first interrupt, which sends the bytes due at tick 0, is one period in.
    const double start = double(got[kSetupBytes].time_ns) / 1e6 - kTimerPeriodMs;
    std::vector<double> late;
    for (size_t i = 0; i < due.size(); ++i)
        late.push_back(double(got[kSetupBytes + i].time_ns) / 1e6 - start - due[i]);
    return late;
}

// The same due times slept to by this thread, each at an absolute deadline.
std::vector<double> sleep_once() {
    std::vector<double> due;
    for (const PlannedEvent& e : virella::test::tempo_song_plan())
        due.push_back(virella::test::tempo_song_due_ms(e.tick));
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int64_t start_ns = int64_t(start.tv_sec) * 1000000000 + start.tv_nsec;
    std::vector<double> late;
    for (double d : due) {
        const int64_t at = start_ns + int64_t(d * 1e6);
        const timespec deadline{time_t(at / 1000000000), long(at % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        late.push_back(double(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec - at) / 1e6);
    }
    return late;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void print(const char* name, const std::vector<double>& v) {
    std::printf("%s_samples: %zu\n", name, v.size());
    std::printf("%s_ms_min: %.3f\n", name, quantile(v, 0));
    std::printf("%s_ms_p50: %.3f\n", name, quantile(v, 0.5));
    std::printf("%s_ms_p99: %.3f\n", name, quantile(v, 0.99));
    std::printf("%s_ms_max: %.3f\n", name, quantile(v, 1));
}

} // namespace

void run_lateness(int runs) {
    const std::string bin = fs::read_symlink("/proc/self/exe").parent_path().string();
    std::vector<double> played, slept;
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        const std::vector<double> p = play_once(bin);
        if (p.empty()) ++failed;
        played.insert(played.end(), p.begin(), p.end());
        const std::vector<double> s = sleep_once();
        slept.insert(slept.end(), s.begin(), s.end());
    }
    std::printf("lateness_runs: %d\n", runs);
    std::printf("lateness_failed_runs: %d\n", failed);
    std::printf("timer_period_ms: %.1f\n", kTimerPeriodMs);
    print("played_byte_lateness", played);
    print("reference_sleep_lateness", slept);
    std::fflush(stdout);
}

} // namespace bench_engine
