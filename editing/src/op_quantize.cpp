#include "op_walk.h"

#include <algorithm>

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

// t / grid and t % grid for one grid over a whole walk, without a division per note (a division
// by a number known only at run time is the slowest step of the walk): with m = ceil(2^64 /
// grid), the high half of m * t is the quotient and the high half of (m * t mod 2^64) * grid the
// rest, exactly for every 32-bit t and grid.
class GridDivider {
  public:
    explicit GridDivider(uint32_t grid)
        : grid_(grid), magic_(grid > 1 ? ~uint64_t(0) / grid + 1 : 0) {}
    uint32_t grid() const { return grid_; }
    void divide(uint32_t t, uint32_t& q, uint32_t& r) const {
        if (grid_ <= 1) {
            q = t, r = 0;
            return;
        }
        using u128 = unsigned __int128;
        const uint64_t low = magic_ * t;
        q = uint32_t((u128(magic_) * t) >> 64);
        r = uint32_t((u128(low) * grid_) >> 64);
    }

  private:
    uint32_t grid_;
    uint64_t magic_;
};

// Moves t towards the nearest grid line, keeping `keep` percent of the distance; a tie goes
// down.
uint32_t snap(uint32_t t, const GridDivider& g, uint32_t keep) {
    const uint32_t grid = g.grid();
    uint32_t q, r;
    g.divide(t, q, r);
    const uint64_t base = uint64_t(q) * grid;
    // Both ways are worked out and one is chosen, which costs less than a branch that guesses
    // wrong for every other note. At full strength nothing of the distance is kept.
    const uint64_t down = keep ? base + (r * keep) / 100 : base;
    const uint64_t up = keep ? base + grid - ((grid - r) * keep) / 100 : base + grid;
    const uint64_t out = r <= grid / 2 ? down : up;
    return uint32_t(std::min<uint64_t>(out, detail::kLatestTime));
}

inline void quantize_note(std::vector<Event>& ev, size_t on, const GridDivider& grid, uint32_t keep,
                          QuantizeMethod method) {
    const uint32_t t = ev[on].time;
    const uint32_t moved = snap(t, grid, keep);
    const size_t off = editing::matching_note_off(ev, on);
    ev[on].time = moved;
    if (off == npos) return;
    switch (method) {
    case QuantizeMethod::note_coherent:
        ev[off].time = uint32_t(int64_t(ev[off].time) + int64_t(moved) - int64_t(t));
        break;
    case QuantizeMethod::note_on_only:
        break;
    case QuantizeMethod::duration: {
        uint64_t end = snap(ev[off].time, grid, keep);
        if (end <= moved) end += grid.grid();
        ev[off].time = uint32_t(std::min<uint64_t>(end - 1, detail::kLatestTime));
        break;
    }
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

} // namespace

Msg quantize(Song& song, const EditScope& scope, const QuantizeParams& p) {
    if (p.strength < 1 || p.strength > 100 || p.other > 999 || p.grid > QuantizeGrid::other ||
        p.method > QuantizeMethod::duration)
        return Msg::out_of_range;
    const uint32_t grid = quantize_grid(p.grid, p.other, song.songinfo.resolution);
    const std::vector<int> tracks = selected_tracks(song);
    const uint32_t keep = 100u - p.strength;
    const GridDivider divider(std::max<uint32_t>(grid, 1));
    for (int t : tracks) {
        std::vector<Event>& ev = song.patinfo[size_t(t)].events;
        if (ev.empty() || ev.back().status != DATA_END) {
            quantize_then_tidy(song, t, scope, grid ? &divider : nullptr, keep, p.method);
            continue;
        }
        // A note-on only moves its own note-off, which lies later: once the walk has passed an
        // event it is settled, so the sort follows the walk.
        detail::OrderKeeper order(4 * ev.size());
        detail::walk_events(song, ev, scope, [&](size_t i, bool in) {
            if (grid && in && is_note_on(ev[i])) quantize_note(ev, i, divider, keep, p.method);
            order.place(ev.data(), i);
        });
        detail::finish_tidy(song, t, order);
        song.changed = true;
    }
    return Msg::none;
}

} // namespace virella::editing
