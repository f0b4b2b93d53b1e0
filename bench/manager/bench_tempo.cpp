// The tempo map's hand-over: the largest map (9100 entries) copied whole and put in force, as
// the manager does at every SETMIDITEMPOMAP, against a plain copy of the same bytes.
#include "bench_env.h"

#include "midiplx/core.h"
#include "midiplx/recording_host.h"
#include "platform/clock.h"
#include "platform/portbus.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace bench_manager {
namespace {

// Measures SETMIDITEMPOMAP by handing over one prepared map again and again. FullMap builds the
// block and opens a client once, and the clock is never started, so an iteration is a single call
// with the same data. The second benchmark copies map_bytes between two plain buffers for
// comparison.
constexpr uint16_t map_bytes = uint16_t(int(MIDIPLX_TEMPO_MAX_ENTRIES) * int(CONDUCTOR_EVENT_SIZE));

class FullMap {
  public:
    FullMap() : settings_("[MIDIPlx.Ports]\nbenchsink.so=1\n") {
        platform::test_clock::enable();
        platform::reset_machine();
        manager_ = std::make_unique<midiplx::Manager>(host_);
        block_.assign(RINGBUF_BLOCK_SIZE(map_bytes) / 2 + 1, 0);
        RINGBUF* r = ring();
        // Seven bytes an entry make 9100 × 7 = 63700, which fits the 16-bit size; an eighth would
        // make 72800, and the cast in map_bytes would cut it silently.
        r->size = map_bytes;
        uint8_t* d = ringbuf_data(r);
        for (uint32_t i = 0; i < MIDIPLX_TEMPO_MAX_ENTRIES; ++i) {
            uint8_t* p = d + i * CONDUCTOR_EVENT_SIZE;
            // Entry 1 has tick 480, stored low byte first as E0 01 00 00, and tempo 61; tempos run
            // from 60 to 179, so neighbours always differ.
            const uint32_t tick = i * 480;
            const uint16_t bpm = uint16_t(60 + i % 120);
            const uint8_t entry[CONDUCTOR_EVENT_SIZE] = {
                CONDUCTOR_TEMPO,     uint8_t(tick), uint8_t(tick >> 8), uint8_t(tick >> 16),
                uint8_t(tick >> 24), uint8_t(bpm),  uint8_t(bpm >> 8)};
            std::memcpy(p, entry, sizeof entry);
        }
        // The write position equals the size and the read position is still 0, so the entries lie
        // in one piece from the start.
        midiplx::ring::store_write(r, map_bytes);
        // No window: the owner notices go nowhere, so that the host keeps no record of them.
        handle_ = manager_->OPENMIDI(1, 0, CF_TICKTIME, nullptr, nullptr);
    }
    ~FullMap() {
        // Needed before the members go, as block_ is declared after manager_ and would be freed
        // first.
        manager_.reset();
        platform::test_clock::disable();
    }
    RINGBUF* ring() { return reinterpret_cast<RINGBUF*>(block_.data()); }
    int16_t hand_over() {
        return manager_->SETMIDITEMPOMAP(handle_,
                                         midiplx::RingBlock{ring(), RINGBUF_BLOCK_SIZE(map_bytes)});
    }

  private:
    SettingsDir settings_;
    midiplx::RecordingHost host_;
    std::unique_ptr<midiplx::Manager> manager_;
    std::vector<uint16_t> block_;
    int16_t handle_ = 0;
};

void BM_TempoHandOverFullMap(benchmark::State& state) {
    FullMap map;
    for (auto _ : state)
        if (map.hand_over() != 1) state.SkipWithError("the map was not taken");
    state.SetBytesProcessed(int64_t(state.iterations()) * map_bytes);
}

void BM_MemcpyFullMap(benchmark::State& state) {
    std::vector<uint8_t> from(map_bytes, 0x5A), to(map_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), map_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * map_bytes);
}

BENCHMARK(BM_TempoHandOverFullMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFullMap)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace bench_manager
