// Quantize, Transpose, Delete, Copy and Paste on a song whose 64 tracks are all selected and full
// (128000 events each, notes of two events), beside a plain pass that reads and writes every event
// once. The ratios of operation time to plain-pass time are the figures.
#include "editing/clipboard.h"
#include "editing/operations.h"
#include "editing/track_ops.h"

#include "bench/median_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Each run starts from the same untouched song, less the last `room` events of each track
// (its end marker kept); the copy is not timed.
template <class Op> void timed_on_fresh_copy(benchmark::State& st, Op op, size_t room = 0) {
    Song song = full_song();
    for (auto _ : st) {
        st.PauseTiming();
        for (int t = 0; t < kTracks; ++t) {
            std::vector<Event>& ev = song.patinfo[size_t(t)].events;
            ev = full_song().patinfo[size_t(t)].events;
            ev.erase(ev.end() - 1 - std::min(room, ev.size() - 1), ev.end() - 1);
        }
        st.ResumeTiming();
        op(song);
        benchmark::DoNotOptimize(song.patinfo[0].events.data());
    }
}

void plain_pass(benchmark::State& st) {
    timed_on_fresh_copy(st, [](Song& song) {
        for (Track& tr : song.patinfo)
            for (Event& e : tr.events)
                if (is_note_on(e)) e.time = e.time / 120 * 120;
    });
}

void quantize_16(benchmark::State& st) {
    const Edit edit;
    timed_on_fresh_copy(st, [&](Song& song) {
        if (quantize(song, edit.scope(), {QuantizeGrid::n16, 60, 100, {}}) != Msg::none)
            st.SkipWithError("quantize refused");
    });
}

void transpose_up(benchmark::State& st) {
    const Edit edit;
    timed_on_fresh_copy(st, [&](Song& song) {
        if (transpose(song, edit.scope(), {TransposeMode::amount, 12}) != Msg::none)
            st.SkipWithError("transpose refused");
    });
}

// A region over the middle third of the song: its events go, the later ones move back.
void delete_region(benchmark::State& st) {
    Edit edit;
    edit.regions.add(1'000'000, 2'000'000);
    timed_on_fresh_copy(st, [&](Song& song) {
        if (delete_events(song, edit.scope()) != Msg::none) st.SkipWithError("delete refused");
    });
}

void copy_all(benchmark::State& st) {
    const RegionList regions;
    const EventFilter filter;
    Clipboard clip;
    timed_on_fresh_copy(st, [&](Song& song) {
        if (copy_events(song, EditScope{regions, filter}, clip) != Msg::none)
            st.SkipWithError("copy refused");
    });
}

// 600 events inserted at bar 100 of every track: all later events move.
void paste_insert(benchmark::State& st) {
    Song source = full_song();
    RegionList regions;
    regions.add(0, 10 * 1920 - 1);
    const EventFilter filter;
    Clipboard clip;
    copy_events(source, EditScope{regions, filter}, clip);
    for (ClipSlot& s : clip.slot) s.events.resize(std::min<size_t>(s.events.size(), 600));
    timed_on_fresh_copy(
        st,
        [&](Song& song) {
            for (int t = 0; t < kTracks; ++t) song.trkinfo[size_t(t)].selected = 1;
            if (paste_events(song, clip, PasteParams{false, 1, 99 * 1920}) != Msg::none)
                st.SkipWithError("paste refused");
        },
        600);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    full_song();
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> runs[] = {
        {"plain_pass", plain_pass}, {"quantize", quantize_16}, {"transpose", transpose_up},
        {"delete", delete_region},  {"copy", copy_all},        {"paste", paste_insert}};
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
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
