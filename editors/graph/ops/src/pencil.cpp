/*
 * Holds a freehand drawing as one value per pixel column and writes it back into the track.
 * build_columns fills the columns from the page's points, stroke and set overwrite some of them
 * and widen the drawn range, and write_columns turns only that range into events. Velocities are
 * changed on the existing notes, while the other kinds have their events in the stretch replaced.
 */
#include "graph/pencil.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace virella::graph {

uint32_t Columns::tick_of(int column) const {
    return start + uint32_t(std::trunc(double(column) * ticks_per_pixel));
}

void Columns::set(int column, int value) {
    if (column < 0 || column >= width) return;
    values[size_t(column)] = int16_t(value);
    drawn_low = std::min(drawn_low, column);
    drawn_high = std::max(drawn_high, column);
}

void Columns::stroke(int x0, int y0, int x1, int y1, const std::function<int(int y)>& value_at) {
    const int step = x1 >= x0 ? 1 : -1;
    const int span = std::abs(x1 - x0);
    for (int i = 0; i <= span; ++i) {
        const int x = x0 + i * step;
        // Interpolates in whole pixels so that a fast drag leaves no column out: from (10,0) to
        // (14,10) the rows are 0, 2, 5, 7 and 10. A click without movement has span 0 and takes
        // y1, which also avoids dividing by zero.
        const int y = span == 0 ? y1 : y0 + (y1 - y0) * i / span;
        set(x, value_at(y));
    }
}

Columns build_columns(const std::vector<Point>& points, const kit::Page& page, int width) {
    Columns c;
    c.width = std::max(width, 1);
    c.start = page.start;
    c.end = page.end;
    c.values.assign(size_t(c.width) + 100, 0);
    c.ticks_per_pixel = double(page.end - page.start) / double(c.width);
    size_t p = 0;
    int16_t value = 0;
    for (int j = 0; j < c.width; ++j) {
        const double at = double(j) * c.ticks_per_pixel;
        while (p < points.size() && double(points[p].offset) <= at) value = points[p++].value;
        c.values[size_t(j)] = value;
    }
    return c;
}

namespace {

Msg write_velocities(Song& song, const Target& target, const Columns& c) {
    std::vector<Event>& events = song.patinfo[size_t(target.track)].events;
    const size_t first = find_event_at(song.patinfo[size_t(target.track)], c.start);
    for (size_t i = first; i + 1 < events.size() && events[i].time <= c.end; ++i) {
        if (!is_note_on(events[i])) continue;
        // A note takes the value of the column after the one its tick falls in, held to the last
        // column: at 4 ticks per pixel, a note 10 ticks into the page reads column 3.
        const int column = std::min(
            int(std::trunc(double(events[i].time - c.start) / c.ticks_per_pixel)) + 1, c.width - 1);
        if (column < c.drawn_low || column > c.drawn_high) continue;
        // The floor is 1 because a note-on with velocity 0 means note-off.
        events[i].data2 = uint8_t(std::clamp<int>(c.values[size_t(column)], 1, 127));
    }
    return Msg::none;
}

} // namespace

Msg write_columns(Song& song, const Target& target, const Columns& c) {
    if (!c.drawn()) return Msg::none;
    if (target.kind == Kind::velocity) return write_velocities(song, target, c);
    const uint32_t from = c.tick_of(c.drawn_low);
    // The stretch runs to the tick before the next column: at 4 ticks per pixel from tick 0,
    // columns 2 to 4 cover ticks 8 to 19. When several columns share a tick, that could land
    // before from, hence the max.
    const uint32_t to =
        c.drawn_high + 1 < c.width ? std::max(from, c.tick_of(c.drawn_high + 1) - 1) : c.end;
    const std::vector<Event>& old = song.patinfo[size_t(target.track)].events;
    std::optional<int> after; // the value in force at the end of the stretch
    bool event_after = false; // an event of the kind right after the stretch
    std::vector<Event> kept;
    kept.reserve(old.size() + size_t(c.drawn_high - c.drawn_low) + 2);
    for (size_t i = 0; i + 1 < old.size(); ++i) {
        const Event& e = old[i];
        const bool match = matches(target, e);
        if (match && e.time <= to) after = value_of(target, e);
        if (match && to != UINT32_MAX && e.time == to + 1) event_after = true;
        if (!(match && e.time >= from && e.time <= to)) kept.push_back(e);
    }
    std::vector<Event> added;
    std::optional<int> last;
    for (int j = c.drawn_low; j <= c.drawn_high; ++j) {
        const uint32_t t = c.tick_of(j);
        const int v = c.values[size_t(j)];
        // Only changes of value become events, so a flat line gives a single event at its start.
        if (t < from || t > to || (last && *last == v)) continue;
        added.push_back(make_event(target, t, v));
        last = v;
    }
    // Puts the old value back just past the stretch, so that the drawing doesn't alter what
    // follows. This is not needed when an event of the kind already stands there or the drawn line
    // ends on that value.
    if (after && last && *after != *last && !event_after && to != UINT32_MAX)
        added.push_back(make_event(target, to + 1, *after));
    std::vector<Event> merged;
    merged.reserve(kept.size() + added.size() + 1);
    // Each new event goes after the kept events of the same time.
    std::merge(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(merged),
               [](const Event& a, const Event& b) { return a.time < b.time; });
    // Copied now because old refers to the track's own list, which the replacement below changes.
    const Event end = old.back();
    merged.push_back(end);
    const Msg m = replace_track_events(song, target.track, std::move(merged));
    if (m != Msg::none) return m;
    // The end moves on to the bar after the last event, never back.
    normalise_track_end(song, target.track);
    Event& now = song.patinfo[size_t(target.track)].events.back();
    now.time = std::max(now.time, end.time);
    return Msg::none;
}

} // namespace virella::graph
