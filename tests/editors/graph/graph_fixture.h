// Small songs for the graph tools: one track of events of one kind.
#pragma once
#include "model/song.h"

#include <vector>

namespace virella::test {

// Track 0 holding `events` then its DATA_END at `end`.
inline Song song_with(std::vector<Event> events, uint32_t end = 7680) {
    Song song;
    Event e;
    e.time = end;
    events.push_back(e);
    song.patinfo[0].events = std::move(events);
    return song;
}
inline Event cc(uint32_t time, uint8_t value, uint8_t number = 1, uint8_t channel = 0) {
    return Event{uint8_t(0xB0 | channel), time, number, value, 0};
}
inline Event note(uint32_t time, uint8_t velocity, uint8_t pitch = 60) {
    return Event{0x90, time, pitch, velocity, 0};
}
inline Event bend(uint32_t time, int raw) {
    return Event{0xE0, time, uint8_t(raw % 128), uint8_t(raw / 128), 0};
}
inline Event touch(uint32_t time, uint8_t value) {
    return Event{0xD0, time, value, 0, 0};
}

} // namespace virella::test
