// Where the manager's timer interrupts fall in virtual time. The 8253 counts whole input clocks
// of 1/1193182 s, and the manager alternates its counts (7159 and 7160 at 6 ms) so that no error
// grows: interrupt k of a t ms timer falls at k x t ms, off by less than one input clock. A time
// within that bound names exactly one interrupt, since interrupts are milliseconds apart.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

namespace virella::test {

// One input clock of the 8253, rounded up to whole nanoseconds.
constexpr uint64_t pit_input_clock_ns = (1000000000u + 1193182u - 1) / 1193182u;

// Whether ns (virtual time from a point on the interrupt grid) is interrupt k of a grid of
// period_ns; offsets are the difference of two interrupts, so up to two input clocks.
inline ::testing::AssertionResult at_interrupt(uint64_t ns, uint64_t k, uint64_t period_ns) {
    const uint64_t due = k * period_ns;
    const uint64_t off = ns > due ? ns - due : due - ns;
    if (off <= 2 * pit_input_clock_ns) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ns << " ns is not interrupt " << k << " of "
                                         << period_ns << " ns (due " << due << ")";
}

} // namespace virella::test
