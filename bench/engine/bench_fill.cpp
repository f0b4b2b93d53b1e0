// Fill over 64 full tracks into a ring that never fills, against a plain k-way merge (a binary
// heap of track heads) copying the same events into the same kind of buffer.
#include "bench_engine.h"

#include "engine/engine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <queue>
#include <vector>

namespace bench_engine {

void make_full_song(virella::Song& song) {
    using namespace virella;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<Event> events(kMaxEvents);
        const uint32_t spacing = 4 + uint32_t(t % 5), offset = uint32_t(t % 3);
        for (uint32_t i = 0; i + 1 < kMaxEvents; ++i)
            events[i] = Event{uint8_t((i % 2 ? 0x80 : 0x90) | (t & 15)), offset + i * spacing,
                              uint8_t(20 + t), uint8_t(i % 2 ? 0 : 100), 0};
        events.back() = Event{DATA_END, offset + kMaxEvents * spacing, 0, 0, 0};
        replace_track_events(song, t, std::move(events));
    }
}

uint64_t song_events(const virella::Song& song) {
    uint64_t n = 0;
    for (const virella::Track& t : song.patinfo) n += t.events.size() - 1;
    return n;
}

namespace {

using namespace virella;

// A manager that takes every event at once: the rings live in plain memory and STOREMIDIOUT
// appends each record to a sink, as the reference merge does.
class SinkLink : public ManagerLink {
  public:
    std::vector<Event> sink;
    bool load_library() override { return true; }
    RINGBUF* allocate_ring(uint16_t size) override {
        auto* r = static_cast<RINGBUF*>(allocate_block(uint32_t(RINGBUF_BLOCK_SIZE(size))));
        r->size = size;
        return r;
    }
    void* allocate_block(uint32_t bytes) override {
        blocks_.push_back(std::make_unique<uint64_t[]>((bytes + 7) / 8));
        std::memset(blocks_.back().get(), 0, (bytes + 7) / 8 * 8);
        return blocks_.back().get();
    }
    void free_block(void*) override {}
    void set_sent_handler(uint16_t, SentNoticeHandler) override {}
    int next_notice(ManagerNotice&, int) override { return 0; }
    uint32_t now_ms() override { return 0; }
    void idle() override {}
    int16_t OPENMIDI(uint16_t, uint16_t, int16_t, RINGBUF*, RINGBUF*) override {
        return next_handle_++;
    }
    void CLOSEMIDI(int16_t) override {}
    int16_t STOREMIDIOUT(int16_t, const uint8_t* message, int16_t, size_t length) override {
        if (length == sizeof(Event)) {
            Event e;
            std::memcpy(&e, message, sizeof e);
            sink.push_back(e);
        }
        return int16_t(length);
    }
    int32_t INFOMIDI(int16_t) override { return 0; }
    void SETFLAGSMIDI(int16_t, uint16_t) override {}
    int16_t STARTMIDICLOCK(int16_t) override { return 1; }
    int16_t STOPMIDICLOCK() override { return 1; }
    int16_t REWINDMIDI() override { return 0; }
    uint32_t SETMIDITICKPOSITION(uint32_t t) override { return t; }
    uint32_t SETMIDIMSECPOSITION(uint32_t) override { return 0; }
    int16_t FASTFORWARDMIDI() override { return 1; }
    int16_t NORMFORWARDMIDI() override { return 1; }
    void CLOCKACKMIDI(int16_t) override {}
    int16_t SETMIDITEMPOMAP(int16_t, RINGBUF*) override { return 1; }
    void SETMIDIINCHANNEL(int16_t, int16_t) override {}
    int16_t SETMIDIINTHRU(int16_t, int16_t) override { return 1; }
    int16_t GETMIDIPORTNAME(char*, int16_t, int16_t) override { return -1; }

  private:
    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
    int16_t next_handle_ = 32;
};

struct Fixture {
    Fixture() {
        make_full_song(song);
        link.sink.reserve(size_t(song_events(song)) + 1);
        engine.open_manager();
    }
    Song song;
    SinkLink link;
    EngineView view;
    Engine engine{song, link, view};
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Fill64FullTracks(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        f.link.sink.clear();
        f.engine.set_position(0);
        f.engine.locate_and_fill();
        benchmark::DoNotOptimize(f.link.sink.data());
    }
    if (f.link.sink.size() != song_events(f.song)) state.SkipWithError("fill lost events");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.link.sink.size()));
}
BENCHMARK(BM_Fill64FullTracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: the same arrays merged by time (lowest track first on equal times) with a
// binary heap, each event copied with its time into the sink.
void BM_KWayMerge64FullTracks(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<Event> out;
    out.reserve(size_t(song_events(f.song)) + 1);
    using Head = std::pair<uint64_t, uint32_t>; // time << 8 | track, index
    for (auto _ : state) {
        out.clear();
        std::priority_queue<Head, std::vector<Head>, std::greater<>> heap;
        for (int t = 0; t < kTracks; ++t)
            if (f.song.patinfo[size_t(t)].events.size() > 1)
                heap.push(
                    {uint64_t(f.song.patinfo[size_t(t)].events[0].time) << 8 | uint64_t(t), 0});
        while (!heap.empty()) {
            auto [key, i] = heap.top();
            heap.pop();
            const std::vector<Event>& events = f.song.patinfo[size_t(key & 0xFF)].events;
            out.push_back(events[i]);
            if (events[i + 1].status != DATA_END)
                heap.push({uint64_t(events[i + 1].time) << 8 | (key & 0xFF), i + 1});
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_KWayMerge64FullTracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace bench_engine
