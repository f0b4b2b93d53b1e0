// The tempo map through the service: a map handed over again while the clock runs is the map
// the clock follows from then on.
#include "midiplx/types.h"
#include "program.h"
#include "testing/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Waits (up to 5 s) until INFOMIDI(selector) in the program reads a value that done accepts;
// the last reading.
template <class Done> long long wait_info(Program& p, int selector, Done done) {
    long long now = 0;
    virella::test::wait_until(
        [&] {
            now = p.number("info " + std::to_string(selector));
            return done(now);
        },
        std::chrono::seconds(5));
    return now;
}
long long wait_value(Program& p, int selector, long long value) {
    return wait_info(p, selector, [&](long long v) { return v == value; });
}

TEST(Tempo, MapHandedOverAgainWhilePlayingTakesEffect) {
    ServiceEnvironment env;
    Program a;
    const int h = int(a.number("open 1 1 4096")); // tick-timed, with an output ring
    ASSERT_GE(h, 32);
    const std::string handle = std::to_string(h);
    ASSERT_EQ(a.command("tempo-set " + handle + " 100"), "1");
    ASSERT_EQ(a.command("start"), "1");
    EXPECT_EQ(wait_value(a, MS_BPM, 100), 100);

    for (int bpm : {150, 75, 200}) {
        SCOPED_TRACE(bpm);
        ASSERT_EQ(a.command("tempo-set " + handle + " " + std::to_string(bpm)), "1");
        EXPECT_EQ(wait_value(a, MS_BPM, bpm), bpm) << "the same buffer, handed over again";
        EXPECT_EQ(a.number("info " + std::to_string(MS_RUNNING)), 1);
    }
    // The clock goes on at the last map's rate: ticks keep rising.
    const long long ticks = a.number("info " + std::to_string(MS_TICKTIME));
    EXPECT_GT(wait_info(a, MS_TICKTIME, [&](long long v) { return v > ticks; }), ticks);
    a.command("stop");
}

} // namespace
