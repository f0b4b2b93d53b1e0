// Quantize, Transpose, Delete, Copy and Paste on a song whose 64 tracks are all selected and full
// (128000 events each, notes of two events), beside a plain pass that reads and writes every event
// once. The ratios of operation time to plain-pass time are the figures. `bench_editing --once
// NAME` runs one operation once, for callgrind.
#include "editing/clipboard.h"
#include "editing/operations.h"
#include "editing/track_ops.h"

#include "bench/median_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace virella;
using namespace virella::editing;

namespace {

Song make_full_song() {
    Song s;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event>& ev = s.patinfo[size_t(t)].events;
        ev.clear();
        ev.reserve(kMaxEvents);
        for (uint32_t i = 0; i + 1 < kMaxEvents; ++i) {
            // Notes of 30 ticks every 50 ticks, played a little off the grid.
            const uint32_t n = i / 2;
            const uint32_t on = n * 50 + (n * 7) % 23;
            ev.push_back(Event{uint8_t(0x90 | (t & 15)), i & 1 ? on + 30 : on, uint8_t(36 + n % 64),
                               uint8_t(i & 1 ? 0 : 100), 0});
        }
        ev.push_back(Event{DATA_END, 0, 0, 0, 0});
        editing::tidy_track(s, t);
        s.trkinfo[size_t(t)].selected = 1;
    }
    return s;
}

const Song& full_song() {
    static const Song song = make_full_song();
    return song;
}

struct Edit {
    RegionList regions;
    EventFilter filter;
    EditScope scope() const { return EditScope{regions, filter}; }
};

// The operations timed, each on a song holding full_song()'s events.
void plain_pass_op(Song& song) {
    for (Track& tr : song.patinfo)
        for (Event& e : tr.events)
            if (is_note_on(e)) e.time = e.time / 120 * 120;
}

void quantize_op(Song& song) {
    const Edit edit;
    if (quantize(song, edit.scope(), {QuantizeGrid::n16, 60, 100, {}}) != Msg::none)
        std::fprintf(stderr, "quantize refused\n");
}

void transpose_op(Song& song) {
    const Edit edit;
    if (transpose(song, edit.scope(), {TransposeMode::amount, 12}) != Msg::none)
        std::fprintf(stderr, "transpose refused\n");
}

// A region over the middle third of the song: its events go, the later ones move back.
void delete_op(Song& song) {
    Edit edit;
    edit.regions.add(1'000'000, 2'000'000);
    if (delete_events(song, edit.scope()) != Msg::none) std::fprintf(stderr, "delete refused\n");
}

void copy_op(Song& song) {
    static Clipboard clip;
    const Edit edit;
    if (copy_events(song, edit.scope(), clip) != Msg::none) std::fprintf(stderr, "copy refused\n");
}

// 600 events inserted at bar 100 of every track: all later events move.
const Clipboard& paste_clip() {
    static const Clipboard clip = [] {
        Song source = full_song();
        Edit edit;
        edit.regions.add(0, 10 * 1920 - 1);
        Clipboard c;
        copy_events(source, edit.scope(), c);
        for (ClipSlot& s : c.slot) s.events.resize(std::min<size_t>(s.events.size(), 600));
        return c;
    }();
    return clip;
}

void paste_op(Song& song) {
    for (int t = 0; t < kTracks; ++t) song.trkinfo[size_t(t)].selected = 1;
    if (paste_events(song, paste_clip(), PasteParams{false, 1, 99 * 1920}) != Msg::none)
        std::fprintf(stderr, "paste refused\n");
}

struct Run {
    const char* name;
    void (*op)(Song&);
    size_t room; // events taken off the end of each track first, to make room
};
constexpr Run kRuns[] = {
    {"plain_pass", plain_pass_op, 0}, {"quantize", quantize_op, 0}, {"transpose", transpose_op, 0},
    {"delete", delete_op, 0},         {"copy", copy_op, 0},         {"paste", paste_op, 600}};

// Gives song the untouched events, less the last `room` events of each track (its end marker
// kept).
void refill(Song& song, size_t room) {
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        ev = full_song().patinfo[size_t(t)].events;
        ev.erase(ev.end() - 1 - std::min(room, ev.size() - 1), ev.end() - 1);
    }
}

// Each run starts from the same untouched song; the copy is not timed.
void timed_on_fresh_copy(benchmark::State& st, const Run& run) {
    Song song = full_song();
    if (run.op == paste_op) paste_clip();
    for (auto _ : st) {
        st.PauseTiming();
        refill(song, run.room);
        st.ResumeTiming();
        run.op(song);
        benchmark::DoNotOptimize(song.patinfo[0].events.data());
    }
}

// One run of one operation, for an instruction count under callgrind: only run_once's call of
// the operation is to be counted (--toggle-collect=run_once).
[[gnu::noinline]] void run_once(const Run& run, Song& song) {
    run.op(song);
    benchmark::DoNotOptimize(song.patinfo[0].events.data());
}

int once(const char* name) {
    for (const Run& run : kRuns)
        if (std::strcmp(run.name, name) == 0) {
            Song song = full_song();
            if (run.op == paste_op) paste_clip();
            refill(song, run.room);
            run_once(run, song);
            return 0;
        }
    std::fprintf(stderr, "bench_editing: no operation named %s\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return once(argv[2]);
    benchmark::Initialize(&argc, argv);
    full_song();
    for (const Run& run : kRuns)
        benchmark::RegisterBenchmark(run.name,
                                     [&run](benchmark::State& st) { timed_on_fresh_copy(st, run); })
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    std::printf("events: %.0f\n", double(kTracks) * kMaxEvents);
    const auto& t = reporter.seconds;
    for (const auto& [name, s] : t) std::printf("%s_ms: %.2f\n", name.c_str(), s * 1e3);
    for (const char* op : {"quantize", "transpose", "delete", "copy", "paste"})
        if (t.count("plain_pass") && t.count(op))
            std::printf("%s_time_vs_plain_pass: %.2f\n", op, t.at(op) / t.at("plain_pass"));
    return 0;
}
