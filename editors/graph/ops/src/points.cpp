/*
 * Turns a page of the song into points for the graph, with offsets counted from the page start.
 * Track events and tempo entries take separate paths, but both add edge points so that the line
 * spans the whole page. A point's last field is the index of its event or entry, or -1 for an edge
 * point, which has none.
 */
#include "graph/points.h"

#include "model/conductor.h"

namespace virella::graph {

std::vector<Point> build_points(const Song& song, const Target& target, const kit::Page& page) {
    std::vector<Point> out;
    const std::vector<Event>& events = song.patinfo[size_t(target.track)].events;
    const size_t first = find_event_at(song.patinfo[size_t(target.track)], page.start);
    if (target.kind != Kind::velocity) {
        // Looks back for the value already in force at the page start. Velocities skip this, since
        // one note's velocity does not carry on to the next.
        for (size_t i = first; i-- > 0;) {
            if (!matches(target, events[i])) continue;
            out.push_back({0, int16_t(value_of(target, events[i])), -1});
            break;
        }
    }
    for (size_t i = first; i + 1 < events.size() && events[i].time <= page.end; ++i)
        if (matches(target, events[i]))
            out.push_back(
                {events[i].time - page.start, int16_t(value_of(target, events[i])), int32_t(i)});
    if (!out.empty()) out.push_back({page.end - page.start, out.back().value, -1});
    return out;
}

uint16_t tempo_at(const Song& song, uint32_t tick) {
    uint16_t tempo = song.conductor.first_tempo();
    if (tempo == 0) tempo = song.songinfo.tempo;
    for (const ConductorEvent& c : song.conductor.entries()) {
        // Relies on entries in time order; of several at one tick, the last wins.
        if (c.time > tick) break;
        if (c.kind == kTempo || c.kind == kTempoStep) tempo = c.value;
    }
    return tempo;
}

std::vector<Point> build_tempo_points(const Song& song, const kit::Page& page) {
    std::vector<Point> out;
    out.push_back({0, int16_t(tempo_at(song, page.start)), -1});
    const auto entries = song.conductor.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ConductorEvent& c = entries[i];
        if (c.time > page.end) break;
        // Steps get no point of their own, though tempo_at counts them for the values at both page
        // edges.
        if (c.kind == kTempo && c.time >= page.start)
            out.push_back({c.time - page.start, int16_t(c.value), int32_t(i)});
    }
    out.push_back({page.end - page.start, int16_t(tempo_at(song, page.end)), -1});
    return out;
}

} // namespace virella::graph
