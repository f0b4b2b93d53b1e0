// The five kinds of graph editor and what each reads: the events of one kind on one track
// (velocity, after touch, pitch bend, one controller), or the conductor's tempo points. The
// values are the ones the graph shows: pitch bend centred on 0, the others as stored.
#pragma once
#include "model/event.h"

#include <cstdint>

namespace virella::graph {

// The frame's view types 1..4; the tempo map has no type of its own.
enum class Kind : uint8_t {
    pitch_bend = 1,
    after_touch = 2,
    controller = 3,
    velocity = 4,
    tempo = 5
};

struct KindInfo {
    const char* class_name; // the window class
    int low, high;          // the value range
    int label_step;         // the value grid's base step
    int help;               // help context
    int buttons;            // palette buttons
};
const KindInfo& kind_info(Kind kind);

// The events a graph edits.
struct Target {
    Kind kind = Kind::controller;
    int track = 0;
    uint8_t channel = 0;    // not used by velocity
    uint8_t controller = 1; // controllers only
};

bool matches(const Target& target, const Event& e);
// The shown value of a matching event.
int value_of(const Target& target, const Event& e);
// Writes a shown value back (pitch bend: split into its two 7-bit bytes).
void set_value(const Target& target, Event& e, int value);
// A new event of the target's kind at `tick` (not for velocity).
Event make_event(const Target& target, uint32_t tick, int value);

// The pitch-bend value of two data bytes, -8192..8191, and its raw 14-bit form.
inline int bend_value(const Event& e) {
    return int(e.data1) + 128 * int(e.data2) - 8192;
}

} // namespace virella::graph
