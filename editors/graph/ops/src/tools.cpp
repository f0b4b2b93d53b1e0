/*
 * Applies the value tools to the events of one target that lie in the edit scope. Tools that
 * change values go through for_each_in_scope, which edits in place because no event moves in time;
 * tools that remove events go through remove_in_scope, which builds a new list and hands it to the
 * track. Each returns how many events it changed or removed, so 0 means the song is as before.
 */
#include "graph/tools.h"

#include <algorithm>
#include <functional>

namespace virella::graph {

using editing::EditScope;
using editing::ScopeTest;

namespace {

// Calls change(event) for each event of the target in scope; counts the true answers.
int for_each_in_scope(Song& song, const Target& target, const EditScope& scope,
                      const std::function<bool(Event&)>& change) {
    std::vector<Event>& events = song.patinfo[size_t(target.track)].events;
    const ScopeTest in_scope(song, scope);
    int changed = 0;
    // The loop stops before the last event, which closes the track and is not a value.
    for (size_t i = 0; i + 1 < events.size(); ++i)
        if (matches(target, events[i]) && in_scope(events, i) && change(events[i])) ++changed;
    return changed;
}

// Removes the events of the target in scope for which doomed(event, count) holds, count being
// the event's number among those in scope.
int remove_in_scope(Song& song, const Target& target, const EditScope& scope,
                    const std::function<bool(const Event&, int)>& doomed) {
    const std::vector<Event>& events = song.patinfo[size_t(target.track)].events;
    const ScopeTest in_scope(song, scope);
    std::vector<Event> kept;
    kept.reserve(events.size());
    int count = 0, removed = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const bool candidate =
            i + 1 < events.size() && matches(target, events[i]) && in_scope(events, i);
        // count advances only for candidates, since && skips the call for the others; thin relies
        // on this numbering.
        if (candidate && doomed(events[i], count++)) {
            ++removed;
            continue;
        }
        kept.push_back(events[i]);
    }
    if (removed) replace_track_events(song, target.track, std::move(kept));
    return removed;
}

bool store(const Target& target, Event& e, int value) {
    // An event that already has the value does not count as changed.
    if (value_of(target, e) == value) return false;
    set_value(target, e, value);
    return true;
}

} // namespace

int invert(Song& song, const Target& target, const EditScope& scope) {
    return for_each_in_scope(song, target, scope, [&](Event& e) {
        if (target.kind == Kind::pitch_bend) {
            const int raw = bend_value(e) + 8192;
            // Mirrors the bend around its centre, so 1000 becomes -1000. The lowest bend, raw 0,
            // would give 16384, one past the range, and takes 16383 instead.
            return store(target, e, (raw == 0 ? 16383 : 16384 - raw) - 8192);
        }
        const int v = value_of(target, e);
        // 1 and 127 swap and 64 stays; 0 is left alone, as it would become 128.
        return v != 0 && store(target, e, 128 - v);
    });
}

int thin(Song& song, const Target& target, const EditScope& scope) {
    return remove_in_scope(song, target, scope, [&](const Event& e, int count) {
        // Drops the first of every four events in scope: of eight, numbers 0 and 4 go. An event
        // with value 0 is kept but still counted, so the rhythm of four does not slip.
        return count % 4 == 0 && value_of(target, e) != 0;
    });
}

int delete_events(Song& song, const Target& target, const EditScope& scope) {
    return remove_in_scope(song, target, scope, [](const Event&, int) { return true; });
}

int shift(Song& song, const Target& target, const EditScope& scope, int amount) {
    return for_each_in_scope(song, target, scope, [&](Event& e) {
        const int v = value_of(target, e);
        // A value of 0 stays 0, and no other value is brought down to 0: 5 shifted by -20 ends at
        // 1.
        return v != 0 && store(target, e, std::clamp(v + amount, 1, 127));
    });
}

int scale(Song& song, const Target& target, const EditScope& scope, int percent) {
    return for_each_in_scope(song, target, scope, [&](Event& e) {
        const int v = value_of(target, e);
        if (target.kind == Kind::pitch_bend)
            return store(target, e, std::clamp(v * percent / 100, -8191, 8191));
        // Whole-number arithmetic: 50 at 150 percent gives 75, and 100 gives 150, held to 127.
        return v != 0 && store(target, e, std::clamp(v * percent / 100, 1, 127));
    });
}

int limit(Song& song, const Target& target, const EditScope& scope, int lower, int upper) {
    if (lower > upper) std::swap(lower, upper);
    return for_each_in_scope(song, target, scope, [&](Event& e) {
        const int v = value_of(target, e);
        // For a bend, 0 is the centre and is limited like any other value; for the other kinds it
        // is left alone.
        if (v == 0 && target.kind != Kind::pitch_bend) return false;
        return store(target, e, std::clamp(v, lower, upper));
    });
}

int value_grid_step(int base, int pixels_per_base, int line_unit) {
    if (pixels_per_base < 1) return 0;
    // Picks the smallest multiple of base whose lines lie more than line_unit pixels apart. With
    // base 10 at 5 pixels and a line_unit of 16, the step is 40, or 20 pixels.
    return base * (1 + line_unit / pixels_per_base);
}

} // namespace virella::graph
