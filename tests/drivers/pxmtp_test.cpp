// PXMTP against the MIDI Time Piece model on the emulated port bus, under the test clock.
#include "interface_fixture.h"

#include "platform/mtp_model.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using namespace drivers_test;
using platform::MtpConfig;
using platform::MtpModel;
using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// Drives pxmtp.so against a MIDI Time Piece model and checks the system exclusive commands it
// sends, the bytes it routes per cable, its interrupt handling and its tape striping dialogs. The
// driver talks to a spy on three ports from 0x340, which records the writes and stands in front of
// the model at 0x350. A test makes the model and spy, installs, then calls the driver and reads
// the results from the model's command log, the spy, the input list or the scripted dialogs.
// Resetting the spy alone takes the interface away from the driver while the model lives on.
constexpr uint16_t driver_base = 0x340;
constexpr uint16_t model_base = 0x350;

// Builds the 22-byte sync command: ten leading bytes, ten zeros, then t and the closing F7. The
// unit byte is the first cable of the unit, 0 or 8. Mode 2 is expected with m 1 and t 0x10, modes
// 0 and 1 with both zero.
Bytes sync_command(uint8_t unit, uint8_t m, uint8_t t) {
    Bytes b = {0xF0, 0x00, 0x00, 0x33, 0x02, 0x0D, unit, m, 0x03, 0x01};
    b.insert(b.end(), 10, 0x00);
    b.insert(b.end(), {t, 0xF7});
    return b;
}

class PxmtpTest : public InterfaceTest {
  protected:
    PxmtpTest() : InterfaceTest("pxmtp.so") {}
    // The spy holds a reference to the model, so it goes first; the loops that rebuild the pair
    // within one test keep the same order.
    void TearDown() override {
        InterfaceTest::TearDown();
        spy.reset();
        model.reset();
    }
    // The caller's base is overwritten, so a config passed here needs just the behaviour under
    // test. The model must exist before the spy that is given a reference to it.
    void make_model(MtpConfig config = {}) {
        config.base = model_base;
        model = std::make_unique<MtpModel>(config, &capture);
        spy = std::make_unique<WriteSpy>(driver_base, 3, *model);
    }
    int16_t install(int16_t irq = 7, uint16_t units = 0) {
        return driver.install(irq, driver_base, units, &record);
    }
    // Connects a manager port to a cable and then switches its input on. The two numbers are
    // independent: listen(13, 3) makes bytes from cable 3 arrive marked as port 13.
    void listen(int16_t manager_port, int16_t cable) {
        ASSERT_EQ(driver.set_in_callback(record_input, manager_port, cable), 1);
        driver.activate_in(manager_port, 1);
    }
    void feed(int cable, Bytes bytes) { model->feed_input(cable, bytes.data(), bytes.size()); }
    // Byte 5 tells the commands apart: 0x02 identify, 0x20 set-up, 0x01 interrupt select. The size
    // test keeps shorter commands from being read past their end.
    std::vector<Bytes> commands_of(uint8_t kind) const {
        std::vector<Bytes> out;
        for (const Bytes& c : model->commands())
            if (c.size() > 5 && c[5] == kind) out.push_back(c);
        return out;
    }
    std::unique_ptr<MtpModel> model;
    std::unique_ptr<WriteSpy> spy;
};

