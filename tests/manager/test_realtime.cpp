// The core under the real timer, with a client thread calling in while the timer ticks: the
// calls and the interrupts are serialised (no deadlock, no lost state). Nothing here is timed.
#include "support.h"

#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace midiplx::test {
namespace {

class RealTimer : public ManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RealTimer, ClientCallsAndTicksInterleaveSafely) {
#ifndef MIDIPLX_HAVE_MMSYSTEM
    if (GetParam()) GTEST_SKIP() << "mmsystem.so is not built";
#endif
    platform::test_clock::disable();
    write_settings(std::string("[MIDIPlx.Ports]\nfakedrv.so=1\n[MIDIPlx.Timer]\nMultimedia=") +
                   (GetParam() ? "1" : "0") + "\n");
    int16_t timed = open_client(5, CF_TICKTIME, 16384);
    int16_t immediate = open_client(6, CF_IMMEDIATE, 4096);
    ASSERT_EQ(manager_->multimedia_timer(), GetParam());
    manager_->SETFLAGSMIDI(MS_PREROLL, 0); // no start delay
    host_.on_yield = [] { std::this_thread::yield(); };
    ASSERT_EQ(manager_->STARTMIDICLOCK(1), 1);

    std::atomic<bool> done{false};
    std::atomic<int> stored{0};
    std::thread client([&] {
        const uint8_t note[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0};
        while (!done) {
            if (manager_->STOREMIDIOUT(immediate, stored % 2 ? off : note, 0, 3) == 3) ++stored;
            manager_->INFOMIDI(MS_TICKTIME);
            std::this_thread::yield();
        }
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (manager_->INFOMIDI(MS_MSECTIME) < 60 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    done = true;
    client.join();
    EXPECT_GE(manager_->INFOMIDI(MS_MSECTIME), 60);
    EXPECT_EQ(manager_->INFOMIDI(MS_RUNNING), 1);
    EXPECT_EQ(manager_->STOPMIDICLOCK(), 1);
    // Every stored message went out (the last ones at the latest by the next interrupt).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (manager_->OUTBUFFERSTATUS(immediate) != -1 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(manager_->OUTBUFFERSTATUS(immediate), -1);
    manager_->CLOSEMIDI(timed);
    manager_->CLOSEMIDI(immediate);
    EXPECT_FALSE(manager_->initialised());
    EXPECT_GE(fake_->sent_count, 3 * stored.load());
}

INSTANTIATE_TEST_SUITE_P(Timers, RealTimer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Multimedia" : "System"; });

} // namespace
} // namespace midiplx::test
