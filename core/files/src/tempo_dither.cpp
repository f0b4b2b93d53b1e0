#include "tempo_dither.h"

#include <algorithm>
#include <cmath>

namespace virella {

namespace {

constexpr uint64_t kMinutesUs = 60000000; // microseconds per minute
constexpr double kNsPerMinute = 60e9;
constexpr uint64_t kForever = UINT64_MAX;

// Play simulated from the first file tempo to the song's end: the tempo in force, the beat
// length, and song time less the file's time, with a decision at the clock boundaries where
// one can change anything. Between them the walk jumps, so its cost follows the steps and the
// map's entries, not the song's length.
class DitherWalk {
  public:
    DitherWalk(const Conductor& map, std::span<const FileTempo> tempos, uint32_t end,
               uint16_t resolution, double widening, size_t limit)
        : map_(map.entries()), tempos_(tempos), end_(end), resolution_(resolution),
          clock_(resolution / 24u), widening_(widening), limit_(limit) {}

    DitherPlan run();
    // When the plan ran over the limit: about how many steps the whole song would take.
    double needed() const { return needed_; }

  private:
    // Applies the map's entries at tick x; true when one of them sets the tempo.
    bool apply_map_at(uint32_t x);
    // Decides at boundary c; returns how many more clocks the tempo surely stays as it is
    // (kForever: until the map, the file's tempo or the beat length changes).
    uint64_t decide(uint32_t c, DitherPlan& plan);
    // The tick at which the map or the file next changes anything, or the end.
    uint64_t next_change() const;
    uint64_t boundary_from(uint64_t t) const { return (t + clock_ - 1) / clock_ * clock_; }
    // The file's time of one tick, in ns: its tempo is per quarter note.
    double file_tick() const { return double(us_) * 1000.0 / resolution_; }
    // Song time less file time gained over n ticks at the state in force.
    double gain(uint64_t n) const {
        if (bpm_ == 0 || tpb_ == 0 || us_ == 0) return 0;
        return double(n) * (kNsPerMinute / (double(bpm_) * tpb_) - file_tick());
    }

