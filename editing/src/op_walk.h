// What the transforming operations share: the walk over the events in scope of the selected
// tracks and the finish of every touched track.
#pragma once
#include "editing/operations.h"
#include "editing/track_ops.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace virella::editing::detail {

// The latest time an operation may give an event. It leaves room above for the end marker's
// bar line (a bar holds at most 255 whole notes' worth of beats, far below 2^24 ticks).
inline constexpr uint32_t kLatestTime = 0xFFFFFFFFu - (1u << 24);

// Calls fn(events, index) for each event in scope of the track, in order. Operations change
// times and data in place; the array's length stays.
template <class Fn> void for_each_in_scope(Song& song, int track, const EditScope& scope, Fn&& fn) {
    const ScopeTest in(song, scope);
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    for (size_t i = 0; i + 1 < ev.size(); ++i)
        if (in(ev, i)) fn(ev, i);
}

// Calls fn(index, in_scope) for every event of the array but the last, in order, with whether
// the event is in scope as it stands when reached. The common scopes (no filter with no region
// or one) get loops of their own, free of the per-event filter call. fn may change the event
// and later ones, and may write earlier ones. Each loop has fn inlined into it.
template <class Fn>
[[gnu::flatten]] void walk_events(const Song& song, std::vector<Event>& ev, const EditScope& scope,
                                  Fn&& fn) {
    const ScopeTest in(song, scope);
    const size_t last = ev.empty() ? 0 : ev.size() - 1;
    const RegionList& r = in.regions();
    auto plain = [](const Event& e) { return e.status != DATA_END && !is_marked(e); };
    if (in.every_event() && r.count == 0) {
        for (size_t i = 0; i < last; ++i) fn(i, plain(ev[i]));
    } else if (in.every_event() && r.count == 1) {
        const uint32_t from = r.start[0], to = r.end[0];
        for (size_t i = 0; i < last; ++i) {
            const Event& e = ev[i];
            fn(i, plain(e) && e.time >= from && e.time <= to);
        }
    } else {
        for (size_t i = 0; i < last; ++i) fn(i, in(ev, i));
    }
}

// A set of event indices of one track, kept from track to track so that its storage is
// allocated once for an operation.
class IndexSet {
  public:
    void reset(size_t size) { words_.assign((size + 63) / 64, 0); }
    void add(size_t i) { words_[i / 64] |= uint64_t(1) << (i % 64); }
    // Whether i is in the set; takes it out.
    bool take(size_t i) {
        uint64_t& w = words_[i / 64];
        const uint64_t bit = uint64_t(1) << (i % 64);
        if (!(w & bit)) return false;
        w &= ~bit;
        return true;
    }

  private:
    std::vector<uint64_t> words_;
};

// An event as one 64-bit word, byte 0 (the status) lowest, for the walks that read, compare
// and write many events: one load and one store each, the fields taken out by shifts.
struct EventWord {
    uint64_t w;

    static EventWord of(const Event& e) {
        uint64_t w;
        std::memcpy(&w, &e, sizeof w);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        return {w};
    }
    void store(Event& e) const {
        uint64_t x = w;
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
        std::memcpy(static_cast<void*>(&e), &x, sizeof x); // Event is trivially copyable
    }
    uint8_t status() const { return uint8_t(w); }
    uint32_t time() const { return uint32_t(w >> 8); }
    uint8_t data1() const { return uint8_t(w >> 40); }
    uint8_t data2() const { return uint8_t(w >> 48); }
    void set_time(uint32_t t) { w = (w & ~(uint64_t(0xFFFFFFFFu) << 8)) | uint64_t(t) << 8; }

