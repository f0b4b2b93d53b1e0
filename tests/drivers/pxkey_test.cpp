// PXKEY against the MIDIATOR model on an emulated serial port.
#include "interface_fixture.h"

#include "platform/midiator_model.h"
#include "platform/profile.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using namespace drivers_test;
using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// Checks how the serial driver learns its output count, programs the UART, sends to several ports
// and rebuilds received bytes. The count comes from MIDIPlx.INI or, when none is kept, from the
// ModelDial dialog, whose answer is then stored. Tests that are not about the dialog therefore
// write OutPorts before install(). The fixture owns the interface model, which must exist before
// install() can succeed.
constexpr uint16_t base = 0x2F8;

class PxkeyTest : public InterfaceTest {
  protected:
    PxkeyTest() : InterfaceTest("pxkey.so") {}
    void TearDown() override {
        InterfaceTest::TearDown();
        model.reset();
    }
    void make_model(platform::MidiatorConfig c = {}) {
        model = std::make_unique<platform::MidiatorModel>(c, &capture);
    }
    int16_t install() { return driver.install(3, base, 0, &record); }
    std::string out_ports() {
        char v[16];
        platform::get_profile_string("MIDIPlx.MIDIATOR", "OutPorts", "", v, sizeof v,
                                     "MIDIPlx.INI");
        return v;
    }
    std::unique_ptr<platform::MidiatorModel> model;
};

TEST_F(PxkeyTest, AsksTheModelOnceWhenNoCountIsKept) {
    make_model();
    ui.set_script("ModelDial", "check 124; press 1");
    ASSERT_EQ(install(), 1);
    EXPECT_STREQ(record.port_name, "MIDIATOR");
    EXPECT_EQ(record.out_port_count, 4);
    EXPECT_EQ(ui.dialogs_run(), (std::vector<std::string>{"ModelDial"}));
    EXPECT_EQ(out_ports(), "4");
    driver.remove();
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(ui.dialogs_run().size(), 1u) << "the kept count is used";
}

TEST_F(PxkeyTest, ModelChoiceGivesItsOutputCount) {
    const std::pair<const char*, int> cases[] = {
        {"press 1", 1}, {"check 103; press 1", 3}, {"", 1}};
    for (const auto& [script, outputs] : cases) {
        SCOPED_TRACE(script);
        driver.remove();
        // Drops the count kept by the previous case; with it in place, install would use it and
        // never run the dialog script.
        platform::write_profile_string("MIDIPlx.MIDIATOR", nullptr, nullptr, "MIDIPlx.INI");
        platform::reset_machine();
        model.reset();
        make_model();
        ui.set_script("ModelDial", script);
        ASSERT_EQ(install(), 1);
        EXPECT_EQ(record.out_port_count, outputs);
        EXPECT_EQ(out_ports(), std::to_string(outputs));
    }
}

TEST_F(PxkeyTest, ProgramsTheUartAndTakesThePortFromTheBiosTable) {
    make_model();
    platform::write_profile_string("MIDIPlx.MIDIATOR", "OutPorts", "4", "MIDIPlx.INI");
    // Looked up before install, which takes the port out of the table; remove must put it back at
    // this same index.
    const int entry = platform::find_bios_serial_port(base);
    ASSERT_GE(entry, 0);
    ASSERT_EQ(install(), 1);
    EXPECT_TRUE(ui.dialogs_run().empty());
    EXPECT_EQ(platform::find_bios_serial_port(base), -1);
    // On a PC UART, divisor 4 is 115200 / 4 = 28800 baud, and line control 0x02 is seven data
    // bits, no parity and one stop bit. Bit 7 of a received byte therefore has to come by another
    // line.
    EXPECT_EQ(model->divisor(), 4);
    EXPECT_EQ(model->line_control(), 0x02);
    // DTR is raised first, then OUT2 is added, which on a PC lets the UART's interrupt through.
    EXPECT_EQ(model->modem_control_writes(), (Bytes{0x01, 0x09}));
    driver.remove();
    EXPECT_EQ(platform::find_bios_serial_port(base), entry);
}

