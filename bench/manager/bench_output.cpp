// One output-loop pass with 16 open clients, each with a full ring, against a plain copy of the
// same bytes.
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

// Measures how long one call of MYTICKCALLBACK takes to empty sixteen prepared rings. The fixture
// writes the records and opens the clients once; each iteration then only puts the ring positions
// back and makes the call. The timed variant differs in its longer records and its started clock.
// A copy of 262080 bytes serves as the yardstick.
constexpr uint16_t ring_size = 16384;

class SixteenFullRings {
  public:
    explicit SixteenFullRings(bool timed) : settings_("[MIDIPlx.Ports]\nbenchsink.so=1\n") {
        platform::test_clock::enable();
        platform::reset_machine();
        manager_ = std::make_unique<midiplx::Manager>(host_);
        for (int c = 0; c < 16; ++c) {
            // Growing the outer vector moves the inner ones but not their heap storage, so ring
            // pointers already given to OPENMIDI stay valid.
            blocks_.emplace_back(RINGBUF_BLOCK_SIZE(ring_size) / 2 + 1, 0);
            RINGBUF* r = ring(c);
            r->size = ring_size;
            uint8_t* d = ringbuf_data(r);
            size_t record = timed ? 8 : 4;
            size_t n = 0;
            // Stops short of the size, because equal positions mean an empty ring: records of 4
            // bytes fill 16380, records of 8 fill 16376.
            for (int i = 0; n + record < ring_size; ++i, n += record) {
                uint8_t* p = d + n;
                *p++ = (i & 1) ? 0x80 : 0x90;
                *p++ = uint8_t(c);
                if (timed) p += 4; // time 0: every record is due
                *p++ = uint8_t(36 + i % 48);
                *p++ = (i & 1) ? 0 : 100;
            }
            fill_ = uint16_t(n);
            manager_->OPENMIDI(1, uint16_t(10 + c), timed ? CF_TICKTIME : CF_IMMEDIATE, nullptr, r);
        }
        if (timed) {
            // Set before the start, so that a yield during it already moves the test clock.
            host_.on_yield = [] { platform::test_clock::step(); };
            manager_->STARTMIDICLOCK(1);
        }
    }
    ~SixteenFullRings() {
        // The rings are declared after the manager and would be destroyed before it without this
        // reset.
        manager_.reset();
        platform::test_clock::disable();
    }
    RINGBUF* ring(int c) { return reinterpret_cast<RINGBUF*>(blocks_[size_t(c)].data()); }
    // The records stay in place between passes; only the positions change, so little but the pass
    // itself is timed.
    void refill() {
        for (int c = 0; c < 16; ++c) {
            midiplx::ring::store_read(ring(c), 0);
            midiplx::ring::store_write(ring(c), fill_);
        }
    }
    size_t bytes() const { return size_t(fill_) * 16; }
    bool drained() {
        for (int c = 0; c < 16; ++c)
            if (ring(c)->read != ring(c)->write) return false;
        return true;
    }
    midiplx::Manager& manager() { return *manager_; }

  private:
    SettingsDir settings_;
    midiplx::RecordingHost host_;
    std::unique_ptr<midiplx::Manager> manager_;
    std::vector<std::vector<uint16_t>> blocks_;
    uint16_t fill_ = 0;
};

void output_loop(benchmark::State& state, bool timed) {
    SixteenFullRings rings(timed);
    for (auto _ : state) {
        rings.refill();
        rings.manager().MYTICKCALLBACK();
    }
    // Looks at the state after the last pass, outside the timing; a ring with bytes left would
    // make the figure cover less work than reported.
    if (!rings.drained()) state.SkipWithError("the rings were not drained in one pass");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rings.bytes()));
    state.counters["bytes"] = double(rings.bytes());
}

void BM_OutputLoopImmediate(benchmark::State& state) {
    output_loop(state, false);
}
void BM_OutputLoopTimed(benchmark::State& state) {
    output_loop(state, true);
}

void BM_MemcpySameBytes(benchmark::State& state) {
    // 16 × (16384 - 0 - 4) = 262080, the immediate fill; the timed one is 64 bytes smaller.
    const size_t bytes = size_t(16) * (ring_size - ring_size % 4 - 4);
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

BENCHMARK(BM_OutputLoopImmediate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutputLoopTimed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace bench_manager
