/*
 * Turns controller, channel pressure and pitch bend events in scope into one another, in place.
 * After the range check, each event passes the source test, and a match is rebuilt from its
 * channel, its time and one data byte. Times stay as they were, so the tracks need no new sorting.
 */
#include "op_walk.h"

namespace virella::editing {

namespace {

bool is_source(const Event& e, const RemapParams& p) {
    switch (p.source) {
    case RemapKind::controller:
        return (e.status & 0xF0) == 0xB0 && e.data1 == p.source_controller;
    case RemapKind::after_touch:
        return (e.status & 0xF0) == 0xD0;
    case RemapKind::pitch_bend:
        return (e.status & 0xF0) == 0xE0;
    }
    return false;
}

// The value the source carries: a controller's value, the pressure, a bend's high byte.
uint8_t source_value(const Event& e, RemapKind source) {
    switch (source) {
    case RemapKind::controller:
        return e.data2;
    case RemapKind::after_touch:
        return e.data1;
    case RemapKind::pitch_bend:
        return e.data2;
    }
    return 0;
}

// Channel and value are read out before e is overwritten. A controller value of 64 becomes a bend
// with data1 0 and data2 64, which is 64 * 128 = 8192, the centre; a bend taken as source loses
// its low byte.
void remap_event(Event& e, const RemapParams& p) {
    const uint8_t channel = e.status & 0x0F;
    const uint8_t value = source_value(e, p.source);
    switch (p.destination) {
    case RemapKind::controller:
        e = Event{uint8_t(0xB0 | channel), e.time, p.destination_controller, value, e.reserved};
        break;
    case RemapKind::after_touch:
        e = Event{uint8_t(0xD0 | channel), e.time, value, 0, e.reserved};
        break;
    case RemapKind::pitch_bend:
        e = Event{uint8_t(0xE0 | channel), e.time, 0, value, e.reserved};
        break;
    }
}

} // namespace

Msg remap(Song& song, const EditScope& scope, const RemapParams& p) {
    // Controllers 120 to 127 are channel mode messages in MIDI, so 119 is the highest accepted.
    if (p.source_controller > 119 || p.destination_controller > 119 ||
        p.source > RemapKind::pitch_bend || p.destination > RemapKind::pitch_bend)
        return Msg::out_of_range;
    const std::vector<int> tracks = selected_tracks(song);
    // The same kind on both sides changes nothing, but for one controller to another.
    const bool changes = p.source != p.destination || p.source == RemapKind::controller;
    if (changes)
        for (int t : tracks)
            detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
                if (is_source(ev[i], p)) remap_event(ev[i], p);
            });
    detail::finish_tracks(song, tracks, false, detail::Marks::none);
    return Msg::none;
}

} // namespace virella::editing
