// bench_ports: bytes per second each interface driver moves through its device model, against
// the MPU-401 driver through its model in the same run. All seven interfaces are described in
// one machine file, as the manager service builds them, each output ending in a counting wire;
// every driver is installed at once, as the manager would load them, and sends 3-byte channel
// messages to one of its output ports. Prints Google Benchmark's table, then `name: value` lines.
#include "driver_module.h"

#include "platform/machine.h"
#include "platform/midi_wire.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class CountingWire : public platform::MidiWire {
  public:
    void byte_out(uint8_t, uint8_t, uint64_t) override {
        count.fetch_add(1, std::memory_order_relaxed);
    }
    std::atomic<uint64_t> count{0};
};

struct Interface {
    const char* driver;
    uint16_t p1, p2, p3; // InstallMIDIPort's parameters as the manager reads its ports line
    const char* section; // its model in machine.ini, less the output
    int16_t port;        // the output port the messages go to
};

// Distinct port ranges and IRQ lines, so that all of them live on one bus together.
const Interface interfaces[] = {
    {"pxmpu", 9, 0x330, 0, "Model=MPU401\nBase=330\nIRQ=9\n", 0},
    {"pxmqx", 10, 0x320, 0, "Model=MQX32M\nBase=320\nIRQ=10\nPorts=2\n", 1},
    {"pxmtp", 7, 0x340, 1, "Model=MTP\nBase=340\n", 3},
    {"pxc401", 11, 0x300, 12, "Model=CMS401\nBase=300\nIRQ=11\nIRQ1=12\n", 1},
    {"pxc444", 15, 0x310, 4, "Model=CMS444\nBase=310\nIRQ=15\n", 2},
    {"pxc101", 5, 0x350, 4, "Model=CMS101\nBase=350\nIRQ=5\nPorts=4\n", 1},
    {"pxkey", 3, 0x2F8, 0, "Model=MIDIATOR\nBase=2F8\nIRQ=3\nPorts=4\n", 2},
};
constexpr size_t interface_count = sizeof interfaces / sizeof interfaces[0];

struct Bench {
    platform::Machine machine;
    std::map<std::string, CountingWire*> wires; // by driver; the machine owns them
    drivers_test::DriverModule modules[interface_count];
    PORTDRIVER records[interface_count] = {};
    bool installed[interface_count] = {};
    std::string error;
};

Bench* bench = nullptr;

bool set_up(Bench& b) {
    const fs::path home =
        fs::temp_directory_path() / ("virella-bench-ports-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("VIRELLA_HOME", home.c_str(), 1);
    std::ofstream(home / "MIDIPlx.INI") << "[MIDIPlx.MIDIATOR]\nOutPorts=4\n";
    std::ofstream ini(home / "machine.ini");
    for (size_t i = 0; i < interface_count; ++i)
        ini << "[Interface" << i << "]\n"
            << interfaces[i].section << "Output=device:" << interfaces[i].driver << "\n";
    ini.close();
    b.machine.set_device_wires([&b](const std::string& device, std::string&) {
        auto wire = std::make_unique<CountingWire>();
        b.wires[device] = wire.get();
        return std::unique_ptr<platform::MidiWire>(std::move(wire));
    });
    for (const std::string& e : b.machine.load((home / "machine.ini").string())) b.error += e;
    fs::remove_all(home);
    if (!b.error.empty()) return false;
    for (size_t i = 0; i < interface_count; ++i) {
        const Interface& it = interfaces[i];
        const std::string file = std::string(it.driver) + ".so";
        if (!b.modules[i].load(file)) {
            b.error = file + ": " + b.modules[i].error;
            return false;
        }
        b.installed[i] = b.modules[i].install(int16_t(it.p1), it.p2, it.p3, &b.records[i]) != 0;
        if (!b.installed[i]) {
            b.error = file + " does not install";
            return false;
        }
    }
    return true;
}

void tear_down(Bench& b) {
    for (size_t i = 0; i < interface_count; ++i) {
        if (b.installed[i] && b.modules[i].remove) b.modules[i].remove();
        b.modules[i].unload();
    }
}

void BM_SendThroughModel(benchmark::State& state, size_t index) {
    if (!bench->error.empty()) {
        state.SkipWithError(bench->error.c_str());
        return;
    }
    const Interface& it = interfaces[index];
    SendPortByteProc send = bench->modules[index].send;
    CountingWire& wire = *bench->wires[it.driver];
    const uint64_t before = wire.count.load();
    uint64_t sent = 0;
    uint8_t note = 0;
    for (auto _ : state) {
        note = uint8_t((note + 1) & 0x7F);
        const int16_t ok = int16_t(send(0x90, it.port) & send(note, it.port) & send(0x40, it.port));
        benchmark::DoNotOptimize(ok);
        sent += 3;
    }
    if (wire.count.load() - before != sent) state.SkipWithError("the model lost bytes");
    state.SetBytesProcessed(int64_t(sent));
}

class Collector : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.iterations > 0 && !r.error_occurred && r.counters.count("bytes_per_second"))
                rate[r.benchmark_name()] = r.counters.at("bytes_per_second");
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench b;
    bench = &b;
    if (!set_up(b)) std::fprintf(stderr, "bench_ports: %s\n", b.error.c_str());
    for (size_t i = 0; i < interface_count; ++i)
        benchmark::RegisterBenchmark(
            (std::string("BM_SendThroughModel/") + interfaces[i].driver).c_str(),
            BM_SendThroughModel, i);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    tear_down(b);

    const double reference = collector.rate["BM_SendThroughModel/pxmpu"];
    for (const Interface& it : interfaces) {
        const double r = collector.rate[std::string("BM_SendThroughModel/") + it.driver];
        std::printf("%s_bytes_per_s: %.0f\n", it.driver, r);
        if (reference > 0 && std::string(it.driver) != "pxmpu")
            std::printf("%s_vs_pxmpu: %.2f\n", it.driver, r / reference);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
