// Under the real timer: how late each byte leaves the MPU-401 model against its due time, at
// 1 ms and at the start-up period of 6 ms, idle and with every core busy.
#include "bench_env.h"

#include "midiplx/core.h"
#include "midiplx/recording_host.h"
#include "platform/clock.h"
#include "platform/mpu401_model.h"
#include "platform/pit.h"
#include "platform/portbus.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace bench_manager {
namespace {

// Plays a prepared run of notes through the manager and compares the capture time of the bytes
// with the time computed for their ticks. measure() fills the output ring before the clock starts,
// waits until the manager stops or a deadline passes, then matches bytes to records by position,
// three to a record. Each matched byte gets two figures, one against its exact due time and one
// against the first interrupt that could send it. run_lateness() calls it for both periods, idle
// and busy, and prints microseconds.
constexpr uint32_t record_every_ticks = 12; // 12.5 ms at 120 BPM

// Times are in microseconds. A value-initialised Stats has ok false, which is how measure()
// reports a run without a usable result. measure() fills the fields by position, so a change of
// order here must be made there too.
struct Stats {
    double p50, p99, p999, max;
    double drift; // median lateness of the last tenth of the bytes minus that of the first
    // Lateness behind the interrupt that should send the byte (the quantisation to the timer's
    // grid taken out, the grid's phase estimated by the earliest byte).
    double grid_p50, grid_p99, grid_p999;
    size_t count;
    bool ok;
};

double percentile(const std::vector<int64_t>& sorted, double p) {
    size_t i = size_t(p * double(sorted.size() - 1) + 0.5);
    return double(sorted[std::min(i, sorted.size() - 1)]) / 1000.0;
}

Stats measure(int16_t period, bool busy, double seconds) {
    SettingsDir settings("[MIDIPlx.Ports]\npxmpu.so=2, 330, 1\n");
    platform::test_clock::disable();
    platform::reset_machine();
    platform::Capture capture;
    platform::Mpu401Model model(platform::Mpu401Config::plain(0x330, 9), &capture);
    midiplx::RecordingHost host;
    host.on_yield = [] { std::this_thread::sleep_for(std::chrono::microseconds(200)); };
    Stats stats{};
    {
        midiplx::Manager manager(host);
        std::vector<uint16_t> block(RINGBUF_BLOCK_SIZE(16384) / 2 + 1, 0);
        RINGBUF* ring = reinterpret_cast<RINGBUF*>(block.data());
        ring->size = 16384;
        int16_t h = manager.OPENMIDI(1, 5, CF_TICKTIME, nullptr, ring);
        if (!h || manager.INFOMIDI(MS_OUTPORTCOUNT) < 1) return stats;
        // The manager starts with a period of 6 ms, so only another period needs the timer taken
        // out and put in again.
        if (period != 6) {
            manager.MIDIREMOVETIMER();
            manager.MIDIINSTALLTIMER(period, 0);
        }
        // A note every 12 ticks for the whole run, then the end marker.
        std::vector<uint32_t> due_ticks;
        // 120 beats a minute at 480 ticks each make 960 ticks a second; 10 s give 9600 ticks, or
        // 800 records of 7 bytes, 5600 in all, which fit the ring without a refill.
        uint32_t last = uint32_t(seconds * 960.0);
        for (uint32_t t = 0, i = 0; t < last; t += record_every_ticks, ++i) {
            // Status, the tick with its low byte first, then key and velocity. The status changes
            // with each record, so running status could not shorten one, and the matching below
            // can count on three bytes per record.
            uint8_t msg[7] = {uint8_t(i & 1 ? 0x80 : 0x90),
                              uint8_t(t),
                              uint8_t(t >> 8),
                              uint8_t(t >> 16),
                              uint8_t(t >> 24),
                              uint8_t(48 + i % 24),
                              uint8_t(i & 1 ? 0 : 100)};
            // A tick is noted only when its whole record went in, so a full ring shortens the run
            // without leaving due times that have no bytes.
            if (manager.STOREMIDIOUT(h, msg, 0, sizeof msg) != 7) break;
            due_ticks.push_back(t);
        }
        const uint8_t end = MIDIPLX_DATA_END;
        manager.STOREMIDIOUT(h, &end, 0, 1);

        std::atomic<bool> stop{false};
        std::vector<std::thread> spinners;
        // hardware_concurrency() may return 0, hence at least one thread. The volatile counter
        // keeps the compiler from emptying the loop.
        if (busy)
            for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
                spinners.emplace_back([&] {
                    volatile uint64_t x = 0;
                    while (!stop.load(std::memory_order_relaxed)) x = x + 1;
                });
        manager.STARTMIDICLOCK(1);
        uint64_t t0 = platform::now_ns();
        // Five seconds beyond the song's length, so a clock that never stops cannot hang the run;
        // the byte count below then decides whether the result is usable.
        auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(int64_t(seconds * 1000) + 5000);
        while (manager.INFOMIDI(MS_RUNNING) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
        for (std::thread& t : spinners) t.join();

        // Song ms run on the interval timer's own period (count × 1193 at 1.193182 MHz), so
        // the due time of tick t is its song ms on that time base.
        double scale = double(platform::pit_channel0_period_ns()) / (double(period) * 1e6);
        std::vector<platform::CapturedByte> got = capture.bytes();
        std::vector<int64_t> late, grid;
        const double interrupt_ns = double(platform::pit_channel0_period_ns());
        for (size_t r = 0; r < due_ticks.size(); ++r) {
            double due_ms = double(due_ticks[r]) * 60000.0 / 120.0 / 480.0;
            // Tick 12 is due 12.5 song ms after the start. The scale matters over a long run: 1193
            // counts last about 0.99985 ms, so without it 10 s would show some 1.5 ms of false
            // drift.
            uint64_t due = t0 + uint64_t(due_ms * 1e6 * scale);
            // The first interrupt whose song ticks reach the record's (song ms = k × period).
            double k = std::max(1.0, std::ceil(double(due_ticks[r]) * 500.0 / (480.0 * period)));
            // Tick 12 at 6 ms gives 12 × 500 / 2880 = 2.08, so k is 3 and the slot lies two
            // periods after t0. Any constant error in t0 drops out with the phase below.
            uint64_t slot = t0 + uint64_t((k - 1) * interrupt_ns);
            for (size_t b = 0; b < 3 && r * 3 + b < got.size(); ++b) {
                late.push_back(int64_t(got[r * 3 + b].time_ns) - int64_t(due));
                grid.push_back(int64_t(got[r * 3 + b].time_ns) - int64_t(slot));
            }
        }
        if (!grid.empty()) {
            int64_t phase = *std::min_element(grid.begin(), grid.end());
            for (int64_t& g : grid) g -= phase;
            std::sort(grid.begin(), grid.end());
        }
        // Too few captured bytes make the run invalid. At least 20 also guarantee two values in
        // each tenth.
        if (late.size() != due_ticks.size() * 3 || late.size() < 20) return stats;
        // The two tenths are copied while late is still in sending order; after the sort below
        // they would hold the smallest and largest values instead of the first and last.
        size_t tenth = late.size() / 10;
        std::vector<int64_t> first(late.begin(), late.begin() + long(tenth));
        std::vector<int64_t> final_part(late.end() - long(tenth), late.end());
        std::sort(first.begin(), first.end());
        std::sort(final_part.begin(), final_part.end());
        std::sort(late.begin(), late.end());
        stats = Stats{percentile(late, 0.5),
                      percentile(late, 0.99),
                      percentile(late, 0.999),
                      double(late.back()) / 1000.0,
                      percentile(final_part, 0.5) - percentile(first, 0.5),
                      percentile(grid, 0.5),
                      percentile(grid, 0.99),
                      percentile(grid, 0.999),
                      late.size(),
                      true};
    }
    // Comes after the inner block, so the manager is already destroyed when the machine under it
    // is reset.
    platform::reset_machine();
    return stats;
}

} // namespace

void run_lateness(double seconds) {
    for (int16_t period : {int16_t(1), int16_t(6)})
        for (bool busy : {false, true}) {
            Stats s = measure(period, busy, seconds);
            char name[64];
            std::snprintf(name, sizeof name, "lateness_%dms_%s", int(period),
                          busy ? "busy" : "idle");
            // A failed combination prints one error line and the remaining ones still run.
            if (!s.ok) {
                std::printf("%s_error: 1\n", name);
                continue;
            }
            std::printf("%s_bytes: %zu\n", name, s.count);
            std::printf("%s_p50_us: %.1f\n", name, s.p50);
            std::printf("%s_p99_us: %.1f\n", name, s.p99);
            std::printf("%s_p999_us: %.1f\n", name, s.p999);
            std::printf("%s_max_us: %.1f\n", name, s.max);
            std::printf("%s_drift_us: %.1f\n", name, s.drift);
            std::printf("%s_behind_interrupt_p50_us: %.1f\n", name, s.grid_p50);
            std::printf("%s_behind_interrupt_p99_us: %.1f\n", name, s.grid_p99);
            std::printf("%s_behind_interrupt_p999_us: %.1f\n", name, s.grid_p999);
            std::printf("%s_period_us: %d\n", name, int(period) * 1000);
            std::fflush(stdout);
        }
}

} // namespace bench_manager
