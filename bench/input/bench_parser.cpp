// The manager's input parser (STOREINBYTES, one call per byte as a driver makes them) with a
// timed and an untimed client, against a plain memory pass copying the same bytes into two
// buffers. Prints `name: value` lines (nanoseconds per byte).
#include "midiplx/core.h"
#include "midiplx/recording_host.h"
#include "platform/clock.h"
#include "platform/portbus.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Times the same 4002 bytes along two paths and prints the two costs side by side. BM_InputParser
// prepares the settings directory and the test clock before it constructs the manager, then opens
// two clients and empties their input rings before each round. Each path runs for 2000 rounds and
// adds up the time of its byte loop. The results stay in plain locals and are printed once the
// manager is gone.
constexpr uint16_t ring_size = 16384;
constexpr int rounds = 2000;

// What a keyboard and a controller send: notes with running status, controllers, pitch bend,
// a short exclusive now and then.
std::vector<uint8_t> input_stream() {
    std::vector<uint8_t> s;
    for (int i = 0; s.size() < 4000; ++i) {
        const uint8_t key = uint8_t(36 + i % 48);
        // One 0x90 carries four key and velocity pairs, and a velocity of 0 ends a note. Keys run
        // from 36 to 83, or 87 with the 4 added, so none reaches 128 and reads as a status byte.
        s.insert(s.end(), {0x90, key, 100, uint8_t(key + 4), 90, key, 0, uint8_t(key + 4), 0});
        s.insert(s.end(), {0xB1, 7, uint8_t(i & 0x7F), 0xE1, 0, uint8_t(64 + i % 32)});
        // Sixteen turns add 16 × 15 + 6 = 246 bytes, and the loop ends after 260 turns at 4002
        // bytes.
        if (i % 16 == 0) s.insert(s.end(), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    }
    return s;
}

struct Home {
    std::filesystem::path dir;
    Home() {
        char pattern[] = "/tmp/bench_input_XXXXXX";
        dir = mkdtemp(pattern);
        setenv("VIRELLA_HOME", dir.c_str(), 1);
        std::ofstream(dir / "MPlxDemo.INI") << "[MIDIPlx.Ports]\nbenchsource.so=1\n";
    }
    ~Home() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

struct Ring {
    // The + 1 makes up for the halving when the block size is odd.
    std::vector<uint16_t> words = std::vector<uint16_t>(RINGBUF_BLOCK_SIZE(ring_size) / 2 + 1, 0);
    Ring() { get()->size = ring_size; }
    RINGBUF* get() { return reinterpret_cast<RINGBUF*>(words.data()); }
    void empty() {
        layouts::ring::store_read(get(), 0);
        layouts::ring::store_write(get(), 0);
    }
};

double ns_per_byte(std::chrono::steady_clock::duration d, size_t bytes) {
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / double(bytes);
}

void BM_InputParser(benchmark::State& state) {
    Home home;
    platform::test_clock::enable();
    platform::reset_machine();
    midiplx::RecordingHost host;
    auto manager = std::make_unique<midiplx::Manager>(host);
    Ring in[2], out[2];
    manager->OPENMIDI(1, 10, CF_TICKTIME, in[0].get(), out[0].get());
    manager->OPENMIDI(2, 11, CF_IMMEDIATE, in[1].get(), out[1].get());
    manager->SETMIDITHRU(0); // the parser and the client rings, without the echo
    const std::vector<uint8_t> bytes = input_stream();
    std::vector<uint8_t> copy[2] = {std::vector<uint8_t>(ring_size),
                                    std::vector<uint8_t>(ring_size)};
    double parser = 0, memory = 0;
    for (auto _ : state) {
        using clock = std::chrono::steady_clock;
        clock::duration spent{};
        for (int r = 0; r < rounds; ++r) {
            in[0].empty();
            in[1].empty();
            const auto start = clock::now();
            for (uint8_t b : bytes) manager->STOREINBYTES(b, 1);
            spent += clock::now() - start;
        }
        parser = ns_per_byte(spent, bytes.size() * rounds);
        spent = {};
        for (int r = 0; r < rounds; ++r) {
            const auto start = clock::now();
            uint16_t w = 0;
            for (uint8_t b : bytes) {
                copy[0][w] = b;
                copy[1][w] = b;
                // The wrap test is paid for each byte, as in a ring, though 4002 bytes never reach
                // 16384.
                w = uint16_t(w + 1 == ring_size ? 0 : w + 1);
            }
            benchmark::DoNotOptimize(copy[0].data());
            benchmark::DoNotOptimize(copy[1].data());
            spent += clock::now() - start;
        }
        memory = ns_per_byte(spent, bytes.size() * rounds);
    }
    // Each round starts with the write position at 0, so what the last round left is one round's
    // count, provided the ring did not wrap.
    const uint16_t used = layouts::ring::load_write(in[0].get());
    // Destroyed by hand because the rings are declared after the manager and would otherwise go
    // first.
    manager.reset();
    platform::test_clock::disable();
    std::printf("input_parser_ns_per_byte: %.2f\n", parser);
    std::printf("memory_pass_ns_per_byte: %.2f\n", memory);
    std::printf("input_parser_vs_memory_pass: %.1f\n", memory > 0 ? parser / memory : 0.0);
    std::printf("timed_ring_bytes_per_round: %u\n", unsigned(used));
    std::fflush(stdout);
}

// One iteration is enough, as the function loops 2000 times itself; a search for an iteration
// count would call it again and repeat the printed lines.
BENCHMARK(BM_InputParser)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
