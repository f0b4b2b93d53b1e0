/*
 * Splits frame counts into SMPTE fields and joins them again, with counting_rate as the shared
 * divisor, so a time under 24 hours survives the round trip.
 */
#include "timefmt/timefmt.h"

#include <cstdio>

namespace virella {

uint32_t counting_rate(int fps) {
    if (fps == 29 || fps < 1) return 30;
    return uint32_t(fps);
}

Smpte smpte_from_frames(uint64_t n, int fps) {
    const uint64_t f = counting_rate(fps);
    // At 25 frames per second, 93784 gives 1 hour, 2 minutes, 31 seconds and 9 frames.
    return Smpte{uint32_t(n / (f * 3600) % 24), uint32_t(n / (f * 60) % 60), uint32_t(n / f % 60),
                 uint32_t(n % f)};
}

std::string smpte_text(const Smpte& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", t.hours, t.minutes, t.seconds,
                  t.frames);
    return text;
}

std::string smpte_text(uint64_t frames, int fps) {
    return smpte_text(smpte_from_frames(frames, fps));
}

uint64_t frames_from_smpte(const Smpte& t, int fps) {
    const uint64_t seconds = 3600ull * t.hours + 60ull * t.minutes + t.seconds;
    return counting_rate(fps) * seconds + t.frames;
}

uint32_t ms_from_frames(uint64_t frames, int fps) {
    const uint64_t ms = frames * 1000 / counting_rate(fps);
    // Results too large for 32 bits stay at the maximum instead of wrapping to a short time.
    return ms > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(ms);
}

TimeLimits time_limits(int fps) {
    TimeLimits limits;
    limits.frames.maximum = int16_t(counting_rate(fps) - 1);
    return limits;
}

} // namespace virella
