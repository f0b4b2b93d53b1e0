// bench_lzexpand: expanding one 50 MB file compressed by Debian's mscompress (our encoder when
// it is missing), three ways in one run: msexpand from file to file (the reference), our
// expand_file from file to file (which also syncs the result to disk before renaming it into
// place), and our decoder from memory to memory. Prints Google Benchmark's table, then
// `name: value` lines: each way's MB per second of expanded data and our file-to-file time
// against msexpand's (below 1 is faster). msexpand runs once: it takes tens of seconds.
#include <lzexpand/lzexpand.h>

#include "bench/median_reporter.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t file_size = 50u << 20;

struct Files {
    fs::path dir, packed, out;
    std::vector<uint8_t> packed_bytes;
    bool by_mscompress = false;
};

// Library-like bytes: recurring names and instruction runs with noise between them.
std::vector<uint8_t> sample(size_t size) {
    static const char* words[] = {"InstallMIDIPort", "SendPortByte",    "\x55\x8b\xec\x83\xec",
                                  "\0\0\0\0\0\0",    "GetTruePortName", "\xff\xff"};
    std::mt19937 rng(7);
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        if (rng() % 3 == 0) {
            out.push_back(uint8_t(rng()));
        } else {
            const std::string w = words[rng() % 6];
            out.insert(out.end(), w.begin(), w.end());
        }
    }
    out.resize(size);
    return out;
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

const Files& files() {
    static const Files f = [] {
        Files f;
        std::string pattern = (fs::temp_directory_path() / "bench_lzexpand-XXXXXX").string();
        f.dir = mkdtemp(pattern.data());
        const std::vector<uint8_t> data = sample(file_size);
        const fs::path plain = f.dir / "sample.bin";
        std::ofstream(plain, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        f.packed = f.dir / "sample.bin_";
        f.by_mscompress =
            have("mscompress") &&
            std::system(
                ("cd '" + f.dir.string() + "' && mscompress sample.bin >/dev/null 2>&1").c_str()) ==
                0;
        if (!f.by_mscompress) {
            const std::vector<uint8_t> packed = lzexpand::compress(data, 'n');
            std::ofstream(f.packed, std::ios::binary)
                .write(reinterpret_cast<const char*>(packed.data()),
                       std::streamsize(packed.size()));
        }
        std::ifstream in(f.packed, std::ios::binary);
        f.packed_bytes.assign(std::istreambuf_iterator<char>(in), {});
        f.out = f.dir / "out.bin";
        return f;
    }();
    return f;
}

void msexpand(benchmark::State& state) {
    const Files& f = files();
    const std::string cmd = "msexpand < '" + f.packed.string() + "' > '" + f.out.string() + "'";
    for (auto _ : state) {
        const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start msexpand");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("msexpand failed");
            return;
        }
    }
}

void expand_file(benchmark::State& state) {
    const Files& f = files();
    for (auto _ : state)
        if (lzexpand::expand_file(f.packed.string(), f.out.string()) != lzexpand::Result::ok) {
            state.SkipWithError("expand_file failed");
            return;
        }
}

void expand_memory(benchmark::State& state) {
    const Files& f = files();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (lzexpand::expand(f.packed_bytes, out) != lzexpand::Result::ok) {
            state.SkipWithError("expand failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    files();
    const bool peer = have("msexpand");
    for (auto [name, fn] :
         {std::pair{"msexpand", &msexpand}, std::pair{"expand_file", &expand_file},
          std::pair{"expand_memory", &expand_memory}}) {
        if (fn == &msexpand) {
            // msexpand takes tens of seconds for the file: one run is the reference.
            if (peer)
                benchmark::RegisterBenchmark(name, fn)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
            continue;
        }
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    std::printf("file_bytes: %zu\n", file_size);
    std::printf("compressed_bytes: %zu\n", files().packed_bytes.size());
    std::printf("compressed_by_mscompress: %d\n", files().by_mscompress ? 1 : 0);
    for (const auto& [name, s] : reporter.seconds)
        std::printf("%s_MB_per_s: %.1f\n", name.c_str(), double(file_size) / 1e6 / s);
    const auto& t = reporter.seconds;
    if (t.count("expand_file") && t.count("msexpand"))
        std::printf("expand_file_time_vs_msexpand: %.3f\n", t.at("expand_file") / t.at("msexpand"));
    if (t.count("expand_memory") && t.count("msexpand"))
        std::printf("expand_memory_time_vs_msexpand: %.3f\n",
                    t.at("expand_memory") / t.at("msexpand"));
    std::error_code ec;
    fs::remove_all(files().dir, ec);
    return 0;
}
