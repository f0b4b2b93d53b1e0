// Import and export of a large generated Standard MIDI File (64 tracks of 100000 events:
// notes, controllers and pitch bends in running status), in MB/s and events/s, beside a plain
// pass over the same bytes in memory and beside libsmf loading the same file.
#include "files/smf.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#ifdef VIRELLA_HAVE_LIBSMF
#include <smf.h>
#endif

using namespace virella;

namespace {

constexpr int kEventsPerTrack = 100000;

std::vector<uint8_t> make_file(size_t& events) {
    Song s;
    events = 0;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event>& ev = s.patinfo[t].events;
        ev.clear();
        const uint8_t ch = uint8_t(t % 16);
        uint32_t time = 0;
        for (int i = 0; ev.size() < kEventsPerTrack - 1; ++i) {
            time += uint32_t(i % 7) * 10;
            switch (i % 5) {
            case 0:
            case 1:
                ev.push_back({uint8_t(0xB0 | ch), time, uint8_t(1 + i % 3), uint8_t(i % 128), 0});
                break;
            case 2:
                ev.push_back({uint8_t(0x90 | ch), time, uint8_t(40 + i % 40), 100, 0});
                break;
            case 3:
                ev.push_back({uint8_t(0x90 | ch), time + 5, uint8_t(40 + (i - 1) % 40), 0, 0});
                break;
            default:
                ev.push_back({uint8_t(0xE0 | ch), time + 5, uint8_t(i % 128), 64, 0});
                break;
            }
        }
        ev.push_back({DATA_END, time + 480, 0, 0, 0});
        events += ev.size();
    }
    return write_smf(s, {});
}

size_t g_events = 0;
const std::vector<uint8_t>& file() {
    static const std::vector<uint8_t> f = make_file(g_events);
    return f;
}

void plain_read(benchmark::State& st) {
    const auto& f = file();
    for (auto _ : st) {
        uint64_t sum = 0;
        for (uint8_t b : f) sum += b;
        benchmark::DoNotOptimize(sum);
    }
}

void virella_import(benchmark::State& st) {
    const auto& f = file();
    for (auto _ : st) {
        Song s;
        if (!import_smf(s, f, {}).ok) st.SkipWithError("import failed");
        benchmark::DoNotOptimize(s.patinfo[63].events.data());
    }
}

// The same import once the allocator keeps what a song freed: what a program that opens song
// after song pays, without the kernel handing out and zeroing fresh pages for every import.
void virella_import_reused_memory(benchmark::State& st) {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    virella_import(st);
}

void virella_export(benchmark::State& st) {
    Song s;
    import_smf(s, file(), {});
    for (auto _ : st) {
        std::vector<uint8_t> out = write_smf(s, {});
        benchmark::DoNotOptimize(out.data());
    }
}

#ifdef VIRELLA_HAVE_LIBSMF
void libsmf_load(benchmark::State& st) {
    const auto& f = file();
    for (auto _ : st) {
        smf_t* smf = smf_load_from_memory(f.data(), int(f.size()));
        if (!smf)
            st.SkipWithError("libsmf failed");
        else
            smf_delete(smf);
    }
}
#endif

// Keeps the seconds per iteration of each run.
class Collect : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0) {
                const std::string name = r.benchmark_name();
                seconds[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime() / 1e9;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    file();
    benchmark::RegisterBenchmark("plain_read", plain_read)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("import", virella_import)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("export", virella_export)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(1.0);
    benchmark::RegisterBenchmark("import_reused_memory", virella_import_reused_memory)
        ->Unit(benchmark::kNanosecond)
        ->MinTime(1.0);
#ifdef VIRELLA_HAVE_LIBSMF
    benchmark::RegisterBenchmark("libsmf_load", libsmf_load)
        ->Unit(benchmark::kNanosecond)
        ->Iterations(1); // one load takes minutes
#endif
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double mb = double(file().size()) / 1e6;
    const double events = double(g_events);
    std::printf("file_bytes: %zu\n", file().size());
    std::printf("file_events: %zu\n", g_events);
    for (const auto& [name, s] : reporter.seconds) {
        std::printf("%s_MB_per_s: %.1f\n", name.c_str(), mb / s);
        std::printf("%s_events_per_s: %.0f\n", name.c_str(), events / s);
    }
    const auto& t = reporter.seconds;
    if (t.count("import") && t.count("plain_read"))
        std::printf("import_time_vs_plain_read: %.2f\n", t.at("import") / t.at("plain_read"));
    if (t.count("import_reused_memory") && t.count("plain_read"))
        std::printf("import_reused_memory_time_vs_plain_read: %.2f\n",
                    t.at("import_reused_memory") / t.at("plain_read"));
    if (t.count("export") && t.count("plain_read"))
        std::printf("export_time_vs_plain_read: %.2f\n", t.at("export") / t.at("plain_read"));
    if (t.count("import") && t.count("libsmf_load"))
        std::printf("import_speedup_vs_libsmf: %.1f\n", t.at("libsmf_load") / t.at("import"));
    return 0;
}
