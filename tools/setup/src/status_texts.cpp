/*
 * Turns song positions and sync states into the texts of the status window and keeps the error
 * counts. The position functions split a count with divisions and remainders and pass the parts to
 * format(). The functions hold no state; only ErrorCounts does.
 */
#include "status_texts.h"

#include <algorithm>
#include <cstdio>

namespace virella::setup {

namespace {
constexpr uint32_t ticks_per_beat = 480;

std::string format(const char* pattern, long a, long b, long c, long d = -1) {
    char text[64];
    // A negative d, the default, means that the pattern takes three numbers, so a real fourth
    // value must not be negative.
    if (d < 0)
        std::snprintf(text, sizeof text, pattern, a, b, c);
    else
        std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// Drop-frame numbering: the two frame numbers skipped at each minute not divisible by ten,
// added to a count of real frames.
uint32_t drop_frame_number(uint32_t frames) {
    constexpr uint32_t per_ten_minutes = 17982; // 10 x 1800 - 9 x 2
    constexpr uint32_t per_minute = 1798;
    const uint32_t tens = frames / per_ten_minutes;
    const uint32_t rest = frames % per_ten_minutes;
    uint32_t skipped = 18 * tens;
    // The first minute of each ten skips nothing and so has two more frames, hence rest - 2; the
    // test keeps that from wrapping below zero. Frame 1799 stays 1799 (59 s, frame 29), but 1800
    // becomes 1802, which is one minute and frame 2.
    if (rest >= 2) skipped += 2 * ((rest - 2) / per_minute);
    return frames + skipped;
}
} // namespace

std::string tick_position_text(uint32_t ticks, int beats_per_bar) {
    // Without a usable bar length, four beats are taken. At four beats, 2400 ticks are 5 whole
    // beats and give "0002:02:000".
    const uint32_t bpb = beats_per_bar > 0 ? uint32_t(beats_per_bar) : 4u;
    const uint32_t beats = ticks / ticks_per_beat;
    return format("%04ld:%02ld:%03ld", long(beats / bpb + 1), long(beats % bpb + 1),
                  long(ticks % ticks_per_beat));
}

std::string ms_position_text(uint32_t ms) {
    const uint32_t s = ms / 1000;
    return format("%04ld:%02ld:%02ld:%03ld", long(s / 3600), long(s / 60 % 60), long(s % 60),
                  long(ms % 1000));
}

std::string frame_position_text(uint32_t quarter_frames, int frame_rate) {
    uint32_t frames = quarter_frames / 4;
    uint32_t fps = frame_rate > 0 ? uint32_t(frame_rate) : 30u;
    if (frame_rate == 29) {
        frames = drop_frame_number(frames);
        // The adjusted numbers run as if at 30 a second, so they are divided by 30 and not 29.
        fps = 30;
    }
    const uint32_t s = frames / fps;
    return format("%04ld:%02ld:%02ld:%02ld", long(s / 3600), long(s / 60 % 60), long(s % 60),
                  long(frames % fps));
}

std::string sync_status_text(int value, int frame_rate) {
    char text[64];
    if (value == 1) {
        if (frame_rate == 30) return "MTC Locked (30 Non-Drop fps)";
        if (frame_rate == 29) return "MTC Locked (30 Drop fps)";
        std::snprintf(text, sizeof text, "MTC Locked (%2d fps)", frame_rate);
        return text;
    }
    if (value == 15) return "MTC Lock Lost";
    std::snprintf(text, sizeof text, "MTC Message %02X", unsigned(value) & 0xFFFF);
    return text;
}

std::string syncing_text(int frame_rate) {
    char text[64];
    std::snprintf(text, sizeof text, "Syncing MTC (%2d fps)", frame_rate);
    return text;
}

bool ErrorCounts::count(int code) {
    if (code < 1 || code > 64) return false;
    // Code 3 goes to index 2, while codes 6 to 64 share index 5.
    uint16_t& n = counts_[size_t(std::min(code, 6) - 1)];
    // A full counter stays at 65535 instead of wrapping to 0.
    if (n < UINT16_MAX) ++n;
    return true;
}

} // namespace virella::setup