// IRQs below 8 use vector 8 + irq and mask bit 1 << irq on port 0x21: IRQ 5 gives 0x0D and 0x20.
// IRQ 9 belongs to the second controller, hence vector 0x71 and bit 0x02 on port 0xA1. A unit
// count of 0 is taken as one unit, eight cables.
TEST_F(PxmtpTest, InstallIdentifiesSetsUpAndEnablesTheInterrupt) {
    struct Case {
        int16_t irq;
        uint16_t units;
        int cables;
        uint8_t vector, mask_port, mask_bit, code;
    } cases[] = {{7, 0, 8, 0x0F, 0x21, 0x80, 2},
                 {5, 2, 16, 0x0D, 0x21, 0x20, 3},
                 {3, 1, 8, 0x0B, 0x21, 0x08, 1},
                 {2, 0, 8, 0x71, 0xA1, 0x02, 0}}; // IRQ 2 arrives on the AT as IRQ 9
    for (const Case& c : cases) {
        SCOPED_TRACE(c.irq);
        platform::reset_machine();
        MtpConfig config;
        config.units = c.units >= 2 ? 2 : 1;
        make_model(config);
        record = PORTDRIVER{};
        // Read after the machine reset, so that remove can be held to putting back exactly this
        // vector.
        const auto old_vector = platform::get_interrupt_vector(c.vector);
        ASSERT_EQ(install(c.irq, c.units), 1);
        EXPECT_STREQ(record.port_name, "MOTU MTP");
        EXPECT_EQ(record.in_port_count, c.cables);
        EXPECT_EQ(record.out_port_count, c.cables);
        EXPECT_EQ(record.caps_a + record.caps_b + record.no_thru, 3);
        EXPECT_EQ(commands_of(0x02).size(), 1u) << "one identify";
        const std::vector<Bytes> setups = commands_of(0x20);
        ASSERT_EQ(setups.size(), c.cables / 8u);
        // One set-up command goes to each unit, addressed by its first cable: 0 for the first, 8
        // for the second.
        for (size_t u = 0; u < setups.size(); ++u) EXPECT_EQ(setups[u][6], 8 * u);
        const std::vector<Bytes> selects = commands_of(0x01);
        ASSERT_EQ(selects.size(), 1u);
        // The value 4 added to the IRQ's code turns the interrupt on: IRQ 7 has code 2, so 6 is
        // sent, and the striping test sees a plain 2 when it is turned off.
        EXPECT_EQ(selects[0], (Bytes{0xF0, 0, 0, 0x33, 0x04, 0x01, uint8_t(c.code | 4), 0, 0xF7}));
        EXPECT_TRUE(model->interrupt_enabled());
        EXPECT_NE(platform::get_interrupt_vector(c.vector), old_vector);
        // A clear mask bit lets the interrupt through. Removal must set it again as well as
        // restore the vector.
        EXPECT_EQ(platform::inp(c.mask_port) & c.mask_bit, 0);
        driver.remove();
        EXPECT_FALSE(model->interrupt_enabled());
        EXPECT_EQ(platform::get_interrupt_vector(c.vector), old_vector);
        EXPECT_NE(platform::inp(c.mask_port) & c.mask_bit, 0);
        spy.reset();
        model.reset();
    }
}

// The command is 573 bytes long. After seven header bytes, the first 256-byte table gives each
// cable a run of sixteen entries and repeats after 128: entries 40 and 168 both hold 2. The block
// of eight 0x24 bytes starts at 519, which is 7 + 256 + 256.
TEST_F(PxmtpTest, SetUpCommandCarriesTheUnitsCableRuns) {
    make_model();
    ASSERT_EQ(install(), 1);
    const Bytes setup = commands_of(0x20).at(0);
    ASSERT_EQ(setup.size(), 7u + 256 + 256 + 8 + 8 + 24 + 7 + 6 + 1);
    for (size_t i = 0; i < 256; ++i) ASSERT_EQ(setup[7 + i], (i % 128) / 16) << i;
    EXPECT_EQ(Bytes(setup.begin() + 519, setup.begin() + 527), Bytes(8, 0x24));
    EXPECT_EQ(Bytes(setup.end() - 14, setup.end() - 7),
              (Bytes{0x7F, 0x7F, 0x70, 0x7F, 0x7F, 0x70, 0x3C}));
    EXPECT_EQ(setup.back(), 0xF7);
}

