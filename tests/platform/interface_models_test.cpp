// The interface models on their own, where no driver test shows the case: time-code frame
// counting, the MIDI Time Piece's output stream rules, the 6850's start-up, the 8250's
// registers and the MIDIATOR's pulse count.
#include "machine_fixture.h"
#include "platform/acia6850_model.h"
#include "platform/bios_data.h"
#include "platform/midiator_model.h"
#include "platform/mtp_model.h"

#include <gmock/gmock.h>

#include <vector>

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;

// The capture's time is left out, so expected lists compare port, value and order alone.
struct PortByte {
    uint8_t port;
    uint8_t byte;
    bool operator==(const PortByte&) const = default;
};

std::vector<PortByte> port_bytes(const Capture& c) {
    std::vector<PortByte> out;
    for (const CapturedByte& b : c.bytes()) out.push_back({b.port, b.byte});
    return out;
}

// Rates 0, 1 and 3 count 24, 25 and 30 frames a second. Rate 2 also counts 30, but skips frame
// numbers 0 and 1 at the start of a minute unless ten divides it: 0:59:29 is followed by 1:00:02,
// while 9:59:29 is followed by 10:00:00.
TEST(TimeCode, NextFrameCarriesAndDropsAsEachRateCounts) {
    struct Case {
        TimeCode at;
        int rate;
        TimeCode next;
    } cases[] = {
        {{0, 0, 0, 22}, 0, {0, 0, 0, 23}},   {{0, 0, 0, 23}, 0, {0, 0, 1, 0}},
        {{0, 0, 0, 24}, 1, {0, 0, 1, 0}},    {{0, 0, 0, 24}, 3, {0, 0, 0, 25}},
        {{0, 0, 59, 29}, 3, {0, 1, 0, 0}},   {{0, 0, 59, 29}, 2, {0, 1, 0, 2}},
        {{0, 9, 59, 29}, 2, {0, 10, 0, 0}},  {{1, 59, 59, 29}, 2, {2, 0, 0, 0}},
        {{23, 59, 59, 24}, 1, {0, 0, 0, 0}}, {{0, 0, 10, 29}, 2, {0, 0, 11, 0}},
    };
    for (const Case& c : cases) {
        const TimeCode got = next_frame(c.at, c.rate);
        EXPECT_EQ(got, c.next) << int(c.at.hours) << ":" << int(c.at.minutes) << ":"
                               << int(c.at.seconds) << ":" << int(c.at.frames) << " rate " << c.rate
                               << " gave " << int(got.minutes) << ":" << int(got.seconds) << ":"
                               << int(got.frames);
    }
}

class MtpStreamTest : public MachineTest {};

// F5 and a cable number steer the bytes after them. Cables count from 1 and captured ports from 0,
// so F5 03 leads to port 2. The F5 pair itself does not reach the wire.
TEST_F(MtpStreamTest, WhatLeavesOnACableAndWhatTheInterfaceKeeps) {
    struct Case {
        const char* what;
        Bytes written;
        std::vector<PortByte> wire;
        size_t commands;
    } cases[] = {
        {"a system exclusive for a device passes whole on the cable",
         {0xF5, 0x03, 0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7},
         {{2, 0xF0}, {2, 0x41}, {2, 0x10}, {2, 0x42}, {2, 0x12}, {2, 0xF7}},
         0},
        {"a command is kept, and real time inside it passes",
         {0xF0, 0x00, 0x00, 0xF8, 0x33, 0x04, 0x02, 0x00, 0xF7},
         {{0, 0xF8}},
         1},
        {"a status byte ends an unfinished command, and is not sent",
         {0xF0, 0x00, 0x00, 0x33, 0x90, 0x3C},
         {{0, 0x3C}},
         0},
        {"a cable the unit lacks leaves the last one chosen",
         {0xF5, 0x05, 0x90, 0xF5, 0x09, 0x40, 0xF5, 0x00, 0x41},
         {{4, 0x90}, {4, 0x40}, {4, 0x41}},
         0},
        {"a second unit's cables", {0xF5, 0x10, 0xFE}, {{15, 0xFE}}, 0},
    };
    for (const Case& c : cases) {
        reset_machine();
        Capture wire;
        MtpConfig config;
        // A unit has eight cables, so an expected port of 8 or more needs two units. The expected
        // list must not be empty, since its last entry is read here.
        config.units = c.wire.back().port >= 8 ? 2 : 1;
        MtpModel mtp(config, &wire);
        for (uint8_t b : c.written) outp(0x342, b);
        EXPECT_EQ(port_bytes(wire), c.wire) << c.what;
        EXPECT_EQ(mtp.commands().size(), c.commands) << c.what;
    }
}

class AciaTest : public MachineTest {};

