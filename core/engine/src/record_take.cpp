// The steps of keeping a take: its end marker, the repair of notes left open, and the merges.
#include "editing/track_ops.h"
#include "engine/record.h"

#include <algorithm>
#include <array>

namespace virella::take {

namespace {

constexpr int kMaxRepairs = 100;

bool by_time(const Event& a, const Event& b) {
    return a.time < b.time;
}

// The events before the end marker and the marker's time.
std::span<const Event> body(std::span<const Event> events) {
    if (!events.empty() && events.back().status == DATA_END) return events.first(events.size() - 1);
    return events;
}

uint32_t end_time(std::span<const Event> events) {
    return events.empty() ? 0 : events.back().time;
}

// Marks to drop every event that keep() refuses, a note-on with its note-off.
std::vector<Event> filtered(std::span<const Event> events, auto keep) {
    std::span<const Event> b = body(events);
    std::vector<bool> drop(b.size(), false);
    for (size_t i = 0; i < b.size(); ++i) {
        if (is_note_off(b[i]) || keep(b[i])) continue;
        drop[i] = true;
        if (is_note_on(b[i])) {
            const size_t off = editing::matching_note_off(b, i);
            if (off != npos) drop[off] = true;
        }
    }
    std::vector<Event> out;
    for (size_t i = 0; i < b.size(); ++i)
        if (!drop[i]) out.push_back(b[i]);
    return out;
}

} // namespace

void place_end(std::vector<Event>& events) {
    if (!events.empty() && events.back().status == DATA_END) return;
    const auto end = std::find_if(events.begin(), events.end(),
                                  [](const Event& e) { return e.status == DATA_END; });
    if (end != events.end()) {
        events.erase(end + 1, events.end());
        return;
    }
    events.push_back(Event{DATA_END, end_time(events), 0, 0, 0});
}

Repair repair_hanging_notes(std::vector<Event>& events, const Song& song) {
    place_end(events);
    // Events of a take arrive in time order; one that does not is put in its place, keeping
    // the order of equal times, instead of losing the rest of the take.
    std::stable_sort(events.begin(), events.end() - 1, by_time);
    std::array<int, 16 * 128> open{};
    uint32_t latest = 0;
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        const Event& e = events[i];
        latest = std::max(latest, uint32_t(e.time));
        const size_t slot = size_t(e.status & 0x0F) * 128 + (e.data1 & 0x7F);
        if (is_note_on(e))
            ++open[slot];
        else if (is_note_off(e))
            --open[slot];
    }
    const uint16_t res = song.songinfo.resolution;
    const Bbt at = ticks_to_bbt(song.metermap, res, latest);
    const uint32_t repair_time = bar_start(song.metermap, res, at.bar + 1) - 1;
    events.pop_back();
    Repair r;
    for (int ch = 0; ch < 16 && !r.limit; ++ch)
        for (int key = 0; key < 128 && !r.limit; ++key)
            for (int& n = open[size_t(ch) * 128 + size_t(key)]; n > 0; --n) {
                if (r.added == kMaxRepairs) {
                    r.limit = true;
                    break;
                }
                events.push_back(Event{uint8_t(0x90 | ch), repair_time, uint8_t(key), 0, 0});
                ++r.added;
            }
    events.push_back(Event{DATA_END, repair_time, 0, 0, 0});
    return r;
}

std::vector<Event> plain_merge(std::span<const Event> track, std::span<const Event> take) {
    std::span<const Event> a = body(take), b = body(track);
    std::vector<Event> out;
    out.reserve(a.size() + b.size() + 1);
    // std::merge takes from the first range on equal keys: the take goes first.
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), by_time);
    out.push_back(Event{DATA_END, std::max(end_time(track), end_time(take)), 0, 0, 0});
    return out;
}

std::vector<Event> punch_merge(std::span<const Event> track, std::span<const Event> take,
                               uint32_t a, uint32_t b) {
    std::vector<Event> kept_track =
        filtered(track, [&](const Event& e) { return e.time < a || e.time > b; });
    std::vector<Event> kept_take =
        filtered(take, [&](const Event& e) { return e.time >= a && e.time <= b; });
    kept_track.push_back(Event{DATA_END, end_time(track), 0, 0, 0});
    kept_take.push_back(Event{DATA_END, end_time(take), 0, 0, 0});
    return plain_merge(kept_track, kept_take);
}

} // namespace virella::take
