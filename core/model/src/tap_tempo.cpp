// Tap Tempo: each interval between two taps becomes one beat of the grid; the other tracks are
// re-timed by the fitted tempo so that they keep their sound in real time.
#include "model/conductor_ops.h"

#include <cmath>
#include <vector>

namespace virella {

namespace {

struct Interval {
    uint32_t r = 0; // start of the tapped interval, tap track's time line
    uint32_t p = 0; // its end
    uint32_t n = 0; // start of the beat on the new grid
    double s = 1.0; // scale factor of this beat
    bool to_end = false;
};

// One track's walk, carried from one interval to the next.
struct Walk {
    size_t index = 0;
    std::vector<uint8_t> done; // the processed mark, kept beside the events
};

uint32_t scaled(uint32_t ticks, double s) {
    return uint32_t(std::trunc(double(ticks) * s));
}

void retime(std::vector<Event>& ev, Walk& w, const Interval& iv) {
    for (; ev[w.index].status != DATA_END; ++w.index) {
        Event& e = ev[w.index];
        if (is_note_off(e) || w.done[w.index]) continue;
        if (!iv.to_end && e.time > iv.p) return;
        const uint32_t old_time = e.time;
        if (old_time >= iv.r) e.time = iv.n + scaled(old_time - iv.r, iv.s);
        if (is_note_on(e)) {
            const size_t off = matching_note_off(ev, w.index);
            if (off != npos && !w.done[off]) {
                const uint32_t duration = ev[off].time - old_time;
                ev[off].time = e.time + scaled(duration, iv.s);
                w.done[off] = 1;
            }
        }
        w.done[w.index] = 1;
    }
}

uint32_t tap_length(uint16_t beat, uint16_t r) {
    switch (beat) {
    case 1:
        return 4u * r;
    case 2:
        return 2u * r;
    case 4:
        return r;
    case 8:
        return r / 2u;
    case 16:
        return r / 4u;
    case 32:
        return r / 8u;
    default:
        return 0;
    }
}

} // namespace

Msg tap_tempo(Song& song, const TapTempoOptions& o) {
    const uint32_t d = tap_length(o.beat, song.songinfo.resolution);
    if (o.track < 1 || o.track > kTracks || d == 0) return Msg::out_of_range;
    const int tap = o.track - 1;
    const std::vector<Event>& taps = song.patinfo[tap].events;
    size_t first = 0;
    while (taps[first].status != DATA_END && !is_note_on(taps[first])) ++first;
    if (taps[first].status == DATA_END) return Msg::no_notes;

    // Work on a copy so that a tempo that does not fit leaves the song as it was.
    Song work(song);
    const double base = work.conductor.first_tempo();
    std::vector<Walk> walks(kTracks);
    for (int t = 0; t < kTracks; ++t) walks[t].done.assign(work.patinfo[t].events.size(), 0);
    Interval iv;
    iv.r = taps[first].time;
    for (size_t i = first + 1; taps[i].status != DATA_END; ++i) {
        if (!is_note_on(taps[i])) continue;
        iv.p = taps[i].time;
        const uint32_t interval = iv.p - iv.r;
        if (interval == 0) continue;
        const double fitted = std::trunc(base * (double(d) / double(interval)));
        if (fitted > work.songinfo.tempo_max || fitted < work.songinfo.tempo_min)
            return Msg::cant_fit_tempo;
        const uint16_t f = uint16_t(fitted);
        // The points stand at the re-timed beat's start and last tick, so that uneven taps
        // still give the re-timed tracks their real-time sound.
        if (iv.n == 0)
            set_tempo_at_zero(work, f);
        else
            work.conductor.insert(iv.n, kTempo, f);
        work.conductor.insert(iv.n + d - 1, kTempo, f);
        iv.s = fitted / base;
        for (int t = 0; t < kTracks; ++t)
            if (t != tap) retime(work.patinfo[t].events, walks[t], iv);
        iv.r = iv.p;
        iv.n += d;
    }
    iv.to_end = true;
    for (int t = 0; t < kTracks; ++t) {
        if (t == tap) continue;
        retime(work.patinfo[t].events, walks[t], iv);
        tidy_track(work, t);
    }
    for (int t = 0; t < kTracks; ++t) work.trkinfo[t].selected = t == tap;
    work.changed = true;
    song = work;
    return Msg::none;
}

} // namespace virella
