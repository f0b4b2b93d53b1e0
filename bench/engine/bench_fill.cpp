// Fill over 64 full tracks into the sequencer's output ring, written by the STOREMIDIOUT rule
// as the client library writes it, against a plain k-way merge (a binary heap of track heads)
// writing the same events into the same kind of ring the same way. A ring that has no room is
// taken whole at once, as a manager that keeps up would take it, so neither side waits.
#include "bench_engine.h"

#include "engine/engine.h"

#include <midiplx/core.h>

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

// A ring block of the sequencer's size and the writer both sides use: records stored by the
// STOREMIDIOUT rule; when one does not fit, the reader takes everything at once.
class RingSink {
  public:
    RingSink() : block_((RINGBUF_BLOCK_SIZE(kSize) + 7) / 8) { ring()->size = kSize; }
    RINGBUF* ring() { return reinterpret_cast<RINGBUF*>(block_.data()); }
    void clear() {
        ring()->read = ring()->write = 0;
        stored = 0;
    }
    // Stores a record (an event, or one DATA_END byte); the bytes consumed.
    int16_t store(RINGBUF* r, bool timed, const uint8_t* message, int16_t port, size_t length) {
        const size_t capacity = r->size; // the block is this process's own
        int16_t n = midiplx::store_midi_out(r, capacity, timed, message, port, length);
        if (n == 0) {
            midiplx::ring::store_read(r, midiplx::ring::load_write(r));
            n = midiplx::store_midi_out(r, capacity, timed, message, port, length);
        }
        if (n > 0 && length == sizeof(Event)) ++stored;
        return n;
    }
    uint64_t stored = 0;

    static constexpr uint16_t kSize = 16384;

  private:
    std::vector<uint64_t> block_;
};

// A manager whose rings live in plain memory: STOREMIDIOUT writes the client's ring, which the
// sink drains when full.
class SinkLink : public ManagerLink {
  public:
    RingSink sink;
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
    int16_t OPENMIDI(uint16_t, uint16_t, int16_t flags, RINGBUF*, RINGBUF* out) override {
        clients_.push_back({out, (flags & (CF_TICKTIME | CF_MSECTIME)) != 0});
        return int16_t(32 + clients_.size() - 1);
    }
    void CLOSEMIDI(int16_t) override {}
    int16_t STOREMIDIOUT(int16_t handle, const uint8_t* message, int16_t port,
                         size_t length) override {
        const size_t i = size_t(handle - 32);
        if (i >= clients_.size() || !clients_[i].out) return 0;
        return sink.store(clients_[i].out, clients_[i].timed, message, port, length);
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
    struct Client {
        RINGBUF* out;
        bool timed;
    };
    std::vector<Client> clients_;
    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

struct Fixture {
    Fixture() {
        make_full_song(song);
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
        f.link.sink.stored = 0;
        f.engine.set_position(0);
        f.engine.locate_and_fill();
        benchmark::DoNotOptimize(f.link.sink.stored);
    }
    if (f.link.sink.stored != song_events(f.song)) state.SkipWithError("fill lost events");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.link.sink.stored));
}
BENCHMARK(BM_Fill64FullTracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reference: the same arrays merged by time (lowest track first on equal times) with a
// binary heap, each event written with its time and port into a ring by the same rule.
void BM_KWayMerge64FullTracks(benchmark::State& state) {
    Fixture& f = fixture();
    RingSink sink;
    using Head = std::pair<uint64_t, uint32_t>; // time << 8 | track, index
    for (auto _ : state) {
        sink.clear();
        std::priority_queue<Head, std::vector<Head>, std::greater<>> heap;
        for (int t = 0; t < kTracks; ++t)
            if (f.song.patinfo[size_t(t)].events.size() > 1)
                heap.push(
                    {uint64_t(f.song.patinfo[size_t(t)].events[0].time) << 8 | uint64_t(t), 0});
        while (!heap.empty()) {
            auto [key, i] = heap.top();
            heap.pop();
            const size_t t = size_t(key & 0xFF);
            const std::vector<Event>& events = f.song.patinfo[t].events;
            sink.store(sink.ring(), true, reinterpret_cast<const uint8_t*>(&events[i]),
                       int16_t(f.song.trkinfo[t].port), sizeof(Event));
            if (events[i + 1].status != DATA_END)
                heap.push({uint64_t(events[i + 1].time) << 8 | (key & 0xFF), i + 1});
        }
        benchmark::DoNotOptimize(sink.stored);
    }
    if (sink.stored != song_events(f.song)) state.SkipWithError("merge lost events");
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sink.stored));
}
BENCHMARK(BM_KWayMerge64FullTracks)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace bench_engine
