// bench_manager: Google Benchmark runs, then `name: value` lines. The real-timer lateness runs
// (10 s each) only with --realtime or VIRELLA_BENCH_REALTIME=1; VIRELLA_BENCH_SECONDS shortens
// them.
#include "bench_env.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs the registered benchmarks, then turns their times into named result lines and ratios. The
// reporter stores each successful run under its benchmark name, in nanoseconds, and still passes
// all runs on to the console table. main() looks the times up by those names, so a renamed
// benchmark must be renamed there as well. The lateness runs come last, and only on request.
class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && !r.error_occurred) {
                // Adjusted times come in the run's own unit, so 12.5 µs is stored as 12500. Only
                // microseconds are converted; a benchmark read by main() must therefore be
                // registered in microseconds or nanoseconds.
                const double unit = r.time_unit == benchmark::kMicrosecond ? 1e3 : 1.0;
                ns[r.benchmark_name()] = r.GetAdjustedRealTime() * unit;
                cpu_ns[r.benchmark_name()] = r.GetAdjustedCPUTime() * unit;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns, cpu_ns;
};

} // namespace

int main(int argc, char** argv) {
    bool realtime = false;
    if (const char* env = std::getenv("VIRELLA_BENCH_REALTIME"))
        realtime = std::strcmp(env, "1") == 0;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // Kept out of the list, so the benchmark library never sees an option it does not know.
        if (std::strcmp(argv[i], "--realtime") == 0)
            realtime = true;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // A name left out by a filter yields 0 from operator[], which is why each ratio below first
    // tests its divisor.
    double immediate = collector.ns["BM_OutputLoopImmediate"];
    double timed = collector.ns["BM_OutputLoopTimed"];
    double copy = collector.ns["BM_MemcpySameBytes"];
    std::printf("output_loop_immediate_16_full_rings_us: %.1f\n", immediate / 1e3);
    std::printf("output_loop_timed_16_full_rings_us: %.1f\n", timed / 1e3);
    std::printf("memcpy_same_bytes_us: %.2f\n", copy / 1e3);
    if (copy > 0) {
        std::printf("output_loop_immediate_vs_memcpy: %.1f\n", immediate / copy);
        std::printf("output_loop_timed_vs_memcpy: %.1f\n", timed / copy);
    }
    const double hand_over = collector.ns["BM_TempoHandOverFullMap"];
    const double map_copy = collector.ns["BM_MemcpyFullMap"];
    std::printf("tempo_hand_over_full_map_us: %.2f\n", hand_over / 1e3);
    std::printf("memcpy_full_map_us: %.2f\n", map_copy / 1e3);
    if (map_copy > 0) std::printf("tempo_hand_over_vs_memcpy: %.1f\n", hand_over / map_copy);
    // CPU time: on a loaded machine the wall time of so short a run is mostly other programs'.
    const double wake = collector.cpu_ns["BM_DenseSongWake"];
    const double wake_copy = collector.cpu_ns["BM_MemcpyWakeRecords"];
    std::printf("dense_song_wake_cpu_us: %.2f\n", wake / 1e3);
    std::printf("memcpy_wake_records_cpu_us: %.3f\n", wake_copy / 1e3);
    if (wake_copy > 0) std::printf("dense_song_wake_vs_memcpy: %.0f\n", wake / wake_copy);
    // Flushed now because the lateness runs may take much longer.
    std::fflush(stdout);
    if (realtime) {
        double seconds = 10;
        // atof gives 0 for text that is no number; that and negative values fall back to 10 s
        // below.
        if (const char* s = std::getenv("VIRELLA_BENCH_SECONDS")) seconds = std::atof(s);
        bench_manager::run_lateness(seconds > 0 ? seconds : 10);
    }
    return 0;
}
