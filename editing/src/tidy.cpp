#include "editing/track_ops.h"

#include "op_walk.h"

#include <algorithm>
#include <array>

namespace virella::editing {

namespace {

bool is_note(const Event& e) {
    const uint8_t kind = e.status & 0xF0;
    return kind == 0x80 || kind == 0x90;
}

bool same_key(const Event& a, const Event& b) {
    return (a.status & 0x0F) == (b.status & 0x0F) && a.data1 == b.data1;
}

// Open notes per channel and key while the pass walks the track.
class OpenNotes {
  public:
    void step(const Event& e) {
        if (!is_note(e)) return;
        int8_t& n = open_[size_t(e.status & 0x0F) * 128 + (e.data1 & 0x7F)];
        if (is_note_on(e))
            n = int8_t(std::min(n + 1, 127));
        else if (n > 0)
            --n;
    }
    bool sounding(const Event& e) const {
        return open_[size_t(e.status & 0x0F) * 128 + (e.data1 & 0x7F)] > 0;
    }

  private:
    std::array<int8_t, 16 * 128> open_{};
};

bool before(const Event& a, const Event& b) {
    return detail::OrderKeeper::before(a, b);
}

// A stable insertion sort of all events but the last, for the small displacements a time edit
// leaves (and one pass of comparisons for a track in order); it gives up after `budget` moves.
// Every step keeps equal times in their order, so a stable sort after giving up ends as a
// stable sort from the start would.
bool sort_nearby(std::vector<Event>& ev, size_t budget) {
    size_t moves = 0;
    for (size_t i = 1; i + 1 < ev.size(); ++i) {
        if (!before(ev[i], ev[i - 1])) continue;
        const Event x = ev[i];
        size_t j = i;
        for (; j > 0 && before(x, ev[j - 1]) && moves <= budget; --j, ++moves) ev[j] = ev[j - 1];
        ev[j] = x;
        if (moves > budget) return false;
    }
    return true;
}

// A note that ends where the same key starts again: the note-off must come first, or the new
// note would be cut off at once and the old one would sound on. Only notes are concerned; a
// note-on followed by its own note-off (nothing sounding before) stays.
void order_note_offs(std::vector<Event>& ev) {
    OpenNotes open;
    for (size_t i = 0; i + 1 < ev.size() && ev[i].status != DATA_END; ++i) {
        Event& a = ev[i];
        Event& b = ev[i + 1];
        if (is_note_on(a) && is_note_off(b) && a.time == b.time && same_key(a, b) &&
            open.sounding(a)) {
            std::swap(a, b);
            open.step(ev[i]);
            open.step(ev[i + 1]);
            ++i;
            continue;
        }
        open.step(a);
    }
}

// End markers before the last one are spurious: the sort puts them just before the last,
// where they go, the last one kept. The end then moves to the bar line after the last event.
void finish_end(Song& song, int track) {
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    size_t strays = 0;
    while (strays + 2 <= ev.size() && ev[ev.size() - 2 - strays].status == DATA_END) ++strays;
    if (strays) ev.erase(ev.end() - 1 - long(strays), ev.end() - 1);
    if (ev.size() > 1) {
        const uint32_t last = ev[ev.size() - 2].time;
        if (ev.back().time < last) ev.back().time = last;
    }
    normalise_track_end(song, track);
}

} // namespace

void tidy_events(std::vector<Event>& ev) {
    if (ev.size() < 2) return;
    // Sort every event but the end marker; a stray end marker inside goes to the end.
    // Most edits leave most tracks in order or nearly: events move a few places at most.
    if (!sort_nearby(ev, 4 * ev.size())) std::stable_sort(ev.begin(), ev.end() - 1, before);
    order_note_offs(ev);
}

void detail::finish_tidy(Song& song, int track, TrackOrder order) {
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    if (ev.size() >= 2) {
        if (!order.sorted) std::stable_sort(ev.begin(), ev.end() - 1, before);
        // With no note-on right before a note-off of its key at the same tick, there is
        // nothing to exchange.
        if (!order.sorted || order.pairs) order_note_offs(ev);
    }
    finish_end(song, track);
}

void tidy_track(Song& song, int track) {
    std::vector<Event>& ev = song.patinfo[size_t(track)].events;
    if (ev.empty() || ev.back().status != DATA_END) {
        const uint32_t end = ev.empty() ? 0 : ev.back().time;
        ev.push_back(Event{DATA_END, end, 0, 0, 0});
    }
    tidy_events(ev);
    finish_end(song, track);
}

} // namespace virella::editing
