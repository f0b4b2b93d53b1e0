// The graph editors' tools on the events of one kind of one track that the region walk gives
// (inside the marked regions, or everywhere when none is marked, passing the event filter).
// Each returns how many events it changed, added or removed; 0 leaves the song as it was.
#pragma once
#include "editing/scope.h"
#include "graph/points.h"

#include <vector>

namespace virella::graph {

// v other than 0 becomes 128 - v; pitch bend on the raw 14-bit value: 0 becomes 16383.
int invert(Song& song, const Target& target, const editing::EditScope& scope);
// Counting the events from 0, those at 0, 4, 8 ... go unless their value is 0.
int thin(Song& song, const Target& target, const editing::EditScope& scope);
int delete_events(Song& song, const Target& target, const editing::EditScope& scope);
// v other than 0 becomes v + amount, within 1..127.
int shift(Song& song, const Target& target, const editing::EditScope& scope, int amount);
// v other than 0 becomes v x percent / 100 truncated, within 1..127; pitch bend: the centred
// value, within -8191..8191.
int scale(Song& song, const Target& target, const editing::EditScope& scope, int percent);
// Values outside lower..upper (ordered first) become the nearer bound; values of 0 stay,
// except for pitch bend, whose values are all limited.
int limit(Song& song, const Target& target, const editing::EditScope& scope, int lower, int upper);

// The uniform cubic B-spline through the points with the first and last doubled: one point
// for the start, then three per span (t = 0, 0.5, 1); empty for fewer than 2 points.
std::vector<Point> smooth_points(const std::vector<Point>& points);
// Smooths the events of the earliest marked region: they are replaced by the spline's points
// (where the value changes) when it gives 8 or more; needs a marked region.
int smooth(Song& song, const Target& target, const editing::EditScope& scope);

// The value grid's step: base x (1 + line unit / pixels between the values base and 2 x base);
// 0 (no grid) when those values are less than a pixel apart.
int value_grid_step(int base, int pixels_per_base, int line_unit);

} // namespace virella::graph
