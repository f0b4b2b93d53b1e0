// Tracks written note by note for the score tests, at 480 ticks per quarter note.
#pragma once
#include <model/event.h>
#include <model/metermap.h>
#include <score/score_model.h>

#include <algorithm>
#include <vector>

namespace virella::score::test {

inline constexpr uint16_t P = 480;

struct N {
    uint32_t on;
    uint32_t length;
    uint8_t pitch;
    uint8_t channel = 0;
};

// Note-ons and note-offs in time order, DATA_END after the last.
inline std::vector<Event> track_of(std::initializer_list<N> notes) {
    std::vector<Event> ev;
    uint32_t end = 0;
    for (const N& n : notes) {
        ev.push_back(Event{uint8_t(0x90 | n.channel), n.on, n.pitch, 100, 0});
        ev.push_back(Event{uint8_t(0x80 | n.channel), n.on + n.length, n.pitch, 0, 0});
        end = std::max(end, n.on + n.length);
    }
    std::stable_sort(ev.begin(), ev.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    ev.push_back(Event{DATA_END, end, 0, 0, 0});
    return ev;
}

inline MeterMap meter(uint16_t beats, uint16_t unit) {
    MeterMap m;
    m.reset(beats, unit);
    return m;
}

} // namespace virella::score::test