TEST_F(AciaTest, NothingMovesUntilAMasterResetAndAClockDivide) {
    Capture wire;
    Acia6850Model acia({0x302, 5, 1, false}, &wire);
    const uint8_t note = 0x90;
    EXPECT_EQ(inp(0x302), 0x00) << "a power-on ACIA shows nothing";
    // Neither this byte nor the one fed in next is kept for later: the wire and the status after
    // start-up show no trace of them.
    outp(0x303, note);
    acia.feed_input(&note, 1);
    outp(0x302, 0x03); // master reset
    EXPECT_FALSE(acia.operating());
    // A master reset alone does not start the chip, so this byte is lost too.
    outp(0x303, note);
    outp(0x302, 0x15); // divide by 16, receive interrupt off
    EXPECT_TRUE(acia.operating());
    EXPECT_EQ(inp(0x302), 0x02) << "transmitter empty, nothing received before it ran";
    outp(0x303, 0x91);
    EXPECT_EQ(port_bytes(wire), (std::vector<PortByte>{{1, 0x91}}));
    acia.feed_input(&note, 1);
    EXPECT_EQ(inp(0x302), 0x03) << "a byte waits, no interrupt asked";
    // This is the earlier control value 15 with bit 7 set. The byte already waiting raises the
    // request at once: 03 becomes 83. Reading the data register then clears both the request and
    // the received bit.
    outp(0x302, 0x95);
    EXPECT_EQ(inp(0x302), 0x83) << "with the receive interrupt on it requests one";
    EXPECT_EQ(inp(0x303), note);
    EXPECT_EQ(inp(0x302), 0x02);
    EXPECT_EQ(acia.control_writes(), (Bytes{0x03, 0x15, 0x95}));
}

class UartTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The BIOS data is set up anew too, so a serial port listed by an earlier test does not
        // remain.
        reset_bios_data();
    }
};

TEST_F(UartTest, DivisorLatchScratchAndModemDeltas) {
    Capture wire;
    MidiatorModel uart({0x3F8, 4, 4, false, false}, &wire);
    // Bit 7 of the line control register turns the first two ports into the divisor latch: 04 is
    // the low byte and 01 the high one, giving 0104. Writing 02 later clears the bit, and the
    // first port carries data again.
    outp(0x3FB, 0x80);
    outp(0x3F8, 0x04);
    outp(0x3F9, 0x01);
    EXPECT_EQ(inp(0x3F8), 0x04);
    EXPECT_EQ(inp(0x3F9), 0x01);
    outp(0x3FB, 0x02);
    EXPECT_EQ(uart.divisor(), 0x0104);
    EXPECT_EQ(uart.line_control(), 0x02);
    EXPECT_TRUE(wire.bytes().empty()) << "divisor bytes are not MIDI";
    outp(0x3FF, 0x5A);
    EXPECT_EQ(inp(0x3FF), 0x5A);
    // The low seven bits, 05, arrive as data, and bit 7 is carried on DCD. Modem status 88 is
    // therefore DCD, 80, with its change bit, 08.
    const uint8_t with_dcd = 0x85;
    uart.feed_input(&with_dcd, 1);
    EXPECT_EQ(inp(0x3FE), 0x88) << "DCD came on: its delta is set";
    EXPECT_EQ(inp(0x3FE), 0x80) << "reading cleared the delta";
}

TEST_F(UartTest, OnlyThreeEdgesLedByAOneMarkAStatusByte) {
    struct Case {
        std::vector<int> rts; // RTS at each DTR rising edge before the data byte
        PortByte out;
    } cases[] = {
        {{1, 1, 1}, {3, 0x85}},    {{1, 0, 1}, {1, 0x85}},
        {{1, 1}, {0, 0x05}},       // two edges: a data byte, on the port last chosen
        {{0, 1, 0}, {0, 0x05}},    // led by a 0: no status
        {{0, 1, 1, 0}, {2, 0x85}}, // the last three count
    };
    for (const Case& c : cases) {
        reset_machine();
        reset_bios_data();
        Capture wire;
        MidiatorModel uart({0x2F8, 3, 4, false, false}, &wire);
        for (int r : c.rts) {
            // RTS is set while DTR is low and held as DTR rises, so it is steady at the edge: for
            // r = 1 the writes are 0A and 0B. After a leading 1 the next two edges give the port,
            // high bit first, so 1, 0, 1 is port 1.
            outp(0x2FC, uint8_t(8 + 2 * r));
            outp(0x2FC, uint8_t(9 + 2 * r));
        }
        // Bit 7 of the written byte does not decide what goes out: without a valid announcement,
        // 85 leaves as 05.
        outp(0x2F8, 0x85);
        EXPECT_EQ(port_bytes(wire), std::vector<PortByte>{c.out}) << c.rts.size() << " edges";
    }
}

} // namespace