TEST_F(PxkeyTest, StatusBytesArePulsedWithTheirPort) {
    make_model();
    platform::write_profile_string("MIDIPlx.MIDIATOR", "OutPorts", "4", "MIDIPlx.INI");
    ASSERT_EQ(install(), 1);
    // Install has already written to modem control, so only writes past this point belong to the
    // sends.
    const size_t before = model->modem_control_writes().size();
    for (uint8_t b : {0x90, 0x3C, 0x64}) EXPECT_EQ(driver.send(b, 2), 1);
    const Bytes all = model->modem_control_writes();
    const Bytes pulses(all.begin() + long(before), all.end());
    // Each pair holds RTS (bit 1) at r while DTR (bit 0) goes low and then high: 0x0A, 0x0B for 1
    // and 0x08, 0x09 for 0. Three pairs in all means that only 0x90 was pulsed; the data bytes
    // 0x3C and 0x64 added no writes.
    EXPECT_EQ(pulses, (Bytes{0x0A, 0x0B, 0x0A, 0x0B, 0x08, 0x09})); // r = 1, 1, 0
    EXPECT_EQ(wire_bytes(2), (Bytes{0x90, 0x3C, 0x64}));
    // A data byte for another port restores that port's running status there first.
    EXPECT_EQ(driver.send(0xC0, 1), 1);
    EXPECT_EQ(driver.send(0x05, 1), 1);
    EXPECT_EQ(driver.send(0x40, 2), 1);
    EXPECT_EQ(wire_bytes(1), (Bytes{0xC0, 0x05}));
    // The second 0x90 was put in by the driver ahead of 0x40, because port 1 was used in between.
    // On port 1, 0x05 directly followed its own status, so nothing was repeated there.
    EXPECT_EQ(wire_bytes(2), (Bytes{0x90, 0x3C, 0x64, 0x90, 0x40}));
}

TEST_F(PxkeyTest, ReceivedBytesTakeBitSevenFromDcd) {
    for (bool fifo : {false, true}) { // a FIFO left on reads 0xC1 when idle: still ends
        SCOPED_TRACE(fifo);
        driver.remove();
        platform::reset_machine();
        model.reset();
        platform::MidiatorConfig c;
        c.fifo = fifo;
        make_model(c);
        platform::write_profile_string("MIDIPlx.MIDIATOR", "OutPorts", "1", "MIDIPlx.INI");
        ASSERT_EQ(install(), 1);
        driver.set_in_callback(record_input, 6, 0);
        driver.activate_in(6, 1);
        inputs.clear();
        // 0x90 and 0xF8 have bit 7 set, 0x3C and 0x64 have it clear, so both levels of DCD are
        // covered.
        const Bytes in = {0x90, 0x3C, 0x64, 0xF8};
        model->feed_input(in.data(), in.size());
        EXPECT_THAT(inputs, ElementsAre(InputByte{0x90, 6}, InputByte{0x3C, 6}, InputByte{0x64, 6},
                                        InputByte{0xF8, 6}));
    }
}

TEST_F(PxkeyTest, AbsentOrStuckInterfaces) {
    platform::write_profile_string("MIDIPlx.MIDIATOR", "OutPorts", "1", "MIDIPlx.INI");
    EXPECT_EQ(install(), 0) << "no UART at the base";
    platform::MidiatorConfig stuck;
    stuck.stuck_busy = true;
    make_model(stuck);
    // A stuck interface still installs; the busy state is met only by send, which has to give up
    // within 100 ms and put nothing on the wire.
    ASSERT_EQ(install(), 1);
    const uint32_t start = platform::ms_counter();
    EXPECT_EQ(driver.send(0x90, 0), 0);
    EXPECT_LE(platform::ms_counter() - start, 100u);
    EXPECT_TRUE(capture.bytes().empty());
}

} // namespace
