#include "op_walk.h"

#include <algorithm>
#include <new>

namespace virella::editing {

uint32_t quantize_grid(QuantizeGrid grid, uint16_t other, uint16_t resolution) {
    const uint32_t r = resolution;
    switch (grid) {
    case QuantizeGrid::n32:
        return r / 8;
    case QuantizeGrid::n32t:
        return r / 12;
    case QuantizeGrid::n16:
        return r / 4;
    case QuantizeGrid::n16t:
        return r / 6;
    case QuantizeGrid::n8:
        return r / 2;
    case QuantizeGrid::n8t:
        return r / 3;
    case QuantizeGrid::n4:
        return r;
    case QuantizeGrid::n4t:
        return 2 * r / 3;
    case QuantizeGrid::n2:
        return 2 * r;
    case QuantizeGrid::n2t:
        return 4 * r / 3;
    case QuantizeGrid::n1:
        return 4 * r;
    case QuantizeGrid::other:
        return other;
    }
    return 0;
}

namespace {

// t % grid for one grid over a whole walk, without a division per note (a division by a number
// known only at run time is the slowest step of the walk): with m = ceil(2^64 / grid), the high
// half of (m * t mod 2^64) * grid is the rest, exactly for every 32-bit t and grid. A grid of 1
// takes m = 0, which gives the rest 0.
class GridDivider {
  public:
    explicit GridDivider(uint32_t grid)
        : grid_(grid), half_(grid / 2), magic_(grid > 1 ? ~uint64_t(0) / grid + 1 : 0) {}
    uint32_t grid() const { return grid_; }
    uint32_t half() const { return half_; }
    uint32_t rest(uint32_t t) const {
        using u128 = unsigned __int128;
        return uint32_t((u128(magic_ * t) * grid_) >> 64);
    }

  private:
    uint32_t grid_, half_;
    uint64_t magic_;
};

uint32_t clamped(uint64_t t) {
    return uint32_t(std::min<uint64_t>(t, detail::kLatestTime));
}

// Moves t towards the nearest grid line, keeping `keep` percent of the distance; a tie goes
// down.
uint32_t snap(uint32_t t, const GridDivider& g, uint32_t keep) {
    const uint32_t grid = g.grid();
    const uint32_t r = g.rest(t);
    const uint64_t base = t - r;
    // Both ways are worked out and one is chosen, which costs less than a branch that guesses
    // wrong for every other note. At full strength nothing of the distance is kept.
    const uint64_t down = keep ? base + (r * keep) / 100 : base;
    const uint64_t up = keep ? base + grid - ((grid - r) * keep) / 100 : base + grid;
    return clamped(r <= g.half() ? down : up);
}

// The new time of a note-off at `off` whose note-on moved from t to `moved`.
template <QuantizeMethod M>
uint32_t note_end(uint32_t off, uint32_t t, uint32_t moved, const GridDivider& grid,
                  uint32_t keep) {
    if constexpr (M == QuantizeMethod::note_coherent) {
        return off + (moved - t); // by the same amount, in 32-bit arithmetic
    } else if constexpr (M == QuantizeMethod::duration) {
        uint64_t end = snap(off, grid, keep);
        if (end <= moved) end += grid.grid();
        return clamped(end - 1);
    } else {
        return off;
    }
}

inline void quantize_note(std::vector<Event>& ev, size_t on, const GridDivider& grid, uint32_t keep,
                          QuantizeMethod method) {
    const uint32_t t = ev[on].time;
    const uint32_t moved = snap(t, grid, keep);
    const size_t off = editing::matching_note_off(ev, on);
    ev[on].time = moved;
    if (off == npos) return;
    uint32_t& end = ev[off].time;
    switch (method) {
    case QuantizeMethod::note_coherent:
        end = note_end<QuantizeMethod::note_coherent>(end, t, moved, grid, keep);
        break;
    case QuantizeMethod::note_on_only:
        break;
    case QuantizeMethod::duration:
        end = note_end<QuantizeMethod::duration>(end, t, moved, grid, keep);
        break;
    }
}

// A track without its end marker: quantized, then tidied as a whole.
void quantize_then_tidy(Song& song, int track, const EditScope& scope, const GridDivider* grid,
                        uint32_t keep, QuantizeMethod method) {
    if (grid)
        detail::for_each_in_scope(song, track, scope, [&](std::vector<Event>& ev, size_t i) {
            if (is_note_on(ev[i])) quantize_note(ev, i, *grid, keep, method);
        });
    detail::finish_track(song, track, true, detail::Marks::none);
}

// How a note-on was quantized, kept until the walk reaches its note-off.
struct NoteMove {
    uint32_t from, to;
    bool moved; // false for a note-on out of scope, whose note-off stays
};

// The notes sounding at a point of the walk, per channel and key, latest first: a note-off ends
// the latest note-on of its channel and key still sounding (which is the note-off that note-on's
// own search for its note-off finds), so a walk learns each note-off's note-on when it reaches
// the note-off, in one step however many notes sound. Its storage lasts from track to track.
class SoundingNotes {
  public:
    // Room for `notes` notes sounding at once, so that no walk allocates. May throw bad_alloc.
    void reserve(size_t notes) {
        latest_.assign(kSlots, kNone);
        notes_.reserve(notes);
    }

