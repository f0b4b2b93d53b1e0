/*
 * Decides whether one event passes the user's event filter. An event must pass the mark test, then
 * the kind and data tests, then the channel and finally the beat window; the first failure settles
 * it. The value tests all go through one comparison, while note length and bar position are worked
 * out from the event list and the meter map.
 */
#include "editing/filter.h"

#include "editing/scope.h"
#include "editing/track_ops.h"

namespace virella::editing {

EventFilter new_filter(const EventFilter& current) {
    EventFilter f;
    // The widest duration limit; of the current filter only the beat window setting is carried
    // over.
    f.duration_high = 65535;
    f.beat_window = current.beat_window;
    return f;
}

// Only the inside and outside tests read `high`; both limits count as inside.
bool compare(Compare how, int64_t x, int64_t low, int64_t high) {
    switch (how) {
    case Compare::all:
        return true;
    case Compare::equal:
        return x == low;
    case Compare::not_equal:
        return x != low;
    case Compare::less_than:
        return x < low;
    case Compare::greater_than:
        return x > low;
    case Compare::inside:
        return low <= x && x <= high;
    case Compare::outside:
        return x < low || x > high;
    }
    return false;
}

namespace {

bool kind_passes(const EventFilter& f, std::span<const Event> events, size_t index) {
    const Event& e = events[index];
    const uint8_t high = e.status & 0xF0;
    auto d1 = [&](int64_t x) { return compare(f.data1, x, f.data1_low, f.data1_high); };
    auto d2 = [&](int64_t x) { return compare(f.data2, x, f.data2_low, f.data2_high); };
    switch (f.kind) {
    case FilterKind::all:
        return true;
    case FilterKind::notes: {
        if (high != 0x90 || !d1(e.data1) || !d2(e.data2)) return false;
        const std::optional<uint32_t> length = note_duration(events, index);
        // A note with no note-off is treated as having the longest possible length, so a
        // greater-than test can still pass it.
        return compare(f.duration, length ? *length : 0xFFFFFFFFu, f.duration_low, f.duration_high);
    }
    case FilterKind::after_touch:
        return high == 0xD0 && d1(e.data1);
    case FilterKind::key_after_touch:
        return high == 0xA0 && d1(e.data1) && d2(e.data2);
    case FilterKind::pitch_bend:
        // The two 7-bit halves form a signed bend around zero: data1 0 with data2 64 gives 0 +
        // 8192 - 8192 = 0.
        return high == 0xE0 && d1(int64_t(e.data1) + 128 * e.data2 - 8192) && d2(e.data2);
    case FilterKind::program_change:
        return high == 0xC0 && d1(e.data1);
    case FilterKind::control_change:
        return high == 0xB0 && d1(e.data1) && d2(e.data2);
    case FilterKind::system_exclusive:
        return e.status == SYSEX;
    }
    return false;
}

// The position in the bar is counted from the bar's own start, so that it holds across meter
// changes.
bool beat_window_passes(const EventFilter& f, const Song& song, uint32_t time) {
    const uint16_t res = song.songinfo.resolution;
    const Bbt at = ticks_to_bbt(song.metermap, res, time);
    const MeterEntry& m = meter_at_bar(song.metermap, at.bar);
    // A meter unit of 0 counts as 4, which avoids a division by zero.
    const int64_t beat = int64_t(4) * res / (m.unit ? m.unit : 4);
    const int64_t bar = beat * m.beats;
    const int64_t e = beat * (int64_t(f.beat_to) - 1) + f.window;
    int64_t pos = int64_t(time) - bar_start(song.metermap, res, at.bar);
    // Positions up to the window's end are taken one bar on, so a window reaching back over the
    // bar line stays one stretch. With a 768-tick bar, beats 1 to 1 and a window of 10, the range
    // is 758 to 778: tick 5 becomes 773 and passes, as does 760.
    if (pos <= e) pos += bar;
    return bar + beat * (int64_t(f.beat_from) - 1) - f.window <= pos && pos <= bar + e;
}

} // namespace

bool filter_passes(const EventFilter& f, const Song& song, std::span<const Event> events,
                   size_t index) {
    const Event& e = events[index];
    if (is_marked(e)) return false;
    if (!kind_passes(f, events, index)) return false;
    // System-exclusive events carry no channel; for others the low nibble 0 to 15 is compared as 1
    // to 16.
    if (e.status != SYSEX && f.kind != FilterKind::system_exclusive &&
        !compare(f.channel, (e.status & 0x0F) + 1, f.channel_low, f.channel_high))
        return false;
    return !f.beat_window || beat_window_passes(f, song, e.time);
}

} // namespace virella::editing
