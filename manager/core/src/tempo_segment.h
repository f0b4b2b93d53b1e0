// Exact song-time arithmetic. Song time is kept in nanoseconds and a stretch of constant tempo
// is a segment: the tick it starts at, the nanosecond that tick is reached, and its rate. Ticks
// come from time by integer arithmetic, so that no error builds up across interrupts; a new
// segment starts exactly where the old one reached its tick, so none builds up across tempo
// changes either (a change lands on the first nanosecond its tick is reached).
#pragma once
#include <cmath>
#include <cstdint>

namespace midiplx {

constexpr uint64_t ns_per_ms = 1000000;
constexpr uint64_t ns_per_minute = 60000000000;

using Wide = unsigned __int128;

// The one conversion to the manager's 32-bit positions: past 2^32 - 1 a value stays there
// rather than wrapping.
constexpr uint32_t clamp_u32(Wide v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(v);
}
inline uint32_t clamp_u32(double v) {
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::trunc(v));
}
constexpr uint64_t clamp_u64(Wide v) {
    return v > UINT64_MAX ? UINT64_MAX : uint64_t(v);
}

struct TempoSegment {
    uint32_t tick = 0;
    uint64_t ns = 0;
    uint16_t bpm = 120;
    uint16_t tpb = 480;

    // Ticks per minute times 1: the rate's numerator over ns_per_minute.
    constexpr uint64_t rate() const { return uint64_t(bpm) * tpb; }

    // The ticks reached at time t (t before the segment: its first tick). The tick routine asks
    // this every period: a product that fits in 64 bits is divided in 64 bits, the same result
    // without the slow 128-bit division.
    constexpr uint32_t ticks_at(uint64_t t) const {
        if (t <= ns || rate() == 0) return tick;
        uint64_t product = 0;
        if (!__builtin_mul_overflow(t - ns, rate(), &product))
            return clamp_u32(Wide(tick) + product / ns_per_minute);
        return clamp_u32(Wide(tick) + Wide(t - ns) * rate() / ns_per_minute);
    }
    // The first nanosecond at which tick k is reached (k before the segment: its start).
    constexpr uint64_t ns_of(uint32_t k) const {
        if (k <= tick || rate() == 0) return ns;
        uint64_t span = 0;
        if (!__builtin_mul_overflow(uint64_t(k - tick), ns_per_minute, &span) &&
            span <= UINT64_MAX - rate())
            return clamp_u64(Wide(ns) + (span + rate() - 1) / rate());
        const Wide wide = Wide(k - tick) * ns_per_minute;
        return clamp_u64(Wide(ns) + (wide + rate() - 1) / rate());
    }
    // A segment of another rate from tick k on, continuing this one exactly.
    constexpr TempoSegment from_tick(uint32_t k, uint16_t new_bpm, uint16_t new_tpb) const {
        const uint32_t start = k < tick ? tick : k;
        return TempoSegment{start, ns_of(start), new_bpm, new_tpb};
    }
    // A segment of another rate from time t on: the part of a tick reached at t carries over,
    // so the ticks at t are the same under both rates.
    constexpr TempoSegment from_time(uint64_t t, uint16_t new_bpm, uint16_t new_tpb) const {
        TempoSegment next{ticks_at(t), t < ns ? ns : t, new_bpm, new_tpb};
        if (t <= ns || rate() == 0 || next.rate() == 0) return next;
        // The fraction of a tick reached at t, in units of 1 / ns_per_minute tick, lasts
        // fraction / new rate nanoseconds at the new rate.
        const uint64_t fraction = uint64_t(Wide(t - ns) * rate() % ns_per_minute);
        const uint64_t back = fraction / next.rate();
        next.ns -= back < next.ns ? back : next.ns;
        return next;
    }
};

} // namespace midiplx