// An IRQ the driver does not support is refused without a message box, while an interface that
// cannot be found shows exactly one. Each failure must leave the interrupt vector as it was.
TEST_F(PxmtpTest, BadOrMissingInterfacesFailWithTheirMessage) {
    struct Case {
        const char* name;
        bool present, answers, busy;
        int16_t irq;
        const char* message; // nullptr: none
    } cases[] = {
        {"IRQ 4", true, true, false, 4, nullptr},
        {"silent card", true, false, false, 7, "Can't Find MIDI Time Piece"},
        {"no card", false, true, false, 7, "Can't Find MIDI Time Piece"},
        {"stuck busy", true, true, true, 7, "Can't Find MIDI Time Piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::reset_machine();
        ui.clear();
        if (c.present) {
            MtpConfig config;
            config.answers = c.answers;
            config.stuck_busy = c.busy;
            make_model(config);
        }
        const auto old_vector = platform::get_interrupt_vector(0x0F);
        const uint32_t start = platform::ms_counter();
        EXPECT_EQ(install(c.irq), 0);
        // Looking for an absent, silent or busy interface has to give up within 100 ms instead of
        // waiting for it.
        EXPECT_LE(platform::ms_counter() - start, 100u);
        const auto boxes = ui.boxes();
        if (!c.message) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_EQ(boxes[0].flags, platform::box_system_modal | platform::box_icon_error);
        }
        EXPECT_EQ(platform::get_interrupt_vector(0x0F), old_vector);
        spy.reset();
        model.reset();
    }
}

// With time code running freely the interface does not fall silent, so installation must not
// depend on a quiet line.
TEST_F(PxmtpTest, InstallsWhileTimeCodeNeverStops) {
    MtpConfig config;
    config.free_running_time_code = true;
    make_model(config);
    EXPECT_EQ(install(), 1);
}

// The prefix is F5 and the cable number plus one. Six bytes for cable 3 share one F5 04, and the
// change to cable 0 costs one F5 01. The repeated 0x90 is passed on as it is; status bytes are not
// dropped.
TEST_F(PxmtpTest, CablePrefixPrecedesOnlyACableChange) {
    make_model();
    ASSERT_EQ(install(), 1);
    // Installation writes to the same port, so its bytes are cleared first.
    spy->writes.clear();
    for (uint8_t b : {0x90, 0x3C, 0x64, 0x90, 0x40, 0x64}) EXPECT_EQ(driver.send(b, 3), 1);
    EXPECT_EQ(driver.send(0xF8, 0), 1);
    EXPECT_EQ(spy->written_at(2),
              (Bytes{0xF5, 0x04, 0x90, 0x3C, 0x64, 0x90, 0x40, 0x64, 0xF5, 0x01, 0xF8}));
    EXPECT_EQ(wire_bytes(3), (Bytes{0x90, 0x3C, 0x64, 0x90, 0x40, 0x64}));
    EXPECT_EQ(wire_bytes(0), (Bytes{0xF8}));
    // A cable the unit does not have is refused, not sent somewhere else.
    EXPECT_EQ(driver.send(0x90, 8), 0);
    EXPECT_EQ(driver.send(0x90, -1), 0);
}

// Bytes belong to the cable announced last. An announcement past the driver's eight cables must
// discard what follows it; otherwise cable 12's note would land on port 13, whose cable 3 was
// announced before.
TEST_F(PxmtpTest, InputOnACableReachesItsPort) {
    MtpConfig two_units;
    two_units.units = 2;
    make_model(two_units);
    ASSERT_EQ(install(7, 0), 1); // the driver uses one unit: cables 8..15 are not its own
    listen(13, 3);
    listen(10, 0);
    feed(3, {0x90, 0x3C, 0x64});
    feed(12, {0x90, 0x3D, 0x64}); // announced as F5 0D: past the driver's cables
    feed(0, {0xC0, 0x05});
    feed(3, {0x80, 0x3C, 0x00});
    EXPECT_THAT(inputs, ElementsAre(InputByte{0x90, 13}, InputByte{0x3C, 13}, InputByte{0x64, 13},
                                    InputByte{0xC0, 10}, InputByte{0x05, 10}, InputByte{0x80, 13},
                                    InputByte{0x3C, 13}, InputByte{0x00, 13}));
}

