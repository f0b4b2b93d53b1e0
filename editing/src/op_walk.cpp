#include "op_walk.h"

#include <algorithm>

namespace virella::editing::detail {

namespace {

bool earlier(const Event& a, const Event& b) {
    if ((a.status == DATA_END) != (b.status == DATA_END)) return b.status == DATA_END;
    return a.time < b.time;
}

// A stable insertion sort of all events but the last, for the small displacements a time edit
// leaves; it gives up after `budget` moves. Every step keeps equal times in their order, so a
// stable sort after giving up ends as a stable sort from the start would.
bool sort_nearby(std::vector<Event>& ev, size_t budget) {
    size_t moves = 0;
    for (size_t i = 1; i + 1 < ev.size(); ++i) {
        if (!earlier(ev[i], ev[i - 1])) continue;
        const Event x = ev[i];
        size_t j = i;
        for (; j > 0 && earlier(x, ev[j - 1]) && moves <= budget; --j, ++moves) ev[j] = ev[j - 1];
        ev[j] = x;
        if (moves > budget) return false;
    }
    return true;
}

} // namespace

void finish_track(Song& song, int track, bool times_changed, Marks marks) {
    if (marks == Marks::set) restore_marks(song, track);
    if (times_changed) {
        // Sorted here first, tidying finds the order in place and does the rest.
        std::vector<Event>& ev = song.patinfo[size_t(track)].events;
        if (ev.size() > 2 && !sort_nearby(ev, 4 * ev.size()))
            std::stable_sort(ev.begin(), ev.end() - 1, earlier);
        editing::tidy_track(song, track);
    }
    song.changed = true;
}

} // namespace virella::editing::detail
