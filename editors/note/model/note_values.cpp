#include "note_values.h"

#include <array>

namespace virella::note {

std::span<const int> default_tool_states() {
    static constexpr std::array<int, kToolCount> states = [] {
        std::array<int, kToolCount> s{};
        s[EDIT] = s[QUANTIZE] = s[NOTE4] = s[LEGATO] = 1;
        return s;
    }();
    return states;
}

uint32_t note_value_ticks(std::span<const int> states, uint16_t ppq) {
    // Quarters times 16 for each value, so that NOTE64 stays exact.
    static constexpr int sixteenths[] = {64, 32, 16, 8, 4, 2, 1};
    for (int t = NOTE1; t <= NOTE64; ++t)
        if (size_t(t) < states.size() && states[size_t(t)])
            return uint32_t(ppq) * uint32_t(sixteenths[t - NOTE1]) / 16;
    return ppq;
}

namespace {
bool on(std::span<const int> states, Tool t) {
    return size_t(t) < states.size() && states[size_t(t)] != 0;
}
} // namespace

uint32_t entered_duration(std::span<const int> states, uint16_t ppq) {
    const uint32_t v = note_value_ticks(states, ppq);
    if (v == 0) return 0;
    uint32_t d = v - 1;
    if (on(states, STACCATO)) d = d / 2;
    if (on(states, DOTTED)) d = (3 * d + 3) / 2 - 1;
    if (on(states, TRIPLET)) {
        const uint32_t third = 2 * (d + 1) / 3;
        d = third ? third - 1 : 0;
    }
    // The shortest values at a low resolution would come out 0 ticks long: a note that
    // neither sounds nor can be seen or picked.
    return d ? d : 1;
}

uint32_t step_ticks(std::span<const int> states, uint16_t ppq) {
    const uint32_t v = note_value_ticks(states, ppq);
    if (on(states, DOTTED)) return 3 * v / 2;
    if (on(states, TRIPLET)) return 2 * v / 3;
    return v;
}

uint32_t quantize_start(uint32_t tick, uint16_t ppq) {
    const uint32_t grid = ppq / 8;
    if (grid == 0) return tick;
    const uint32_t rest = tick % grid;
    return tick - rest + (2 * rest > grid ? grid : 0);
}

} // namespace virella::note