// The port is rounded down to the first cable of its unit: 10 and 8 give 8, 7 gives 0. With two
// units, ports 0 to 15 are valid. Port 16, port -1 and mode 3 return 0 and must send nothing.
TEST_F(PxmtpTest, SetSyncSendsTheSyncCommandForThePortsUnit) {
    MtpConfig two_units;
    two_units.units = 2;
    make_model(two_units);
    ASSERT_EQ(install(7, 2), 1);
    struct Case {
        int16_t mode, port, result;
        Bytes sent; // empty: nothing
    } cases[] = {{2, 10, 1, sync_command(8, 1, 0x10)},
                 {2, 8, 1, sync_command(8, 1, 0x10)},
                 {2, 7, 1, sync_command(0, 1, 0x10)},
                 {1, 0, 1, sync_command(0, 0, 0)},
                 {0, 3, 1, sync_command(0, 0, 0)},
                 {2, 16, 0, {}},
                 {2, -1, 0, {}},
                 {3, 0, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.port);
        model->clear_commands();
        EXPECT_EQ(driver.set_sync(c.mode, c.port), c.result);
        const auto sent = model->commands();
        if (c.sent.empty())
            EXPECT_TRUE(sent.empty());
        else
            EXPECT_THAT(sent, ElementsAre(c.sent));
    }
}

TEST_F(PxmtpTest, SetSyncFailsWhenTheInterfaceTakesNothing) {
    make_model();
    ASSERT_EQ(install(), 1);
    spy.reset(); // the interface is gone from the bus: every status reads 0xFF, busy
    EXPECT_EQ(driver.set_sync(2, 0), 0);
}

// Quarter frames interrupt a note on cable 3 after its second byte. They must go to the sync port
// without changing the announced cable, so that 0x64 still completes the note on port 3.
TEST_F(PxmtpTest, QuarterFramesReachTheSyncPortsCable) {
    make_model();
    ASSERT_EQ(install(), 1);
    listen(5, 5);
    listen(3, 3);
    ASSERT_EQ(driver.set_sync(2, 5), 1);
    feed(3, {0x90, 0x3C}); // cable 3 is the announced one ...
    model->set_time_code({1, 2, 3, 4}, 3);
    model->read_quarter_frames(8); // ... yet the quarter frames go to the sync cable
    feed(3, {0x64});
    std::vector<InputByte> sync, notes;
    for (const InputByte& r : inputs) (r.port == 5 ? sync : notes).push_back(r);
    EXPECT_THAT(notes, ElementsAre(InputByte{0x90, 3}, InputByte{0x3C, 3}, InputByte{0x64, 3}));
    // 1:02:03:04 in quarter-frame pieces, low nibble before high: frames 04 10, seconds 23 30,
    // minutes 42 50, hours 61 76. The last piece also carries the rate, 3 << 1 = 6.
    const uint8_t pieces[8] = {0x04, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x76};
    ASSERT_EQ(sync.size(), 16u);
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(sync[2 * n].byte, 0xF1);
        EXPECT_EQ(sync[2 * n + 1].byte, pieces[n]) << n;
    }
}

struct FieldCase {
    const char* script;
    const char* message; // nullptr: accepted
};

// Fields 400 to 403 are the start hours, minutes, seconds and frames, 410 to 413 the same for the
// stop time, and 200 to 202 choose the rate. Checking ends at the first bad field, with one
// message.
TEST_F(PxmtpTest, StripeDialogChecksItsFieldsInOrder) {
    make_model();
    ASSERT_EQ(install(), 1);
    const FieldCase cases[] = {
        {"set 401 45", nullptr},
        {"set 400 24", "Start Hours must be between 0 and 23"},
        {"set 401 60", "Start Minutes must be between 0 and 59"},
        {"set 402 x", "Start Seconds must be between 0 and 59"},
        {"set 403 30", "Start Frames are set too high"},
        {"check 200; set 403 24", "Start Frames are set too high"}, // 24 fps: frames 0..23
        {"check 201; set 403 24", nullptr},
        {"check 202; set 401 1; set 403 1",
         "Start Frames 0 and 1 do not exist at this minute in 30 Drop frame"},
        {"set 410 25", "Stop Hours must be between 0 and 23"},
        {"set 413 30", "Stop Frames are set too high"},
        {"set 400 99; set 413 30", "Start Hours must be between 0 and 23"}, // the first only
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.script);
        ui.clear();
        model->clear_commands();
        // If press 1 is refused the dialog stays open, and press 2 then leaves it. If it is
        // accepted, the status dialog opens and its own press 2 closes that.
        ui.set_script("StripeDial", std::string(c.script) + "; press 1; press 2");
        ui.set_script("StatusDial", "press 2");
        EXPECT_EQ(driver.stripe_tape(), 1);
        const auto boxes = ui.boxes();
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_EQ(ui.dialogs_run(), (std::vector<std::string>{"StripeDial"}));
            EXPECT_TRUE(model->commands().empty()) << "nothing striped";
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(ui.dialogs_run(), (std::vector<std::string>{"StripeDial", "StatusDial"}));
        }
    }
}

