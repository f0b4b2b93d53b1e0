// Song ticks and SMPTE frames through the conductor's tempo entries. Both directions walk the
// same segments of constant tempo, so that one is exactly the inverse of the other.
#include "timefmt/timefmt.h"

#include <algorithm>

namespace virella {

namespace {

constexpr uint64_t kOpen = ~uint64_t(0); // no further boundary

bool is_tempo(const ConductorEvent& e) {
    return e.kind == kTempo || e.kind == kTempoStep;
}

// Segments of one tempo from tick 0. Frames accrue per segment as ticks x f x 60 / tempo
// (units of 1 / resolution frame), truncated per segment.
class Segments {
  public:
    Segments(const Conductor& map, uint16_t resolution) : map_(map) {
        quantum_ = std::max<uint32_t>(1, resolution / 24u);
        for (size_t i = 0; i < map.count(); ++i) {
            if (map[i].kind == kTempo) {
                index_ = i;
                tempo_ = map[i].value;
                break;
            }
        }
        find_boundary();
    }

    uint64_t start() const { return start_; }
    uint64_t boundary() const { return boundary_; }
    uint64_t tempo() const { return std::max<uint16_t>(1, tempo_); }

    void advance() {
        start_ = boundary_;
        // The tempo in force at the boundary: the last tempo entry at or before it.
        for (size_t i = next_; i < map_.count() && map_[i].time <= start_; ++i)
            if (is_tempo(map_[i])) index_ = i;
        tempo_ = map_[index_].value;
        find_boundary();
    }

  private:
    void find_boundary() {
        boundary_ = kOpen;
        for (size_t i = index_ + 1; i < map_.count(); ++i) {
            const ConductorEvent& e = map_[i];
            if (!is_tempo(e) || e.time <= start_ || e.value == tempo_) continue;
            boundary_ = (uint64_t(e.time) + quantum_ - 1) / quantum_ * quantum_;
            next_ = i;
            return;
        }
    }

    const Conductor& map_;
    uint32_t quantum_ = 1;
    size_t index_ = 0, next_ = 0;
    uint16_t tempo_ = 120;
    uint64_t start_ = 0;
    uint64_t boundary_ = kOpen;
};

} // namespace

uint32_t ticks_to_frames(const Conductor& map, uint16_t resolution, uint32_t ticks, int fps) {
    const uint64_t per_minute = uint64_t(counting_rate(fps)) * 60;
    Segments seg(map, resolution);
    uint64_t total = 0;
    for (;;) {
        const uint64_t end = std::min<uint64_t>(seg.boundary(), ticks);
        total += (end - seg.start()) * per_minute / seg.tempo();
        if (seg.boundary() >= ticks) break;
        seg.advance();
    }
    return uint32_t(std::min<uint64_t>(total / std::max<uint16_t>(1, resolution), 0xFFFFFFFFu));
}

uint32_t frames_to_ticks(const Conductor& map, uint16_t resolution, uint64_t frames, int fps) {
    const uint64_t per_minute = uint64_t(counting_rate(fps)) * 60;
    const uint64_t wanted = frames * std::max<uint16_t>(1, resolution);
    Segments seg(map, resolution);
    uint64_t total = 0;
    for (;;) {
        // Fewest ticks into this segment whose frames reach the wanted count.
        const uint64_t need = wanted > total ? wanted - total : 0;
        const uint64_t dt = (need * seg.tempo() + per_minute - 1) / per_minute;
        const uint64_t at = seg.start() + dt;
        if (at <= seg.boundary()) return uint32_t(std::min<uint64_t>(at, 0xFFFFFFFFu));
        if (seg.boundary() > 0xFFFFFFFFu) return 0xFFFFFFFFu;
        total += (seg.boundary() - seg.start()) * per_minute / seg.tempo();
        seg.advance();
    }
}

uint32_t ticks_from_smpte(const Conductor& map, uint16_t resolution, const Smpte& time, int fps) {
    return frames_to_ticks(map, resolution, frames_from_smpte(time, fps), fps);
}

} // namespace virella
