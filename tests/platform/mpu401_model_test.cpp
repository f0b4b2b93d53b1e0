/*
 * Tests one Mpu401Model through its two ports, as a driver would use it. Commands go to the status
 * port, and replies and MIDI input come back at the data port while status bit 0x80 is clear; in
 * UART mode, bytes written to the data port leave through the wire into a Capture. The test clock
 * stands still unless a test advances it, so captured times can be compared exactly.
 */
#include "machine_fixture.h"
#include "platform/midi_wire.h"
#include "platform/mpu401_model.h"

#include <gmock/gmock.h>

#include <vector>

using namespace platform;
using testing::ElementsAre;

namespace {

constexpr uint16_t data_port = 0x330;
constexpr uint16_t status_port = 0x331;

// The limit of 64 bytes ends the loop even if the model never reports its queue empty.
std::vector<uint8_t> drain() { // what a receive handler reads: while bit 0x80 is clear
    std::vector<uint8_t> bytes;
    while ((inp(status_port) & 0x80) == 0 && bytes.size() < 64) bytes.push_back(inp(data_port));
    return bytes;
}

// Global because an interrupt handler is a plain function and cannot carry a pointer to the
// fixture.
std::vector<uint8_t> received;
void receive_handler() {
    for (uint8_t b : drain()) received.push_back(b);
    // IRQ 9 passes through both controllers, so both need an end-of-interrupt. Without them the
    // line stays in service and a later request is held back.
    outp(0xA0, 0x20);
    outp(0x20, 0x20);
}

class MpuTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        received.clear();
    }
    // The fatal check leaves only this helper; the calling test goes on.
    void uart(Mpu401Model& m) {
        outp(status_port, 0x3F);
        ASSERT_TRUE(m.uart_mode());
    }
    Capture capture;
};

TEST_F(MpuTest, CommandReplies) {
    // In the multi-port revision row the given 0x05 comes back with bit 0x08 set: 0x05 | 0x08 =
    // 0x0D. Four ports give the mask 0x0F.
    struct Case {
        const char* name;
        Mpu401Config config;
        uint8_t command;
        std::vector<uint8_t> replies;
    } cases[] = {
        {"reset", Mpu401Config::plain(), 0xFF, {0xFE}},
        {"revision, plain", Mpu401Config::plain(), 0xAD, {0xFE, 0x01}},
        {"revision, multi-port", Mpu401Config::multi_port(4, 0x330, 9, 0x05), 0xAD, {0xFE, 0x0D}},
        {"port mask", Mpu401Config::multi_port(4), 0xAE, {0xFE, 0x0F}},
        {"UART mode: no acknowledge", Mpu401Config::plain(), 0x3F, {}},
        {"other command", Mpu401Config::plain(), 0x94, {0xFE}},
        {"dead interface",
         [] {
             Mpu401Config c;
             c.answers = false;
             return c;
         }(),
         0xFF,
         {}},
    };
    for (const Case& c : cases) {
        // Each model is destroyed at the end of its pass, which frees port 0x330 for the next one;
        // attached() would be false otherwise.
        Mpu401Model model(c.config, &capture);
        ASSERT_TRUE(model.attached());
        EXPECT_EQ(inp(status_port) & 0x80, 0x80) << c.name; // nothing waits yet
        outp(status_port, c.command);
        EXPECT_EQ(drain(), c.replies) << c.name;
    }
}

TEST_F(MpuTest, BusyInterfaceTakesNothing) {
    Mpu401Config config;
    config.always_busy = true;
    Mpu401Model model(config, &capture);
    EXPECT_EQ(inp(status_port) & 0x40, 0x40);
    // While bit 0x40 is set the model ignores commands, so there is neither a reset acknowledge
    // nor a change to UART mode.
    outp(status_port, 0xFF);
    outp(status_port, 0x3F);
    EXPECT_FALSE(model.uart_mode());
    EXPECT_EQ(inp(status_port) & 0x80, 0x80);
}

TEST_F(MpuTest, UartDataLeavesAtTheSelectedPortsWithItsTime) {
    Mpu401Model model(Mpu401Config::multi_port(4), &capture);
    outp(data_port, 0x90); // not in UART mode: no MIDI
    uart(model);
    outp(data_port, 0x90);
    // Captured times are in nanoseconds: 5 ms appear as 5000000.
    test_clock::advance_ms(5);
    outp(status_port, 0x04); // port 2, no acknowledge
    EXPECT_EQ(inp(status_port) & 0x80, 0x80);
    EXPECT_EQ(model.selected_ports(), 0x04);
    outp(data_port, 0x3C);
    outp(status_port, 0x21); // ports 0 and 5: 5 does not exist
    outp(data_port, 0x40);
    EXPECT_THAT(capture.bytes(),
                ElementsAre(CapturedByte{0, 0, 0x90}, CapturedByte{5000000, 2, 0x3C},
                            CapturedByte{5000000, 0, 0x40}));
    outp(status_port, 0xFF); // reset leaves UART mode, acknowledged
    EXPECT_FALSE(model.uart_mode());
    EXPECT_EQ(drain(), std::vector<uint8_t>{0xFE});
}

TEST_F(MpuTest, PlainInterfaceIgnoresPortSelection) {
    Mpu401Model model(Mpu401Config::plain(), &capture);
    uart(model);
    // On a multi-port model 0x02 would select port 1; here the byte must still leave at port 0.
    outp(status_port, 0x02);
    outp(data_port, 0xF8);
    EXPECT_THAT(capture.bytes(), ElementsAre(CapturedByte{0, 0, 0xF8}));
}

TEST_F(MpuTest, InputRaisesIrq9OnlyWhenUnmasked) {
    set_interrupt_vector(0x71, receive_handler);
    Mpu401Model model(Mpu401Config::plain(), &capture);
    const uint8_t early[] = {0x90};
    // Were this byte kept, the list received below would begin with 0x90 twice.
    model.feed_input(early, 1); // before UART mode the interface passes nothing on
    uart(model);
    const uint8_t note[] = {0x90, 0x3C, 0x40};
    model.feed_input(note, 3);
    EXPECT_TRUE(received.empty()); // IRQ 9 masked at power-on
    EXPECT_EQ(inp(status_port) & 0x80, 0);
    outp(0xA1, uint8_t(inp(0xA1) & ~0x02));
    EXPECT_THAT(received, ElementsAre(0x90, 0x3C, 0x40));
    const uint8_t more[] = {0x80};
    model.feed_input(more, 1);
    EXPECT_THAT(received, ElementsAre(0x90, 0x3C, 0x40, 0x80));
}

TEST_F(MpuTest, RepliesAreReadBeforeInput) {
    Mpu401Model model(Mpu401Config::plain(), &capture);
    uart(model);
    const uint8_t clock[] = {0xF8};
    model.feed_input(clock, 1);
    // If the reset kept the input, drain() would return 0xFE and then 0xF8.
    outp(status_port, 0xFF);
    EXPECT_EQ(drain(), std::vector<uint8_t>{0xFE}); // reset also drops waiting input
    uart(model);
    model.feed_input(clock, 1);
    EXPECT_EQ(drain(), std::vector<uint8_t>{0xF8});
}

} // namespace
