/*
 * Maps a target, a kind with its channel and controller number, onto channel events: which events
 * belong to it, where their value sits and how a new one is built. value_of and set_value look
 * only at the target's kind, not at the event's status, so callers test an event with matches
 * first. make_event ends in set_value, so new and edited events get the same clamping.
 */
#include "graph/kinds.h"

#include <algorithm>

namespace virella::graph {

const KindInfo& kind_info(Kind kind) {
    static const KindInfo table[] = {
        {"PitchBend", -8192, 8191, 1000, 507, 10},
        {"AfterTouch", 0, 127, 10, 508, 11},
        {"Controller", 0, 127, 10, 509, 11},
        {"Velocity", 0, 127, 10, 506, 7},
        {"Tempo", 0, 300, 20, 502, 6},
    };
    // Rows follow the numbers of Kind, which start at 1, so a new kind needs its row at the
    // matching place; a number outside 1 to 5 falls to the nearest end row.
    return table[std::clamp(int(kind), 1, 5) - 1];
}

bool matches(const Target& t, const Event& e) {
    const uint8_t type = e.status & 0xF0, channel = e.status & 0x0F;
    switch (t.kind) {
    case Kind::velocity:
        return is_note_on(e);
    case Kind::after_touch:
        return type == 0xD0 && channel == t.channel;
    case Kind::pitch_bend:
        return type == 0xE0 && channel == t.channel;
    case Kind::controller:
        return type == 0xB0 && channel == t.channel && e.data1 == t.controller;
    case Kind::tempo:
        return false;
    }
    return false;
}

int value_of(const Target& t, const Event& e) {
    switch (t.kind) {
    case Kind::velocity:
    case Kind::controller:
        return e.data2;
    case Kind::after_touch:
        return e.data1;
    case Kind::pitch_bend:
        return bend_value(e);
    case Kind::tempo:
        return 0;
    }
    return 0;
}

void set_value(const Target& t, Event& e, int value) {
    switch (t.kind) {
    case Kind::velocity:
    case Kind::controller:
        e.data2 = uint8_t(std::clamp(value, 0, 127));
        return;
    case Kind::after_touch:
        e.data1 = uint8_t(std::clamp(value, 0, 127));
        return;
    case Kind::pitch_bend: {
        // The bend moves up to 0..16383 and splits into two seven-bit halves, low half first: 1000
        // becomes 9192, stored as 104 and 71.
        const int raw = std::clamp(value, -8192, 8191) + 8192;
        e.data1 = uint8_t(raw % 128);
        e.data2 = uint8_t(raw / 128);
        return;
    }
    case Kind::tempo:
        return;
    }
}

Event make_event(const Target& t, uint32_t tick, int value) {
    Event e;
    e.time = tick;
    const uint8_t channel = t.channel & 0x0F;
    switch (t.kind) {
    case Kind::controller:
        e.status = uint8_t(0xB0 | channel);
        e.data1 = t.controller;
        break;
    case Kind::after_touch:
        e.status = uint8_t(0xD0 | channel);
        break;
    case Kind::pitch_bend:
        e.status = uint8_t(0xE0 | channel);
        break;
    default:
        e.status = uint8_t(0x90 | channel);
        break;
    }
    set_value(t, e, value);
    return e;
}

} // namespace virella::graph
