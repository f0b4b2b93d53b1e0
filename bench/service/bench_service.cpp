// The manager service against the in-process core: STOREMIDIOUT through the shared ring,
// INFOMIDI's round trip, and how long a PXM_TIME takes from the tick that posts it to the
// program that reads it, alone and beside a program that never reads its notices. Prints
// `name: value` lines after Google Benchmark's own table.
#include "midiplx/core.h"
#include "midiplx/midiplx.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const uint8_t note_on[] = {0x90, 0, 0, 0, 0, 60, 100}; // timed: status, time, data

// A home and runtime directory of the benchmark's own, so it starts a service of its own.
void private_environment() {
    char pattern[] = "/tmp/virella-bench-XXXXXX";
    fs::path base = mkdtemp(pattern);
    fs::create_directories(base / "home");
    fs::create_directories(base / "run");
    fs::permissions(base / "run", fs::perms::owner_all);
    setenv("VIRELLA_HOME", (base / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    std::ofstream(base / "home" / "MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=9, 330, 0\n";
    std::ofstream(base / "home" / "machine.ini")
        << "[Interface0]\nModel=MPU401\nBase=330\nIRQ=9\nOutput=none\n";
}

uint64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

// Stores one timed note per iteration; an empty ring is made whenever it fills.
template <typename Store> void store_loop(benchmark::State& state, RINGBUF* ring, Store store) {
    for (auto _ : state) {
        if (store(note_on) == 0) {
            ring->write = ring->read = 0;
            store(note_on);
        }
    }
    state.SetItemsProcessed(state.iterations());
}

struct NullHost : midiplx::Host {
    std::unique_ptr<midiplx::Presenter> console = midiplx::make_console_presenter();
    void post_message(uint16_t, uint16_t, uint16_t, int64_t) override {}
    int32_t send_message(uint16_t, uint16_t, uint16_t, int64_t) override { return 0; }
    void yield() override {}
    midiplx::Presenter& presenter() override { return *console; }
};

void BM_StoreInProcessCore(benchmark::State& state) {
    static NullHost host;
    static midiplx::Manager manager(host);
    static std::vector<uint8_t> block(RINGBUF_BLOCK_SIZE(16384));
    auto* ring = reinterpret_cast<RINGBUF*>(block.data());
    ring->size = 16384;
    static int16_t handle = manager.OPENMIDI(0, 0, CF_TICKTIME, nullptr, ring);
    store_loop(state, ring, [&](const uint8_t* m) { return manager.STOREMIDIOUT(handle, m, 0); });
}

RINGBUF* shared_ring = nullptr;
int16_t shared_handle = 0;

void BM_StoreSharedRing(benchmark::State& state) {
    store_loop(state, shared_ring,
               [&](const uint8_t* m) { return STOREMIDIOUT(shared_handle, m, 0); });
}

void BM_InfoRoundTrip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(INFOMIDI(MS_VERSION));
}

// Plays for a few seconds and measures each PXM_TIME from its posting to this program reading
// it, with the program waiting on the notice queue as a player does.
std::vector<double> time_notice_delays(int seconds) {
    RINGBUF* in = ALLOCMIDIRING(800);
    RINGBUF* out = ALLOCMIDIRING(64);
    int16_t h = OPENMIDI(0, 9, CF_MSECTIME, in, out);
    std::vector<double> delays;
    if (!h || !STARTMIDICLOCK(1)) return delays;
    auto end = now_ns() + uint64_t(seconds) * 1000000000u;
    MIDINOTICE n;
    while (now_ns() < end) {
        if (GETMIDINOTICE(&n, 100) != 1 || n.msg != PXM_TIME) continue;
        delays.push_back(double(now_ns() - n.time_ns) / 1000.0);
        CLOCKACKMIDI(h);
    }
    STOPMIDICLOCK();
    CLOSEMIDI(h);
    return delays;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Another program with a timed window that never reads a notice (it waits on a pipe).
pid_t start_never_reader(const char* self, int& hold) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[1]);
        execl(self, self, "--never-read", (char*)nullptr);
        _exit(127);
    }
    close(fds[0]);
    hold = fds[1];
    return pid;
}

int never_read() {
    RINGBUF* in = ALLOCMIDIRING(800);
    if (!OPENMIDI(0, 3, CF_TICKTIME, in, nullptr)) return 1;
    char c;
    while (read(0, &c, 1) > 0) {
    }
    return 0;
}

class Collect : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ns_per_item;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) ns_per_item[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--never-read") return never_read();
    private_environment();
    shared_ring = ALLOCMIDIRING(16384);
    shared_handle = OPENMIDI(0, 0, CF_TICKTIME, nullptr, shared_ring);
    if (!shared_handle) {
        std::fprintf(stderr, "bench_service: cannot open the manager service\n");
        return 1;
    }
    benchmark::RegisterBenchmark("store_in_process_core", BM_StoreInProcessCore);
    benchmark::RegisterBenchmark("store_shared_ring", BM_StoreSharedRing);
    benchmark::RegisterBenchmark("infomidi_round_trip", BM_InfoRoundTrip);
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto& r = reporter.ns_per_item;
    std::printf("store_shared_ring_ns: %.1f\n", r["store_shared_ring"]);
    std::printf("store_in_process_core_ns: %.1f\n", r["store_in_process_core"]);
    std::printf("store_shared_vs_core_ratio: %.2f\n",
                r["store_shared_ring"] / r["store_in_process_core"]);
    std::printf("infomidi_round_trip_us: %.1f\n", r["infomidi_round_trip"] / 1000.0);
    const char* seconds = std::getenv("VIRELLA_BENCH_SECONDS");
    auto delays = time_notice_delays(seconds ? std::atoi(seconds) : 5);
    std::printf("pxm_time_notices: %zu\n", delays.size());
    std::printf("pxm_time_delay_p50_us: %.1f\n", percentile(delays, 0.50));
    std::printf("pxm_time_delay_p99_us: %.1f\n", percentile(delays, 0.99));
    int hold = -1;
    pid_t other = start_never_reader(argv[0], hold);
    for (int i = 0; i < 100 && INFOMIDI(MS_CLIENTCOUNT) < 2; ++i) usleep(20000);
    auto beside = time_notice_delays(seconds ? std::atoi(seconds) : 5);
    std::printf("pxm_time_notices_beside_never_reader: %zu\n", beside.size());
    std::printf("pxm_time_delay_p50_us_beside_never_reader: %.1f\n", percentile(beside, 0.50));
    std::printf("pxm_time_delay_p99_us_beside_never_reader: %.1f\n", percentile(beside, 0.99));
    if (hold >= 0) close(hold);
    if (other > 0) waitpid(other, nullptr, 0);
    CLOSEMIDI(shared_handle);
    return 0;
}
