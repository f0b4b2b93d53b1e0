// Standard MIDI File import and export of a large generated file (64 tracks of 100000 events:
// notes, controllers and pitch bends in running status), in MB/s and events/s, beside a plain
// pass over the same bytes in memory; and import beside libsmf loading the same smaller file
// (64 tracks of 2000 events: libsmf's load time grows faster than its input, so the large file
// would take it minutes). Every comparison runs both sides under the same allocator setting,
// first the default one, then one that keeps freed memory for the next song, each several
// times (the median counts).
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

constexpr int kLargeTrackEvents = 100000;
constexpr int kSmallTrackEvents = 2000;
constexpr int kRepetitions = 5;

std::vector<uint8_t> make_file(int per_track, size_t& events) {
    Song s;
    events = 0;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event>& ev = s.patinfo[t].events;
        ev.clear();
        const uint8_t ch = uint8_t(t % 16);
        uint32_t time = 0;
        for (int i = 0; ev.size() < size_t(per_track - 1); ++i) {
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

struct File {
    std::vector<uint8_t> bytes;
    size_t events = 0;
};
const File& large() {
    static const File f = [] {
        File x;
        x.bytes = make_file(kLargeTrackEvents, x.events);
        return x;
    }();
    return f;
}
const File& small() {
    static const File f = [] {
        File x;
        x.bytes = make_file(kSmallTrackEvents, x.events);
        return x;
    }();
    return f;
}

void plain_read(benchmark::State& st, const File* f) {
    for (auto _ : st) {
        uint64_t sum = 0;
        for (uint8_t b : f->bytes) sum += b;
        benchmark::DoNotOptimize(sum);
    }
}

void import(benchmark::State& st, const File* f) {
    for (auto _ : st) {
        Song s;
        if (!import_smf(s, f->bytes, {}).ok) st.SkipWithError("import failed");
        benchmark::DoNotOptimize(s.patinfo[63].events.data());
    }
}

void export_file(benchmark::State& st, const File* f) {
    Song s;
    import_smf(s, f->bytes, {});
    for (auto _ : st) {
        std::vector<uint8_t> out = write_smf(s, {});
        benchmark::DoNotOptimize(out.data());
    }
}

#ifdef VIRELLA_HAVE_LIBSMF
void libsmf_load(benchmark::State& st, const File* f) {
    for (auto _ : st) {
        smf_t* smf = smf_load_from_memory(f->bytes.data(), int(f->bytes.size()));
        if (!smf)
            st.SkipWithError("libsmf failed");
        else
            smf_delete(smf);
    }
}
#endif

// Registers one phase's runs; suffix names the allocator setting.
void register_phase(const std::string& suffix) {
    const auto add = [&](const std::string& name, void (*fn)(benchmark::State&, const File*),
                         const File* f) {
        benchmark::RegisterBenchmark((name + suffix).c_str(), fn, f)
            ->Unit(benchmark::kNanosecond)
            ->MinTime(0.3)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    };
    add("plain_read", plain_read, &large());
    add("import", import, &large());
    add("export", export_file, &large());
    add("small_plain_read", plain_read, &small());
    add("small_import", import, &small());
#ifdef VIRELLA_HAVE_LIBSMF
    add("small_libsmf_load", libsmf_load, &small());
#endif
}

// Keeps the median seconds per iteration of each run.
class Collect : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e9;
        ConsoleReporter::ReportRuns(runs);
    }
};

void print_ratio(const Collect& c, const char* label, const std::string& a, const std::string& b) {
    const auto& t = c.seconds;
    if (t.count(a) && t.count(b)) std::printf("%s: %.2f\n", label, t.at(a) / t.at(b));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    large();
    small();
    Collect reporter;
    register_phase("");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The allocator keeps what a song freed: what a program that opens song after song pays,
    // without the kernel handing out and zeroing fresh pages for every import.
    benchmark::ClearRegisteredBenchmarks();
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    register_phase("_reused_memory");
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n"); // the console reporter may end on a colour reset without a line break
    std::printf("file_bytes: %zu\n", large().bytes.size());
    std::printf("file_events: %zu\n", large().events);
    std::printf("small_file_bytes: %zu\n", small().bytes.size());
    std::printf("small_file_events: %zu\n", small().events);
    for (const auto& [name, s] : reporter.seconds) {
        const File& f = name.rfind("small_", 0) == 0 ? small() : large();
        std::printf("%s_MB_per_s: %.1f\n", name.c_str(), double(f.bytes.size()) / 1e6 / s);
        std::printf("%s_events_per_s: %.0f\n", name.c_str(), double(f.events) / s);
    }
    for (const std::string suffix : {"", "_reused_memory"}) {
        const std::string s = suffix;
        print_ratio(reporter, ("import_time_vs_plain_read" + s).c_str(), "import" + s,
                    "plain_read" + s);
        print_ratio(reporter, ("export_time_vs_plain_read" + s).c_str(), "export" + s,
                    "plain_read" + s);
        print_ratio(reporter, ("small_import_time_vs_plain_read" + s).c_str(), "small_import" + s,
                    "small_plain_read" + s);
        print_ratio(reporter, ("import_speedup_vs_libsmf" + s).c_str(), "small_libsmf_load" + s,
                    "small_import" + s);
    }
    return 0;
}
