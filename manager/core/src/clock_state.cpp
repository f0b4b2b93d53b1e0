/*
 * Measures time as whole timer periods since a base moment and derives from them a free-running
 * clock, a song time and ticks. take_elapsed returns the periods due and leaves served_ short by
 * that many, so advance must follow with the same count and counted set. follow_clock then copies
 * the free-running time into song time, while ticks wait for a separate count unless the method
 * called sets them itself.
 */
#include "clock_state.h"

#include <algorithm>

namespace midiplx {

void SongClock::set_period(uint16_t ms) {
    // A zero period becomes 1 ms because period_ns_ is a divisor throughout the class.
    period_ms_ = ms ? ms : 1;
    period_ns_ = uint64_t(period_ms_) * ns_per_ms;
}

void SongClock::start_periods(uint64_t now_ns) {
    base_ns_ = now_ns;
    served_ = 0;
}

// Rounds up, unlike behind and take_elapsed: with a 1 ms period, 2.5 ms after the base gives
// period 3, the first that ends no earlier than t.
uint64_t SongClock::period_at(uint64_t t) const {
    return t > base_ns_ ? (t - base_ns_ + period_ns_ - 1) / period_ns_ : 0;
}

bool SongClock::behind(uint64_t now_ns) const {
    return now_ns > base_ns_ && (now_ns - base_ns_) / period_ns_ > served_;
}

uint64_t SongClock::take_elapsed(uint64_t now_ns, uint64_t max_stall_ns) {
    const uint64_t total = now_ns > base_ns_ ? (now_ns - base_ns_) / period_ns_ : 0;
    const uint64_t periods = total > served_ ? total - served_ : 0;
    const uint64_t planned = planned_ > served_ ? planned_ - served_ : 0;
    const uint64_t allowed = planned_ == UINT64_MAX ? periods : planned + max_stall_ns / period_ns_;
    // With 1 ms periods, served_ 10, planned_ 15, total 40 and a 20 ms stall limit, 30 are due but
    // 5 + 20 = 25 are taken; served_ becomes 15, and advance brings it to 40.
    const uint64_t taken = std::min(periods, allowed);
    served_ = total - taken;
    planned_ = 0;
    return taken;
}

void SongClock::plan(uint64_t due) {
    planned_ = due == UINT64_MAX ? UINT64_MAX : period_at(due);
}

void SongClock::advance(uint64_t periods, bool counted) {
    if (counted) served_ += periods;
    free_ns_ += periods * period_ns_ * multiplier_;
    // The free-running millisecond clock wraps as a 32-bit counter; it is only ever compared
    // by differences and deadlines close to it.
    free_ms_ = uint32_t(free_ns_ / ns_per_ms);
}

void SongClock::follow_clock() {
    song_ns_ = free_ns_;
    song_ms_ = clamp_u32(Wide(song_ns_ / ns_per_ms));
}

void SongClock::clock_from_song() {
    free_ns_ = song_ns_;
    free_ms_ = song_ms_;
}

void SongClock::zero_song() {
    song_ns_ = 0;
    song_ms_ = ticks_ = 0;
}

void SongClock::zero_clocks() {
    zero_song();
    free_ns_ = 0;
    free_ms_ = 0;
}

void SongClock::set_rate(uint16_t new_bpm, uint16_t new_tpb, uint64_t at, bool recount) {
    segment_ = segment_.from_time(at, new_bpm, new_tpb);
    if (recount) count_ticks();
}

void SongClock::take_segment(const TempoSegment& s) {
    segment_ = s;
    count_ticks();
}

void SongClock::settle(const TempoSegment& s, uint64_t ns, uint32_t ticks) {
    segment_ = s;
    song_ns_ = ns;
    song_ms_ = clamp_u32(Wide(ns / ns_per_ms));
    ticks_ = ticks;
}

void SongClock::set_song_ms(uint32_t ms) {
    song_ms_ = ms;
    song_ns_ = uint64_t(ms) * ns_per_ms;
    count_ticks();
}

void SongClock::add_ticks(uint32_t n) {
    ticks_ = add_clamped(ticks_, n);
}

void SongClock::return_to(uint64_t ns, uint32_t ticks) {
    song_ns_ = ns;
    song_ms_ = clamp_u32(Wide(ns / ns_per_ms));
    ticks_ = ticks;
    clock_from_song();
}

void ClockCues::restart(uint16_t click_length) {
    next_clock_tick = next_beat = 0;
    click_off_time = click_length;
    beat_counter = 0;
}

// Needs tpb and beats above zero. Ticks 1000 at 480 per beat in 4 beats give next_beat 960, in_bar
// 2 and beat_counter 2; on a bar's first beat the counter wraps from 4 to 0.
void ClockCues::place(uint32_t ticks, uint16_t tpb, uint16_t beats, uint16_t click_length) {
    next_beat = ticks - ticks % tpb;
    click_off_time = add_clamped(next_beat, click_length);
    next_clock_tick = ticks - ticks % 20;
    const uint16_t in_bar = uint16_t((next_beat / tpb) % beats);
    beat_counter = uint16_t(beats - in_bar);
    if (beat_counter == beats) beat_counter = 0;
}

} // namespace midiplx
