#include "tempo_dither.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace virella {

namespace {

constexpr uint32_t kMinutesUs = 60000000; // microseconds per minute
constexpr double kNsPerMinute = 60e9;

// Play simulated from the first file tempo to the song's end, with a decision at each clock
// boundary: the tempo in force, the beat length, and song time less the file's time.
class DitherWalk {
  public:
    DitherWalk(const Conductor& map, std::span<const FileTempo> tempos, uint32_t end,
               uint32_t clock, double widening)
        : map_(map.entries()), tempos_(tempos), end_(end), clock_(clock), widening_(widening) {}

    DitherPlan run();

  private:
    // Applies the map's entries at tick x; true when one of them sets the tempo.
    bool apply_map_at(uint32_t x);
    void decide(uint32_t c, DitherPlan& plan);
    // Song time less file time gained over n ticks at the state in force.
    double gain(uint32_t n) const {
        if (bpm_ == 0 || tpb_ == 0 || us_ == 0) return 0;
        return double(n) * (kNsPerMinute / (double(bpm_) * tpb_) - double(us_) * 1000.0 / tpb_);
    }

    std::span<const ConductorEvent> map_;
    std::span<const FileTempo> tempos_;
    uint32_t end_, clock_;
    double widening_;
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

// The hysteresis keeps the error within the band: a clock at the other whole tempo begins only
// when one more clock at this one would leave the band, and since the band is at least half of
// the two clocks' difference, that clock lands inside it again.
// A stretch the song cannot hold (a tempo kept within the song's limits, or one another entry
// sets) carries no error into the next: the steps hold each stretch from where it starts.
void DitherWalk::decide(uint32_t c, DitherPlan& plan) {
    if (us_ == 0 || tpb_ == 0) return;
    const uint32_t lo = kMinutesUs / us_;
    const uint32_t hi = lo + 1;
    const bool whole = kMinutesUs % us_ == 0;
    const bool held = whole ? bpm_ == lo : lo != 0 && hi <= 0xFFFF && (bpm_ == lo || bpm_ == hi);
    if (!held) {
        lost_ = true;
        return;
    }
    if (lost_) error_ = 0;
    lost_ = false;
    if (whole) return;
    const double exact = double(clock_) * double(us_) * 1000.0 / tpb_;
    const double slow = double(clock_) * kNsPerMinute / (double(lo) * tpb_) - exact; // > 0
    const double fast = double(clock_) * kNsPerMinute / (double(hi) * tpb_) - exact; // < 0
    const double band = widening_ * (slow - fast) / 2;
    uint16_t want = bpm_;
    if (bpm_ == lo && error_ + slow > band) want = uint16_t(hi);
    if (bpm_ == hi && error_ + fast < -band) want = uint16_t(lo);
    if (want == bpm_) return;
    plan.steps.push_back(ConductorEvent{kTempoStep, c, want});
    bpm_ = want;
}

DitherPlan DitherWalk::run() {
    DitherPlan plan;
    plan.widening = widening_;
    if (tempos_.empty() || clock_ == 0) return plan;
    uint32_t x = tempos_.front().tick;
    if (x >= end_) return plan;
    bool tempo_here = apply_map_at(x);
    us_ = tempos_.front().us;
    next_tempo_ = 1;
    // The first boundary at or after the first file tempo.
    uint64_t boundary = (uint64_t(x) + clock_ - 1) / clock_ * clock_;
    for (;;) {
        if (x == boundary) {
            if (!tempo_here) decide(x, plan);
            boundary += clock_;
        }
        uint64_t next = std::min<uint64_t>(boundary, end_);
        if (next_entry_ < map_.size() && map_[next_entry_].kind != kEnd)
            next = std::min<uint64_t>(next, map_[next_entry_].time);
        if (next_tempo_ < tempos_.size())
            next = std::min<uint64_t>(next, tempos_[next_tempo_].tick);
        error_ += gain(uint32_t(next - x));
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
    const uint32_t clock = resolution / 24; // the manager's MIDI clock: 24 per quarter note
    if (budget == 0) return DitherPlan{};
    double widening = 1;
    // Fewer steps as the band widens, about in proportion; a few rounds find one that fits.
    for (int round = 0; round < 64; ++round) {
        DitherPlan plan = DitherWalk(map, tempos, end, clock, widening).run();
        if (plan.steps.size() <= budget) return plan;
        widening *= std::max(1.05, double(plan.steps.size()) / double(std::max<size_t>(budget, 1)));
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
    bool step_last = false;
    for (size_t i = 0; i + 1 < entries.size(); ++i) {
        // A step goes after the entries already at its tick, as an insert puts it.
        for (; s < plan.steps.size() && plan.steps[s].time < entries[i].time; ++s)
            merged.push_back(plan.steps[s]);
        merged.push_back(entries[i]);
    }
    for (; s < plan.steps.size(); ++s, step_last = true) merged.push_back(plan.steps[s]);
    ConductorEvent end = entries.back();
    // The end entry takes the time of a step placed directly before it.
    if (step_last) end.time = merged.back().time;
    merged.push_back(end);
    return map.assign(merged);
}

} // namespace virella
