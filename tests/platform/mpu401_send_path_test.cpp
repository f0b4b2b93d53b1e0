// The MPU-401 model's status port and its data bytes in UART mode are served without the
// model's lock: the status must still follow every change of its queues, and bytes fed and
// read on different threads must all arrive, in order.
#include "machine_fixture.h"
#include "platform/midi_wire.h"
#include "platform/mpu401_model.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace platform;

namespace {

constexpr uint16_t data_port = 0x330;
constexpr uint16_t status_port = 0x331;

// One step of a sequence: a write to a port, a read of the data port, or fed input; then the
// status expected after it.
struct Step {
    enum Kind { command, data, read, feed } kind;
    uint8_t value;
    uint8_t status_after;
};

struct SequenceCase {
    const char* name;
    Mpu401Config config;
    std::vector<Step> steps;
};

Mpu401Config busy_config() {
    Mpu401Config c = Mpu401Config::plain();
    c.always_busy = true;
    return c;
}

Mpu401Config silent_config() {
    Mpu401Config c = Mpu401Config::plain();
    c.answers = false;
    return c;
}

class MpuSendPathTest : public MachineTest {};

TEST_F(MpuSendPathTest, StatusFollowsEveryChangeOfTheQueues) {
    const SequenceCase cases[] = {
        {"reset acknowledge is waiting, then read",
         Mpu401Config::plain(),
         {{Step::command, 0xFF, 0x00}, {Step::read, 0, 0x80}}},
        {"revision reply: two bytes wait",
         Mpu401Config::plain(),
         {{Step::command, 0xAD, 0x00}, {Step::read, 0, 0x00}, {Step::read, 0, 0x80}}},
        {"reset drops a pending reply",
         Mpu401Config::plain(),
         {{Step::command, 0xAD, 0x00},
          {Step::command, 0xFF, 0x00},
          {Step::read, 0, 0x80},
          {Step::read, 0, 0x80}}},
        {"input before UART mode is dropped", Mpu401Config::plain(), {{Step::feed, 0x90, 0x80}}},
        {"input in UART mode waits until read",
         Mpu401Config::plain(),
         {{Step::command, 0x3F, 0x80},
          {Step::feed, 0x90, 0x00},
          {Step::data, 0xF8, 0x00},
          {Step::read, 0, 0x80}}},
        {"reset in UART mode clears input and leaves it",
         Mpu401Config::plain(),
         {{Step::command, 0x3F, 0x80},
          {Step::feed, 0x90, 0x00},
          {Step::command, 0xFF, 0x00},
          {Step::read, 0, 0x80},
          {Step::feed, 0x90, 0x80}}},
        {"a silent interface never has a byte",
         silent_config(),
         {{Step::command, 0xFF, 0x80}, {Step::command, 0xAD, 0x80}}},
        {"a busy interface keeps bit 0x40",
         busy_config(),
         {{Step::command, 0xFF, 0xC0}, {Step::feed, 0x90, 0xC0}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_machine();
        Mpu401Model model(c.config, nullptr);
        ASSERT_TRUE(model.attached());
        EXPECT_EQ(inp(status_port), c.config.always_busy ? 0xC0 : 0x80);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.kind) {
            case Step::command:
                outp(status_port, s.value);
                break;
            case Step::data:
                outp(data_port, s.value);
                break;
            case Step::read:
                inp(data_port);
                break;
            case Step::feed:
                model.feed_input(&s.value, 1);
                break;
            }
            EXPECT_EQ(inp(status_port), s.status_after) << "after step " << i;
        }
    }
}

TEST_F(MpuSendPathTest, SelectionAndModeReachTheDataBytesAtOnce) {
    Capture capture;
    Mpu401Model model(Mpu401Config::multi_port(4), &capture);
    outp(data_port, 0x11); // before UART mode: an argument, dropped
    outp(status_port, 0x3F);
    outp(data_port, 0x12); // the reset selection: port 0
    outp(status_port, 0x04);
    outp(data_port, 0x13);
    outp(status_port, 0x0A);
    outp(data_port, 0x14); // ports 1 and 3
    outp(status_port, 0xFF);
    outp(data_port, 0x15); // reset: out of UART mode again
    std::vector<std::pair<uint8_t, uint8_t>> sent;
    for (const CapturedByte& b : capture.bytes()) sent.emplace_back(b.port, b.byte);
    EXPECT_EQ(sent, (std::vector<std::pair<uint8_t, uint8_t>>{
                        {0, 0x12}, {2, 0x13}, {1, 0x14}, {3, 0x14}}));
    EXPECT_FALSE(model.uart_mode());
    EXPECT_EQ(model.selected_ports(), 0x01);
}

// A receive loop on one thread, input fed on another: a byte seen waiting in the status is
// there to read, and nothing is lost or reordered.
TEST_F(MpuSendPathTest, InputFedOnAnotherThreadArrivesWholeAndInOrder) {
    Mpu401Model model(Mpu401Config::plain(), nullptr);
    outp(status_port, 0x3F);
    constexpr int total = 20000;
    std::atomic<bool> fed_all{false};
    std::thread feeder([&] {
        for (int i = 0; i < total; i += 4) {
            uint8_t block[4];
            for (int k = 0; k < 4; ++k) block[k] = uint8_t((i + k) & 0x7F);
            model.feed_input(block, 4);
        }
        fed_all.store(true);
    });
    std::vector<uint8_t> got;
    got.reserve(total);
    int floating = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (int(got.size()) < total && std::chrono::steady_clock::now() < deadline) {
        if (inp(status_port) & 0x80) continue;
        const uint8_t b = inp(data_port);
        if (b == 0xFF) ++floating; // the status said a byte waited: never the floating bus
        got.push_back(b);
    }
    feeder.join();
    EXPECT_TRUE(fed_all.load());
    EXPECT_EQ(floating, 0);
    ASSERT_EQ(int(got.size()), total);
    for (int i = 0; i < total; ++i) ASSERT_EQ(got[size_t(i)], uint8_t(i & 0x7F)) << i;
    EXPECT_EQ(inp(status_port), 0x80);
}

} // namespace
