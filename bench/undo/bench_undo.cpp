// The undo snapshot and restore of a song whose 64 tracks are all selected and full (128000
// events each, 64 MB of events), beside a plain copy of the same event arrays. The ratios are
// the figures: a snapshot costs about one copy; a restore a copy and the replacement.
#include "document/undo_history.h"

#include "bench/median_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace virella;

namespace {

// The song is allocated once and never deleted, so it stays usable until the process ends. It is
// not const because restore writes into it.
Song& full_song() {
    static Song* song = [] {
        auto* s = new Song;
        for (int t = 0; t < kTracks; ++t) {
            std::vector<Event>& ev = s->patinfo[size_t(t)].events;
            ev.clear();
            ev.reserve(kMaxEvents);
            // Stops one short of the limit to leave room for the end mark: 127999 notes at ticks 0
            // to 511992, then DATA_END at 512000.
            for (uint32_t i = 0; i + 1 < kMaxEvents; ++i)
                ev.push_back(Event{uint8_t(0x90 | (t & 15)), i * 4, uint8_t(i % 128),
                                   uint8_t(i & 1 ? 0 : 100), 0});
            ev.push_back(Event{DATA_END, kMaxEvents * 4, 0, 0, 0});
            s->trkinfo[size_t(t)].selected = 1;
        }
        return s;
    }();
    return *song;
}

std::vector<int> all_tracks() {
    std::vector<int> t(kTracks);
    for (int i = 0; i < kTracks; ++i) t[size_t(i)] = i;
    return t;
}

// The copy dies within the iteration, so freeing the arrays is timed along with allocating and
// filling them. snapshot drops its result in the same place, which keeps the two comparable.
void plain_copy(benchmark::State& st) {
    const Song& song = full_song();
    for (auto _ : st) {
        std::vector<std::vector<Event>> copy;
        copy.reserve(kTracks);
        for (const Track& t : song.patinfo) copy.push_back(t.events);
        benchmark::DoNotOptimize(copy.data());
    }
}

void snapshot(benchmark::State& st) {
    const Song& song = full_song();
    const std::vector<int> tracks = all_tracks();
    for (auto _ : st) {
        UndoSnapshot s = capture_snapshot(song, tracks, "Quantize");
        benchmark::DoNotOptimize(s.tracks.data());
    }
}

// The snapshot is taken once, outside the timing, and used for every pass. It holds the song's own
// contents, so each pass meets the same amount of data.
void restore(benchmark::State& st) {
    Song& song = full_song();
    const UndoSnapshot s = capture_snapshot(song, all_tracks(), "Quantize");
    for (auto _ : st) {
        // A refusal marks the run as failed, so its time does not pass for that of a restore.
        if (!restore_snapshot(song, s)) st.SkipWithError("restore refused");
        benchmark::DoNotOptimize(song.patinfo[0].events.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the song before any run, so that the first benchmark is not charged for it.
    full_song();
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> runs[] = {
        {"plain_copy", plain_copy}, {"snapshot", snapshot}, {"restore", restore}};
    for (const auto& [name, fn] : runs)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const double bytes = double(kTracks) * kMaxEvents * sizeof(Event);
    std::printf("event_bytes: %.0f\n", bytes);
    for (const auto& [name, s] : reporter.seconds) {
        std::printf("%s_ms: %.2f\n", name.c_str(), s * 1e3);
        std::printf("%s_MB_per_s: %.0f\n", name.c_str(), bytes / 1e6 / s);
    }
    const auto& t = reporter.seconds;
    // The map is reached through a const reference, so at() is used, which throws for a missing
    // name; count guards it when a filter leaves a run out.
    if (t.count("plain_copy") && t.count("snapshot"))
        std::printf("snapshot_time_vs_plain_copy: %.2f\n", t.at("snapshot") / t.at("plain_copy"));
    if (t.count("plain_copy") && t.count("restore"))
        std::printf("restore_time_vs_plain_copy: %.2f\n", t.at("restore") / t.at("plain_copy"));
    return 0;
}