    bool note_on() const { return (w & 0xF0) == 0x90 && data2() != 0; }
    bool note_off() const { return (w & 0xF0) == 0x80 || ((w & 0xF0) == 0x90 && data2() == 0); }
    // Whether b is a note-off of this note-on's channel and key.
    bool ended_by(EventWord b) const {
        return ((w ^ b.w) & 0x0000'FF00'0000'000Fu) == 0 && b.note_off();
    }
    // The order of the sort: by time, DATA_END after everything (its time above every other
    // as a 33rd bit, which leaves two end markers by their times).
    uint64_t key() const { return time() | uint64_t(status() == DATA_END) << 32; }
};
static_assert(sizeof(EventWord) == sizeof(Event) && std::is_trivially_copyable_v<Event>);

// What a walk learnt of a track's order: whether it is sorted, and whether a note-on came right
// before a note-off of its channel and key at the same tick.
struct TrackOrder {
    bool sorted;
    bool pairs;
};

// The time order of a track kept during a walk that settles its events in index order: each
// settled event is moved back among the settled ones before it (a stable insertion sort, as
// the events come). Past a budget of moves it gives up and the finish sorts the whole track.
// It also notes whether a note-on may have come right before a note-off of its key at the same
// tick, the only place where tidying exchanges events after the sort. The latest settled event
// is kept at hand, so that the common step, an event no earlier than it, reads no memory.
class OrderKeeper {
  public:
    explicit OrderKeeper(size_t budget) : left_(ptrdiff_t(budget)) {}

    // Stores x as ev[i] and settles it; ev[0..i-1] are settled, in order.
    void place(Event* ev, size_t i, Event x) { place(ev, i, EventWord::of(x)); }
    void place(Event* ev, size_t i, EventWord x) { place(ev, i, x, x.key()); }
    // The same, k being x.key() (a note's time).
    void place(Event* ev, size_t i, EventWord x, uint64_t k) {
        if (k < last_key_) {
            insert(ev, i, x, k);
            return;
        }
        x.store(ev[i]);
        if (i > 0) pairs_ |= pair(last_, x);
        last_ = x;
        last_key_ = k;
    }
    TrackOrder result() const { return {left_ >= 0, pairs_}; }

    static bool before(const Event& a, const Event& b) {
        return EventWord::of(a).key() < EventWord::of(b).key();
    }

  private:
    // Moves x back from i to its place among ev[0..i-1], one place at a time; ev[i - 1] is
    // later. The latest settled event stays the one now at i.
    void insert(Event* ev, size_t i, EventWord x, uint64_t k) {
        if (left_ < 0) {
            x.store(ev[i]); // given up: the finish sorts
            return;
        }
        size_t j = i;
        EventWord before = last_;
        for (;;) {
            before.store(ev[j]);
            --j;
            --left_;
            if (j == 0) break;
            before = EventWord::of(ev[j - 1]);
            if (k >= before.key() || left_ < 0) break;
        }
        x.store(ev[j]);
        if (j > 0) pairs_ |= pair(before, x);
        pairs_ |= pair(x, EventWord::of(ev[j + 1]));
    }

    // Whether a may be a note-on right before a note-off b of its channel and key at the same
    // tick: their times, keys and statuses but for the bit that tells 0x8n from 0x9n are the
    // same. Every such pair passes, and few others do (which only costs the finish a pass that
    // exchanges nothing).
    static bool pair(EventWord a, EventWord b) {
        return ((a.w ^ b.w) & 0x0000'FFFF'FFFF'FFEFu) == 0; // status but bit 4, time, data1
    }

    ptrdiff_t left_;        // moves left before giving up
    EventWord last_{0};     // the latest settled event
    uint64_t last_key_ = 0; // and its key
    bool pairs_ = false;
};

// Ends the tidying of a track whose events all went through an OrderKeeper but its DATA_END
// (which is last): sorts it when the keeper gave up, puts note-offs before note-ons where
// needed, drops stray end markers and sets the end. The result is tidy_track's.
void finish_tidy(Song& song, int track, TrackOrder order);

// Restores the processed marks of the track (when the operation sets any), tidies it when
// times changed, and marks the song changed.
enum class Marks : bool { none, set };
void finish_track(Song& song, int track, bool times_changed, Marks marks);

inline void finish_tracks(Song& song, const std::vector<int>& tracks, bool times_changed,
                          Marks marks = Marks::set) {
    for (int t : tracks) finish_track(song, t, times_changed, marks);
}

inline uint8_t with_channel(uint8_t status, uint8_t channel) {
    return uint8_t((status & 0xF0) | (channel & 0x0F));
}

} // namespace virella::editing::detail
