/*
 * Smooths a run of controller-like events by replacing them with samples of a cubic B-spline.
 * smooth collects the target's events in scope as points, smooth_points computes the curve, and
 * the samples that bring a new value become events again. Here the points' offsets hold absolute
 * ticks, not distances from a page start.
 */
#include "graph/tools.h"

#include <algorithm>
#include <cmath>

namespace virella::graph {

std::vector<Point> smooth_points(const std::vector<Point>& in) {
    std::vector<Point> out;
    if (in.size() < 2) return out;
    std::vector<Point> p;
    p.reserve(in.size() + 2);
    // Both end points are doubled so that the first and last segments also have the four control
    // points blend needs.
    p.push_back(in.front());
    p.insert(p.end(), in.begin(), in.end());
    p.push_back(in.back());
    out.push_back(p[0]);
    // The four weights add up to 1. At t = 0 they are 1/6, 2/3, 1/6 and 0, so the values 10, 10,
    // 43 give 15.5, cut to 15.
    auto blend = [](double t, double a, double b, double c, double d) {
        const double b0 = (1 - t) * (1 - t) * (1 - t) / 6;
        const double b1 = t * t * t / 2 - t * t + 2.0 / 3;
        const double b2 = -t * t * t / 2 + t * t / 2 + t / 2 + 1.0 / 6;
        const double b3 = t * t * t / 6;
        return std::trunc(b0 * a + b1 * b + b2 * c + b3 * d);
    };
    for (size_t j = 1; j + 2 < p.size(); ++j)
        for (double t : {0.0, 0.5, 1.0}) {
            const double offset =
                blend(t, p[j - 1].offset, p[j].offset, p[j + 1].offset, p[j + 2].offset);
            const double value =
                blend(t, p[j - 1].value, p[j].value, p[j + 1].value, p[j + 2].value);
            out.push_back({uint32_t(std::max(offset, 0.0)), int16_t(value), -1});
        }
    return out;
}

int smooth(Song& song, const Target& target, const editing::EditScope& scope) {
    const editing::RegionList& regions = scope.regions;
    if (regions.count == 0) return 0;
    const uint32_t from = regions.earliest_start(), to = regions.first_region_end();
    const std::vector<Event>& events = song.patinfo[size_t(target.track)].events;
    const editing::ScopeTest in_scope(song, scope);
    std::vector<Point> points;
    std::vector<bool> taken(events.size(), false);
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const Event& e = events[i];
        if (e.time < from || e.time > to || !matches(target, e) || !in_scope(events, i)) continue;
        points.push_back({e.time, int16_t(value_of(target, e)), int32_t(i)});
        taken[i] = true;
    }
    const std::vector<Point> curve = smooth_points(points);
    // n points give 3 x (n - 1) + 1 samples, so 3 points make 7 and are left alone, while 4 make
    // 10 and go on.
    if (curve.size() < 8) return 0;
    // Only the smoothed region's events are replaced: the other regions keep theirs.
    std::vector<Event> out;
    out.reserve(events.size() + curve.size());
    for (size_t i = 0; i + 1 < events.size(); ++i)
        if (!taken[i]) out.push_back(events[i]);
    int added = 0;
    for (size_t k = 0; k < curve.size(); ++k) {
        // One segment's last sample coincides with the next one's first, so this also drops those
        // doubles.
        if (k > 0 && curve[k].value == curve[k - 1].value) continue;
        if (curve[k].offset < from || curve[k].offset > to) continue;
        out.push_back(make_event(target, curve[k].offset, curve[k].value));
        ++added;
    }
    // The sort must be stable: at equal ticks the kept events stay ahead of the new ones. The
    // track's last event is appended afterwards so that it remains last.
    std::stable_sort(out.begin(), out.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    out.push_back(events.back());
    if (replace_track_events(song, target.track, std::move(out)) != Msg::none) return 0;
    return added + int(points.size());
}

} // namespace virella::graph
