// The score model of a dense track (200 bars of 4/4: running sixteenths over three-note chords
// on every beat, some held over the bar line), per bar: a page of four systems of four bars as
// the staff window builds it, and the whole track as the exports build it; beside a plain loop
// over the same notes that only sums their fields.
#include "bench/median_reporter.h"

#include <score/score.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace virella;
using namespace virella::score;

namespace {

// Ticks per quarter note, so a 4/4 bar is 1920 ticks and a sixteenth is 120.
constexpr uint16_t P = 480;
constexpr uint32_t kBars = 200;
constexpr uint32_t kBar = 4 * P;
constexpr uint32_t kPageFirstBar = 101; // a page in the middle: what precedes it is scanned too
constexpr uint16_t kSystems = 4, kBarsPerSystem = 4;

// Each note appends its on and off together, so the list is out of time order until the sort
// below. A bar gives 16 sixteenths and 12 chord notes, 56 events; 200 bars and the end marker make
// 11201.
std::vector<Event> dense_track() {
    std::vector<Event> ev;
    auto note = [&](uint32_t on, uint32_t len, uint8_t pitch) {
        ev.push_back(Event{0x90, on, pitch, 96, 0});
        ev.push_back(Event{0x80, on + len, pitch, 0, 0});
    };
    const uint8_t scale[8] = {72, 74, 76, 77, 79, 81, 83, 84};
    for (uint32_t bar = 0; bar < kBars; ++bar) {
        const uint32_t b = bar * kBar;
        // Each sixteenth starts 3 ticks behind the grid and lasts 110, so the first sounds from 3
        // to 113 and the next starts at 123. The scale index moves on by one each bar.
        for (uint32_t i = 0; i < 16; ++i) note(b + i * 120 + 3, 110, scale[(bar + i) % 8]);
        for (uint32_t beat = 0; beat < 4; ++beat) {
            // In every fourth bar the last chord starts at tick 1440 and lasts 720, ending at
            // 2160, which is 240 ticks into the next bar. The others stop 10 ticks short of the
            // next beat.
            const uint32_t len = beat == 3 && bar % 4 == 3 ? 720 : 470; // a tie over the bar
            for (uint8_t p : {48, 52, 55}) note(b + beat * P, len, uint8_t(p + bar % 5));
        }
    }
    // Chord notes share a start time; a stable sort keeps them in the order they were added,
    // lowest first.
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Event& a, const Event& c) { return a.time < c.time; });
    // Appended after the sort so that it stays the last element whatever the note times are.
    ev.push_back(Event{DATA_END, kBars * kBar, 0, 0, 0});
    return ev;
}

// Built on the first call and shared by every benchmark afterwards.
const std::vector<Event>& track() {
    static const std::vector<Event> t = dense_track();
    return t;
}

MeterMap four_four() {
    MeterMap m;
    m.reset(4, 4);
    return m;
}
// At namespace scope because source() hands out its address, which must outlast each benchmark
// run.
const MeterMap kMeters = four_four();

TrackSource source() {
    return TrackSource{track(), &kMeters, P, 2};
}

// The reference: one pass over the page's notes that reads what the model reads.
void plain_loop_page(benchmark::State& st) {
    // Bars count from 1, so bar 101 starts at tick 100 * 1920 = 192000, and the 16 bars end before
    // 222720.
    const uint32_t from = (kPageFirstBar - 1) * kBar;
    const uint32_t to = from + kSystems * kBarsPerSystem * kBar;
    for (auto _ : st) {
        uint64_t sum = 0;
        // Walks the whole track, not just the page, so the time includes rejecting events outside
        // the range.
        for (const Event& e : track())
            if (e.time >= from && e.time < to && is_note_on(e)) sum += e.time + e.data1 + e.data2;
        benchmark::DoNotOptimize(sum);
    }
}

void model_page(benchmark::State& st) {
    const TrackSource src = source();
    LineOptions o;
    // A fixed sixteenth grid leaves the cost of choosing a resolution out of this figure.
    o.resolution = 120;
    for (auto _ : st) {
        for (uint16_t s = 0; s < kSystems; ++s) {
            // One line per system, starting at bars 101, 105, 109 and 113.
            Line line = build_line(src, kPageFirstBar + s * kBarsPerSystem, kBarsPerSystem, o);
            benchmark::DoNotOptimize(line.treble.notes.data());
        }
    }
}

void model_page_automatic(benchmark::State& st) {
    const TrackSource src = source();
    for (auto _ : st) {
        // Chosen once per page, inside the timed loop, and then used for all four systems.
        const uint32_t res = automatic_resolution(src, (kPageFirstBar - 1) * kBar);
        LineOptions o;
        o.resolution = res;
        for (uint16_t s = 0; s < kSystems; ++s) {
            Line line = build_line(src, kPageFirstBar + s * kBarsPerSystem, kBarsPerSystem, o);
            benchmark::DoNotOptimize(line.bass.notes.data());
        }
    }
}

void plain_loop_track(benchmark::State& st) {
    for (auto _ : st) {
        uint64_t sum = 0;
        for (const Event& e : track())
            if (is_note_on(e)) sum += e.time + e.data1 + e.data2;
        benchmark::DoNotOptimize(sum);
    }
}

void track_score(benchmark::State& st) {
    const TrackSource src = source();
    for (auto _ : st) {
        TrackScore t = build_track_score(src, LineOptions{});
        benchmark::DoNotOptimize(t.measures.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the track now, so that its generation and sort fall outside the timed runs.
    track();
    using Fn = void (*)(benchmark::State&);
    // These names are also the keys looked up in the results below; change both together.
    const std::pair<const char*, Fn> runs[] = {{"plain_loop_page", plain_loop_page},
                                               {"model_page", model_page},
                                               {"model_page_automatic", model_page_automatic},
                                               {"plain_loop_track", plain_loop_track},
                                               {"track_score", track_score}};
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter r;
    benchmark::RunSpecifiedBenchmarks(&r);
    const auto& t = r.seconds;
    const double page_bars = kSystems * kBarsPerSystem;
    std::printf("\n");
    std::printf("track_bars: %u\n", kBars);
    std::printf("track_events: %zu\n", track().size());
    // A command-line filter can leave runs out, and these ratios need both the model and its
    // reference.
    if (t.count("model_page") && t.count("plain_loop_page")) {
        std::printf("model_us_per_bar: %.2f\n", t.at("model_page") * 1e6 / page_bars);
        std::printf("model_automatic_us_per_bar: %.2f\n",
                    t.at("model_page_automatic") * 1e6 / page_bars);
        std::printf("plain_loop_us_per_bar: %.3f\n", t.at("plain_loop_page") * 1e6 / page_bars);
        std::printf("model_time_vs_plain_loop: %.1f\n",
                    t.at("model_page") / t.at("plain_loop_page"));
        // The budget is 2 ms per bar: a page taking 0.8 ms is 50 us per bar, or 2.5 percent.
        std::printf("model_share_of_2ms_budget_percent: %.2f\n",
                    t.at("model_page") / page_bars / 2e-3 * 100);
    }
    if (t.count("track_score") && t.count("plain_loop_track")) {
        // Divided by all 200 bars, not the page's 16, so it compares with the per-bar page
        // figures.
        std::printf("track_score_us_per_bar: %.2f\n", t.at("track_score") * 1e6 / kBars);
        std::printf("track_score_time_vs_plain_loop: %.1f\n",
                    t.at("track_score") / t.at("plain_loop_track"));
    }
    return 0;
}
