/*
 * Loosens the timing and velocity of the notes in scope by small random amounts. One seeded
 * generator serves all selected tracks in turn, so each note's change depends on the draws made
 * before it. The tracks are finished only after every note has been changed.
 */
#include "op_walk.h"

#include <algorithm>

namespace virella::editing {

namespace {

// A uniform generator of 0..32767 from a seed, so that a run can be repeated.
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 16) & 0x7FFF;
    }

  private:
    uint32_t state_;
};

uint32_t later(uint32_t time, uint32_t by) {
    return uint32_t(std::min<uint64_t>(uint64_t(time) + by, detail::kLatestTime));
}

void humanize_note(std::vector<Event>& ev, size_t on, const HumanizeParams& p, Random& rnd) {
    // Looked up before any time changes, while the list is still in order.
    const size_t off = editing::matching_note_off(ev, on);
    if (p.velocity != 0) {
        // A velocity setting of 30 gives a spread of -15 to 14.
        const int spread = int((rnd.next() * p.velocity) / 32768) - p.velocity / 2;
        // The floor is 1 because a note-on with velocity 0 means note-off.
        ev[on].data2 = uint8_t(std::clamp(int(ev[on].data2) + spread, 1, 127));
    }
    if (p.position != 0) {
        const uint32_t h = (rnd.next() * p.position) / 32768;
        ev[on].time = later(ev[on].time, h);
        // The same delay on both ends keeps the note's length, unless the time limit cuts in.
        if (off != npos) ev[off].time = later(ev[off].time, h);
    }
    if (p.duration != 0 && off != npos)
        ev[off].time = later(ev[off].time, (rnd.next() * p.duration) / 32768);
}

} // namespace

Msg humanize(Song& song, const EditScope& scope, const HumanizeParams& p) {
    if (p.velocity > 30 || p.position > 120 || p.duration > 120) return Msg::out_of_range;
    Random rnd(p.seed);
    const std::vector<int> tracks = selected_tracks(song);
    for (int t : tracks)
        detail::for_each_in_scope(song, t, scope, [&](std::vector<Event>& ev, size_t i) {
            if (is_note_on(ev[i])) humanize_note(ev, i, p, rnd);
        });
    detail::finish_tracks(song, tracks, true, detail::Marks::none);
    return Msg::none;
}

} // namespace virella::editing