    // Nothing sounds: at the start of a track and at an end marker, past which no note-off is
    // looked for.
    void clear() {
        std::fill(latest_.begin(), latest_.end(), kNone);
        notes_.clear();
        free_ = kNone;
    }
    void start(detail::EventWord on, NoteMove move) {
        uint32_t n = free_;
        if (n != kNone)
            free_ = notes_[n].below;
        else
            n = uint32_t(notes_.size()), notes_.emplace_back();
        uint32_t& top = latest_[slot(on)];
        notes_[n] = Note{move, top};
        top = n;
    }
    // The note the note-off ends; false when none sounds.
    bool end(detail::EventWord off, NoteMove& move) {
        uint32_t& top = latest_[slot(off)];
        const uint32_t n = top;
        if (n == kNone) return false;
        move = notes_[n].move;
        top = notes_[n].below;
        notes_[n].below = free_;
        free_ = n;
        return true;
    }

  private:
    struct Note {
        NoteMove move;
        uint32_t below; // the note of the same slot started before, or the next free one
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kSlots = 16 * 256;
    static size_t slot(detail::EventWord e) { return size_t(e.status() & 0x0F) << 8 | e.data1(); }

    std::vector<uint32_t> latest_;
    std::vector<Note> notes_;
    uint32_t free_ = kNone;
};

// Quantizes the note-ons of a track ending with its DATA_END for which in(time, index) holds, in
// one walk: each note-on when reached, and its note-off with it when it comes next, or else
// when the walk reaches it. Events after the walk are as they were, so each note-on's scope and
// note-off are those of the events as they stand. Every event settled goes into time order
// among those before it.
template <QuantizeMethod M, class In>
detail::TrackOrder quantize_track(std::vector<Event>& events, In in, const GridDivider& grid,
                                  uint32_t keep, SoundingNotes& sounding) {
    constexpr bool kMovesEnds = M != QuantizeMethod::note_on_only;
    Event* ev = events.data();
    const size_t last = events.size() - 1;
    detail::OrderKeeper order(4 * events.size());
    if (kMovesEnds) sounding.clear();
    for (size_t i = 0; i < last; ++i) {
        detail::EventWord e = detail::EventWord::of(ev[i]);
        if (e.note_on()) {
            const uint32_t t = e.time();
            const bool act = in(t, i);
            const uint32_t moved = act ? snap(t, grid, keep) : t;
            e.set_time(moved);
            detail::EventWord next = detail::EventWord::of(ev[i + 1]);
            if (e.ended_by(next)) {
                const uint32_t end =
                    act ? note_end<M>(next.time(), t, moved, grid, keep) : next.time();
                next.set_time(end);
                order.place(ev, i, e, moved);
                order.place(ev, i + 1, next, end);
                ++i;
                continue;
            }
            if (kMovesEnds) sounding.start(e, NoteMove{t, moved, act});
        } else if (kMovesEnds && e.note_off()) {
            NoteMove m;
            if (sounding.end(e, m) && m.moved)
                e.set_time(note_end<M>(e.time(), m.from, m.to, grid, keep));
        } else if (kMovesEnds && e.status() == DATA_END) {
            sounding.clear();
        }
        order.place(ev, i, e);
    }
    return order.result();
}

template <QuantizeMethod M>
detail::TrackOrder quantize_in_scope(const Song& song, std::vector<Event>& ev,
                                     const EditScope& scope, const GridDivider& grid, uint32_t keep,
                                     SoundingNotes& sounding) {
    // A note-on is neither marked nor an end marker, so with no filter the regions decide.
    const ScopeTest in(song, scope);
    const RegionList& r = in.regions();
    if (in.every_event() && r.count == 0)
        return quantize_track<M>(
            ev, [](uint32_t, size_t) { return true; }, grid, keep, sounding);
    if (in.every_event() && r.count == 1) {
        const uint32_t from = r.start[0], to = r.end[0];
        return quantize_track<M>(
            ev, [=](uint32_t time, size_t) { return time >= from && time <= to; }, grid, keep,
            sounding);
    }
    return quantize_track<M>(
        ev, [&](uint32_t, size_t i) { return in(ev, i); }, grid, keep, sounding);
}

} // namespace

Msg quantize(Song& song, const EditScope& scope, const QuantizeParams& p) {
    if (p.strength < 1 || p.strength > 100 || p.other > 999 || p.grid > QuantizeGrid::other ||
        p.method > QuantizeMethod::duration)
        return Msg::out_of_range;
    const uint32_t grid = quantize_grid(p.grid, p.other, song.songinfo.resolution);
    const uint32_t keep = 100u - p.strength;
    const GridDivider divider(std::max<uint32_t>(grid, 1));
    std::vector<int> tracks;
    SoundingNotes sounding;
    try {
        tracks = selected_tracks(song);
        size_t largest = 0;
        for (int t : tracks) largest = std::max(largest, song.patinfo[size_t(t)].events.size());
        sounding.reserve(largest);
    } catch (const std::bad_alloc&) {
        return Msg::out_of_memory;
    }
    for (int t : tracks) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        if (ev.empty() || ev.back().status != DATA_END) {
            quantize_then_tidy(song, t, scope, grid ? &divider : nullptr, keep, p.method);
            continue;
        }
        detail::TrackOrder order;
        if (!grid) {
            detail::OrderKeeper keeper(4 * ev.size());
            for (size_t i = 0; i + 1 < ev.size(); ++i) keeper.place(ev.data(), i, ev[i]);
            order = keeper.result();
        } else if (p.method == QuantizeMethod::note_coherent) {
            order = quantize_in_scope<QuantizeMethod::note_coherent>(song, ev, scope, divider, keep,
                                                                     sounding);
        } else if (p.method == QuantizeMethod::note_on_only) {
            order = quantize_in_scope<QuantizeMethod::note_on_only>(song, ev, scope, divider, keep,
                                                                    sounding);
        } else {
            order = quantize_in_scope<QuantizeMethod::duration>(song, ev, scope, divider, keep,
                                                                sounding);
        }
        detail::finish_tidy(song, t, order);
        song.changed = true;
    }
    return Msg::none;
}

} // namespace virella::editing