TEST_F(PxmtpTest, StripingSendsTheStripeCommandAndShowsThePosition) {
    make_model();
    ASSERT_EQ(install(), 1);
    listen(0, 0);
    // Sync is on before striping, so the test can see the driver put it back afterwards.
    ASSERT_EQ(driver.set_sync(2, 0), 1);
    model->clear_commands();
    ui.set_script("StripeDial", "check 201; check 103; set 400 2; set 401 45; set 403 10; "
                                "set 410 3; press 1");
    ui.set_script("StatusDial", "tick 2; press 2");
    EXPECT_EQ(driver.stripe_tape(), 1);
    const auto sent = model->commands();
    const Bytes stripe = {
        0xF0, 0, 0,  0x33, 0x02, 0x0D, 0x00, 0x03, 1,    2,    2,
        45,   0, 10, 3,    10,   0,    0,    0x00, 0x00, 0x10, 0xF7}; // stop minutes as before
    const Bytes off = {0xF0, 0, 0, 0x33, 0x04, 0x01, 0x02, 0, 0xF7};
    const Bytes on = {0xF0, 0, 0, 0x33, 0x04, 0x01, 0x06, 0, 0xF7};
    // The order matters: interrupt off, stripe, sync command with zeros, interrupt on, then the
    // earlier sync mode again. Input and sync would stay dead after striping without the last two.
    EXPECT_THAT(sent,
                ElementsAre(off, stripe, sync_command(0, 0, 0), on, sync_command(0, 1, 0x10)));
    EXPECT_EQ(ui.texts("StatusDial", 102), (std::vector<std::string>{"25 fps"}));
    // Each tick moves the position five frames on from the start 02:45:00:10, hence :15 and then
    // :20.
    EXPECT_EQ(ui.texts("StatusDial", 103), (std::vector<std::string>{"-3"}));
    // 25 fps: 200 ms is five frames.
    EXPECT_EQ(ui.texts("StatusDial", 101),
              (std::vector<std::string>{"02:45:00:15", "02:45:00:20"}));
    EXPECT_TRUE(model->interrupt_enabled());
    EXPECT_FALSE(model->striping());
    // The interrupt is back: input flows again.
    feed(0, {0xF8});
    EXPECT_THAT(inputs, ElementsAre(InputByte{0xF8, 0}));
}

TEST_F(PxmtpTest, ExitStripesNothing) {
    make_model();
    ASSERT_EQ(install(), 1);
    model->clear_commands();
    ui.set_script("StripeDial", "press 2");
    // Leaving the dialog counts as success; 0 is kept for an interface that stops taking bytes.
    EXPECT_EQ(driver.stripe_tape(), 1);
    EXPECT_TRUE(model->commands().empty());
}

TEST_F(PxmtpTest, StripeFailsWhenTheInterfaceStopsTakingBytes) {
    make_model();
    ASSERT_EQ(install(), 1);
    ui.set_script("StripeDial", "press 1");
    ui.set_script("StatusDial", "tick 1; press 2");
    spy.reset(); // gone: nothing is taken
    EXPECT_EQ(driver.stripe_tape(), 0);
}

} // namespace
