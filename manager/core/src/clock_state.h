// The manager's clocks: the timer periods counted on the machine's time base, the free-running
// clock they drive, and the song position that follows it through the tempo in force. Each
// changes only through the functions here, which keep them in step: the free-running clock is
// always the periods served times the multiplier, song milliseconds are always song
// nanoseconds truncated, and the tempo and beat length are always those of the segment ticks are
// counted in.
#pragma once
#include "tempo_segment.h"

#include <cstdint>

namespace midiplx {

class SongClock {
  public:
    // --- the timer's periods ---
    uint16_t period_ms() const { return period_ms_; }
    uint64_t period_ns() const { return period_ns_; }
    void set_period(uint16_t ms);
    // Counts periods from now on, none served yet.
    void start_periods(uint64_t now_ns);
    // The period the clocks stand at, and the machine time at which period n ends.
    uint64_t served() const { return served_; }
    uint64_t moment(uint64_t n) const { return base_ns_ + n * period_ns_; }
    uint64_t served_moment() const { return moment(served_); }
    // The period that ends at or after machine time t (t before the base: 0).
    uint64_t period_at(uint64_t t) const;
    // Whether a period has ended at now that the clocks have not served.
    bool behind(uint64_t now_ns) const;
    // The periods ended by now and not yet served. A sleep the timer was told to take is time
    // that passes; beyond it no more than max_stall_ns counts, and the periods past that are
    // skipped (counted as served without moving the clocks).
    uint64_t take_elapsed(uint64_t now_ns, uint64_t max_stall_ns);
    // The timer was told to sleep until machine time due: 0 the next period, UINT64_MAX until
    // something wakes it.
    void plan(uint64_t due);

    // --- the free-running clock ---
    uint64_t free_ns() const { return free_ns_; }
    uint32_t free_ms() const { return free_ms_; }
    // Moves the free-running clock on by that many periods times the multiplier; counted
    // marks them served (false without an installed timer, whose calls stand for a period each).
    void advance(uint64_t periods, bool counted);
    uint32_t multiplier() const { return multiplier_; }
    void set_multiplier(uint32_t m) { multiplier_ = m ? m : 1; }

    // --- the song position ---
    uint64_t song_ns() const { return song_ns_; }
    uint32_t song_ms() const { return song_ms_; }
    uint32_t ticks() const { return ticks_; }
    const TempoSegment& segment() const { return segment_; }
    uint16_t bpm() const { return segment_.bpm; }
    uint16_t ticks_per_beat() const { return segment_.tpb; }
    // The ticks reached at song time t in the segment in force.
    uint32_t ticks_at(uint64_t t) const { return segment_.ticks_at(t); }

    // Song time takes the free-running clock's value (while running).
    void follow_clock();
    // Ticks from song time: in the segment in force, or during a count-in from time 0 at the
    // rate in force.
    void count_ticks() { ticks_ = segment_.ticks_at(song_ns_); }
    void count_in_ticks() {
        ticks_ = TempoSegment{0, 0, bpm(), ticks_per_beat()}.ticks_at(song_ns_);
    }
    // The free-running clock takes song time's value (a start).
    void clock_from_song();
    // Song time and ticks back to 0.
    void zero_song();
    // Song time, ticks and the free-running clock back to 0.
    void zero_clocks();
    // Ticks counted again from tick 0 at time 0, at the rate in force.
    void restart_segment() { segment_ = TempoSegment{0, 0, bpm(), ticks_per_beat()}; }
    // A new rate from song time `at` on without a jump in ticks; recount: the ticks follow the
    // new segment at once.
    void set_rate(uint16_t bpm, uint16_t tpb, uint64_t at, bool recount);
    // A tempo entry's segment, taking effect now.
    void take_segment(const TempoSegment& s);
    // A position: the segment walked to it, its time and its ticks.
    void settle(const TempoSegment& s, uint64_t ns, uint32_t ticks);
    // Song time from elsewhere (time code) in whole milliseconds; the ticks follow.
    void set_song_ms(uint32_t ms);
    // Ticks counted from outside (MIDI clock), stopping at the largest position.
    void add_ticks(uint32_t n);
    // Song time, ticks and the free-running clock back to a start point (a count-in ends).
    void return_to(uint64_t ns, uint32_t ticks);

  private:
    uint16_t period_ms_ = 1;
    uint64_t period_ns_ = ns_per_ms;
    // The machine time when the timer was installed, the period the clocks stand at, and the
    // period the timer was last told to sleep until (0: none, UINT64_MAX: until woken).
    uint64_t base_ns_ = 0, served_ = 0, planned_ = 0;
    uint64_t free_ns_ = 0;
    uint32_t free_ms_ = 0;
    uint32_t multiplier_ = 1;
    uint64_t song_ns_ = 0;
    uint32_t song_ms_ = 0, ticks_ = 0;
    TempoSegment segment_;
};

// Where a start began: the position that a count-in returns to and that input stamps take while
// stopped.
struct StartPoint {
    uint32_t ticks = 0, ms = 0;
    uint64_t ns = 0;
};

// The song ticks and times at which the next clock byte, click, click-off and time notice are due.
struct ClockCues {
    uint32_t next_status_time = 0; // song ms after which the next time notices go out
    uint32_t next_clock_tick = 0;
    uint32_t next_beat = 0, click_off_time = 20;
    uint16_t beat_counter = 0; // beats left in the bar; 0: the next click is the bar's first
    bool counting_in = false;
    uint32_t count_in_beat = 0; // count-in tick of the next count-in beat

    // The cues of a song starting at tick 0.
    void restart(uint16_t click_length);
    // The cues of a song placed at `ticks`: the next beat and clock byte at or after the beat
    // and clock-byte boundaries there, the beats left in its bar.
    void place(uint32_t ticks, uint16_t tpb, uint16_t beats, uint16_t click_length);
};

// Adds without wrapping past the largest 32-bit position.
constexpr uint32_t add_clamped(uint32_t a, uint32_t b) {
    return clamp_u32(Wide(a) + b);
}

} // namespace midiplx
