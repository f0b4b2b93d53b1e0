// The point list of a page: what the graph draws and the pencil starts from.
#pragma once
#include "graph/kinds.h"
#include "kit/page.h"
#include "model/song.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace virella::graph {

struct Point {
    uint32_t offset = 0; // ticks from the page start
    int16_t value = 0;
    // The event's index in the track, or the tempo entry's in the conductor; -1 for the
    // points the list adds (the value carried in, the closing point).
    int32_t index = -1;
    bool operator==(const Point&) const = default;
};

// Controllers, after touch, pitch bend: the value in force at the page start (when an event
// came before it), every matching event of the page, and a closing point at the page end with
// the last value. Velocity: every note-on of the page and the closing point. Empty when the
// page has nothing to draw.
std::vector<Point> build_points(const Song& song, const Target& target, const kit::Page& page);

// The tempo in force at a tick: the last tempo point or step at or before it (the song's
// tempo when the map has none).
uint16_t tempo_at(const Song& song, uint32_t tick);
// The tempo at the page start, every tempo point of the page and the tempo at the page end.
std::vector<Point> build_tempo_points(const Song& song, const kit::Page& page);

} // namespace virella::graph
