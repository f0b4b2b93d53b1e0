// bench_engine: Google Benchmark runs, then `name: value` lines. The real-time runs through
// the service, the CPU time of the headless player and the service (a dense song, 10 s) and
// the lateness of a played file's bytes (5 plays), run only with --realtime or
// VIRELLA_BENCH_REALTIME=1; VIRELLA_BENCH_SECONDS changes the first's length and
// VIRELLA_BENCH_RUNS the number of plays.
#include "bench_engine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && !r.error_occurred) {
                auto it = r.counters.find("items_per_second");
                if (it != r.counters.end()) rate[r.run_name.function_name] = it->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

} // namespace

int main(int argc, char** argv) {
    bool realtime = false;
    if (const char* env = std::getenv("VIRELLA_BENCH_REALTIME")) realtime = !std::strcmp(env, "1");
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--realtime"))
            realtime = true;
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    const double fill = collector.rate["BM_Fill64FullTracks"];
    const double merge = collector.rate["BM_KWayMerge64FullTracks"];
    std::printf("fill_64_full_tracks_events_per_second: %.0f\n", fill);
    std::printf("kway_merge_64_full_tracks_events_per_second: %.0f\n", merge);
    if (merge > 0) std::printf("fill_vs_kway_merge: %.2f\n", fill / merge);
    std::fflush(stdout);
    if (realtime) {
        double seconds = 10;
        if (const char* s = std::getenv("VIRELLA_BENCH_SECONDS")) seconds = std::atof(s);
        bench_engine::run_cpu(seconds > 0 ? seconds : 10);
        int runs = 5;
        if (const char* r = std::getenv("VIRELLA_BENCH_RUNS")) runs = std::atoi(r);
        bench_engine::run_lateness(runs > 0 ? runs : 5);
    }
    return 0;
}
