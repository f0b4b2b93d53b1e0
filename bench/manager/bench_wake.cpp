// One wake of the timer while a dense song plays: 2048 events a second (about twelve due in each
// 6 ms period) from one timed client, with an immediate client open and idle, into a driver that
// drops the bytes. This is the manager's own work per wake, without the kernel's sleep and wake
// and without a device model. The reference is a copy of the same records' bytes.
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

constexpr uint16_t ring_size = 16384;
constexpr uint32_t record_bytes = 8;

class DenseSong {
  public:
    DenseSong() : settings_("[MIDIPlx.Ports]\nbenchsink.so=1\n") {
        platform::test_clock::enable();
        platform::reset_machine();
        manager_ = std::make_unique<midiplx::Manager>(host_);
        timed_.assign(RINGBUF_BLOCK_SIZE(ring_size) / 2 + 1, 0);
        idle_.assign(RINGBUF_BLOCK_SIZE(1024) / 2 + 1, 0);
        ring()->size = ring_size;
        reinterpret_cast<RINGBUF*>(idle_.data())->size = 1024;
        top_up();
        manager_->OPENMIDI(1, 0, CF_TICKTIME, nullptr, ring());
        manager_->OPENMIDI(1, 0, CF_IMMEDIATE, nullptr, reinterpret_cast<RINGBUF*>(idle_.data()));
        host_.on_yield = [] { platform::test_clock::step(); };
        started_ = manager_->STARTMIDICLOCK(1) == 1;
        platform::test_clock::honour_deferrals(true);
    }
    ~DenseSong() {
        platform::test_clock::honour_deferrals(false);
        manager_.reset();
        platform::test_clock::disable();
    }
    bool started() const { return started_; }
    RINGBUF* ring() { return reinterpret_cast<RINGBUF*>(timed_.data()); }
    // Keeps the ring at least three quarters full, as a player refilling on its time notices.
    void top_up() {
        RINGBUF* r = ring();
        uint8_t* d = ringbuf_data(r);
        uint16_t w = midiplx::ring::load_write(r);
        const uint16_t read = midiplx::ring::load_read(r);
        if (midiplx::ring::used(ring_size, w, read) > ring_size * 3 / 4) return;
        while (midiplx::ring::used(ring_size, w, read) + record_bytes < ring_size - 1) {
            const uint32_t tick = uint32_t(next_ * 15 / 32); // 2.13 records a tick: 2048 a second
            const bool on = (next_ & 1) == 0;
            const uint8_t ch = uint8_t((next_ / 2) & 15);
            const uint8_t record[record_bytes] = {uint8_t((on ? 0x90 : 0x80) | ch),
                                                  0,
                                                  uint8_t(tick),
                                                  uint8_t(tick >> 8),
                                                  uint8_t(tick >> 16),
                                                  uint8_t(tick >> 24),
                                                  uint8_t(36 + ch),
                                                  on ? uint8_t(90) : uint8_t(0)};
            for (uint8_t b : record) {
                d[w] = b;
                w = midiplx::ring::advance(w, ring_size);
            }
            ++next_;
        }
        midiplx::ring::store_write(r, w);
    }
    uint64_t records_written() const { return next_; }

  private:
    SettingsDir settings_;
    midiplx::RecordingHost host_;
    std::unique_ptr<midiplx::Manager> manager_;
    std::vector<uint16_t> timed_, idle_;
    uint64_t next_ = 0;
    bool started_ = false;
};

void BM_DenseSongWake(benchmark::State& state) {
    DenseSong song;
    if (!song.started()) {
        state.SkipWithError("the clock did not start");
        return;
    }
    const uint64_t before = song.records_written();
    uint64_t wakes = 0;
    for (auto _ : state) {
        song.top_up();
        if (!platform::test_clock::step()) {
            state.SkipWithError("no timer");
            break;
        }
        ++wakes;
    }
    state.counters["records_per_wake"] =
        double(song.records_written() - before) / double(wakes ? wakes : 1);
}

// The same records' bytes per wake (twelve records), copied.
void BM_MemcpyWakeRecords(benchmark::State& state) {
    std::vector<uint8_t> from(12 * record_bytes, 0x5A), to(12 * record_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_DenseSongWake)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyWakeRecords)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace bench_manager