    std::span<const ConductorEvent> map_;
    std::span<const FileTempo> tempos_;
    uint32_t end_;
    uint16_t resolution_;
    uint32_t clock_;
    double widening_;
    size_t limit_;
    double needed_ = 0;
    size_t next_entry_ = 0, next_tempo_ = 0;
    uint16_t bpm_ = 0, tpb_ = 480;
    uint32_t us_ = 0;
    double error_ = 0; // ns
    bool lost_ = false;
};

bool DitherWalk::apply_map_at(uint32_t x) {
    bool tempo = false;
    for (; next_entry_ < map_.size(); ++next_entry_) {
        const ConductorEvent& c = map_[next_entry_];
        if (c.kind == kEnd || c.time > x) break;
        if (c.kind == kTempo || c.kind == kTempoStep) {
            bpm_ = c.value;
            tempo = tempo || c.time == x;
        } else if (c.kind == kBeatTicks) {
            tpb_ = c.value;
        }
    }
    return tempo;
}

uint64_t DitherWalk::next_change() const {
    uint64_t next = end_;
    if (next_entry_ < map_.size() && map_[next_entry_].kind != kEnd)
        next = std::min<uint64_t>(next, map_[next_entry_].time);
    if (next_tempo_ < tempos_.size()) next = std::min<uint64_t>(next, tempos_[next_tempo_].tick);
    return next;
}

// The hysteresis keeps the error within the band: a clock at the other whole tempo begins only
// when one more clock at this one would leave the band, and since the band is at least half of
// the two clocks' difference, that clock lands inside it again. A stretch the song cannot hold
// (a tempo kept to the song's limits, or one another entry sets) carries no error into the
// next: each stretch is held from where it starts.
uint64_t DitherWalk::decide(uint32_t c, DitherPlan& plan) {
    if (us_ == 0 || tpb_ == 0) return kForever;
    // The file's tempo in beats of the length in force: a quarter note holds resolution /
    // tpb of them.
    const uint64_t minute = kMinutesUs * uint64_t(resolution_);
    const uint64_t beat_us = uint64_t(us_) * tpb_;
    const uint64_t lo = minute / beat_us;
    const uint64_t hi = lo + 1;
    const bool whole = minute % beat_us == 0;
    const bool held = whole ? bpm_ == lo : lo != 0 && hi <= 0xFFFF && (bpm_ == lo || bpm_ == hi);
    if (!held) {
        lost_ = true;
        return kForever;
    }
    if (lost_) error_ = 0;
    lost_ = false;
    if (whole) return kForever;
    const double exact = double(clock_) * file_tick();
    const double slow = double(clock_) * kNsPerMinute / (double(lo) * tpb_) - exact; // > 0
    const double fast = double(clock_) * kNsPerMinute / (double(hi) * tpb_) - exact; // < 0
    const double band = widening_ * (slow - fast) / 2;
    uint16_t want = bpm_;
    if (bpm_ == lo && error_ + slow > band) want = uint16_t(hi);
    if (bpm_ == hi && error_ + fast < -band) want = uint16_t(lo);
    if (want != bpm_) {
        plan.steps.push_back(ConductorEvent{kTempoStep, c, want});
        bpm_ = want;
    }
    // The clocks after this one that stay inside the band at this tempo.
    const double room = bpm_ == lo ? (band - error_) / slow - 2 : (band + error_) / -fast - 2;
    return room < 1 ? 0 : uint64_t(std::min(room, 1e12));
}

DitherPlan DitherWalk::run() {
    DitherPlan plan;
    plan.widening = widening_;
    if (tempos_.empty() || clock_ == 0) return plan;
    const uint32_t first = tempos_.front().tick;
    uint32_t x = first;
    if (x >= end_) return plan;
    bool tempo_here = apply_map_at(x);
    us_ = tempos_.front().us;
    next_tempo_ = 1;
    uint64_t boundary = boundary_from(x);
    for (;;) {
        if (x == boundary) {
            const uint64_t keep = tempo_here ? 0 : decide(x, plan);
            const uint64_t change = boundary_from(next_change());
            boundary = keep == kForever ? change : std::min(change, boundary + clock_ * (keep + 1));
            if (boundary == x) boundary += clock_;
            if (plan.steps.size() > limit_) {
                needed_ = double(plan.steps.size()) * double(end_ - first) / double(x - first + 1);
                return plan;
            }
        }
        const uint64_t next = std::min(boundary, next_change());
        error_ += gain(next - x);
        plan.worst_ns = std::max(plan.worst_ns, std::fabs(error_));
        x = uint32_t(next);
        if (x >= end_) break;
        tempo_here = apply_map_at(x);
        if (next_tempo_ < tempos_.size() && tempos_[next_tempo_].tick == x)
            us_ = tempos_[next_tempo_++].us;
    }
    return plan;
}

} // namespace

DitherPlan plan_tempo_dither(const Conductor& map, std::span<const FileTempo> tempos, uint32_t end,
                             uint16_t resolution, size_t budget) {
    // The walk decides on the manager's MIDI clock: 24 per quarter note.
    if (budget == 0 || resolution < 24) return DitherPlan{};
    double widening = 1;
    // Fewer steps as the band widens, about in proportion; a few rounds find one that fits.
    for (int round = 0; round < 64; ++round) {
        DitherWalk walk(map, tempos, end, resolution, widening, budget);
        DitherPlan plan = walk.run();
        if (plan.steps.size() <= budget) return plan;
        widening *= std::max(1.05, walk.needed() / double(budget));
    }
    return DitherPlan{};
}

bool add_tempo_dither(Conductor& map, const DitherPlan& plan) {
    if (plan.steps.empty()) return true;
    const auto entries = map.entries();
    if (entries.size() + plan.steps.size() > Conductor::kCapacity) return false;
    std::vector<ConductorEvent> merged;
    merged.reserve(entries.size() + plan.steps.size());
    size_t s = 0;
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        // A step goes after the entries already at its tick, as an insert puts it.
        for (; s < plan.steps.size() && plan.steps[s].time < entries[i].time; ++s)
            merged.push_back(plan.steps[s]);
        merged.push_back(entries[i]);
    }
    const bool step_last = s < plan.steps.size();
    for (; s < plan.steps.size(); ++s) merged.push_back(plan.steps[s]);
    ConductorEvent end = entries.back();
    // The end entry takes the time of a step placed directly before it.
    if (step_last) end.time = merged.back().time;
    merged.push_back(end);
    return map.assign(merged);
}

} // namespace virella
