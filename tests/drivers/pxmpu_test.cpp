// PXMPU against the MPU-401 device model on the emulated port bus, under the test clock.
#include "driver_module.h"

#include "platform/clock.h"
#include "platform/midi_wire.h"
#include "platform/mpu401_model.h"
#include "platform/portbus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using drivers_test::DriverModule;
using testing::ElementsAre;
using testing::ElementsAreArray;

// The tests install the driver here, where the spy sits, so its port traffic passes through the
// spy.
constexpr uint16_t driver_base = 0x330;
constexpr uint16_t model_base = 0x340; // the model itself; the driver reaches it through a spy

// One write as the driver made it. The offset counts from the base: 0 is the data port, 1 the
// command port, which reads back as the status. Equality lets the tests compare whole sequences,
// including the order between commands and data.
struct PortWrite {
    uint16_t offset;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
};

// Stands at the driver's port base in front of the model: records every write, can hold the
// status "cannot send" bit set, and can move virtual time on every status read.
class PortSpy : public platform::PortDevice {
  public:
    // Claims two ports, data and status, for itself. It keeps only a reference to the model, so
    // the model has to outlive the spy.
    explicit PortSpy(platform::Mpu401Model& model) : model_(model) {
        platform::attach_device(driver_base, 2, this);
    }
    // Takes the spy off the bus before its memory goes, so the bus keeps no pointer to a dead
    // device.
    ~PortSpy() override { platform::detach_device(this); }
    uint8_t port_read(uint16_t offset) override {
        uint8_t value = model_.port_read(offset);
        if (offset == 1) {
            // A positive count goes down with each status read, so 100 makes the first hundred
            // reads report busy and the next one show the model's own status. -1 is not zero and
            // is not counted down, so it lasts until a test changes it.
            if (busy_polls != 0) {
                value |= 0x40;
                if (busy_polls > 0) --busy_polls;
            }
            ++status_reads;
            // Time moves after the value was taken: at 1 ms per read, the first read happens at 0
            // ms and the 101st at 100 ms.
            if (ms_per_status_read) platform::test_clock::advance_ms(ms_per_status_read);
        }
        return value;
    }
    void port_write(uint16_t offset, uint8_t value) override {
        writes.push_back({offset, value});
        model_.port_write(offset, value);
    }
    // Leaves out the data bytes, for tests that care only about the order of commands.
    std::vector<uint8_t> commands() const {
        std::vector<uint8_t> out;
        for (const PortWrite& w : writes)
            if (w.offset == 1) out.push_back(w.value);
        return out;
    }

    std::vector<PortWrite> writes;
    long busy_polls = 0; // status reads still to report "cannot send"; -1 forever
    uint32_t ms_per_status_read = 0;
    long status_reads = 0;

  private:
    platform::Mpu401Model& model_;
};

struct Received {
    int16_t byte;
    int16_t port;
    bool operator==(const Received&) const = default;
};
// The driver takes a plain function as callback, which can carry no state of its own, so what it
// records lives in globals. SetUp clears them for each test.
std::vector<Received> received;
int callback_depth = 0;
// Stays at 1 as long as the driver does not call the callback again before the last call has
// returned.
int deepest_callback = 0;
std::vector<uint8_t> feed_on_first_call; // bytes the callback feeds to the model once
platform::Mpu401Model* feeding_model = nullptr;

// Records the byte and, when asked to, plays the part of input arriving while the callback still
// runs.
void store_in_bytes(int16_t byte, int16_t port) {
    ++callback_depth;
    deepest_callback = std::max(deepest_callback, callback_depth);
    received.push_back({byte, port});
    if (!feed_on_first_call.empty() && feeding_model) {
        std::vector<uint8_t> more;
        // The swap empties the global before feeding. If the driver did call back from inside
        // feed_input, that call would find nothing to feed and the bytes would not be fed twice.
        more.swap(feed_on_first_call);
        feeding_model->feed_input(more.data(), more.size());
    }
    --callback_depth;
}

class PxmpuTest : public testing::Test {
  protected:
    // The test clock replaces real time, so waits and timeouts come out the same on each run.
    void SetUp() override {
        platform::reset_machine();
        platform::test_clock::enable();
        received.clear();
        callback_depth = deepest_callback = 0;
        feed_on_first_call.clear();
        ASSERT_TRUE(driver.load("pxmpu.so")) << driver.error;
    }
    void TearDown() override {
        // The driver goes first, because its remove still writes a reset to the interface and so
        // needs spy and model alive. The pointer is null if loading failed. The spy goes before
        // the model it refers to.
        if (driver.remove) driver.remove();
        driver.unload();
        feeding_model = nullptr;
        spy.reset();
        model.reset();
        platform::reset_machine();
        platform::test_clock::disable();
    }
    // Moves the model to its own base whatever the config says, so that the spy can take the
    // driver's. Before a second call in one test, reset the spy and then the model: assigning the
    // new model would otherwise destroy the one the old spy still uses.
    void make_model(platform::Mpu401Config config) {
        config.base = model_base;
        model = std::make_unique<platform::Mpu401Model>(config, &capture);
        spy = std::make_unique<PortSpy>(*model);
        feeding_model = model.get();
    }
    // A nonzero skip makes the driver treat the interface as a plain one with a single port.
    int16_t install(int16_t irq = 2, uint16_t skip = 0) {
        return driver.install(irq, driver_base, skip, &record);
    }
    // Hands bytes to the model directly, past the spy, as if they had come in on the MIDI input.
    void feed(std::vector<uint8_t> bytes) { model->feed_input(bytes.data(), bytes.size()); }

    DriverModule driver;
    PORTDRIVER record{};
    // Declared before the model, which receives its address, and so destroyed after it.
    platform::Capture capture;
    std::unique_ptr<platform::Mpu401Model> model;
    std::unique_ptr<PortSpy> spy;
};

struct InstallCase {
    const char* name;
    int16_t irq;
    uint16_t skip;
    platform::Mpu401Config config;
    int16_t out_ports, caps_a, caps_b, no_thru;
    // Follows the PC's two interrupt controllers: irq 0 to 7 use vectors from 0x08 and mask port
    // 0x21, irq 8 to 15 vectors from 0x70 and mask port 0xA1. Irq 5 gives 0x08 + 5 = 0x0D and bit
    // 0x20, irq 15 gives 0x70 + 7 = 0x77 and bit 0x80. Irq 2 arrives as irq 9, hence 0x71 and bit
    // 0x02.
    uint8_t vector;
    uint16_t mask_port;
    uint8_t mask_bit;
};

TEST_F(PxmpuTest, InstallReadsTheInterfaceAndHooksItsInterrupt) {
    const InstallCase cases[] = {
        {"irq 2 is irq 9, plain", 2, 0, platform::Mpu401Config::plain(), 1, 0, 0, 0, 0x71, 0xA1,
         0x02},
        // Revision 1 means a plain MPU-401 even with detection on: no capabilities, no no-thru.
        {"plain, detection on", 9, 0, platform::Mpu401Config::plain(), 1, 0, 0, 0, 0x71, 0xA1,
         0x02},
        {"four ports, mask 0x0F", 2, 0, platform::Mpu401Config::multi_port(4), 4, 0, 0, 0, 0x71,
         0xA1, 0x02},
        {"skip flag: used as plain", 2, 1, platform::Mpu401Config::multi_port(4), 1, 0, 0, 0, 0x71,
         0xA1, 0x02},
        {"capability bits", 2, 0, platform::Mpu401Config::multi_port(2, 0, 9, 0x07), 2, 1, 1, 1,
         0x71, 0xA1, 0x02},
        {"master irq 5", 5, 0, platform::Mpu401Config::plain(0, 5), 1, 0, 0, 0, 0x0D, 0x21, 0x20},
        {"slave irq 15", 15, 0, platform::Mpu401Config::plain(0, 15), 1, 0, 0, 0, 0x77, 0xA1, 0x80},
    };
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh machine, so the vector and mask read below are not those a
        // former case left behind.
        platform::reset_machine();
        make_model(c.config);
        record = PORTDRIVER{};
        const platform::InterruptHandler old_vector = platform::get_interrupt_vector(c.vector);
        const uint8_t old_mask = platform::inp(c.mask_port);
        ASSERT_EQ(install(c.irq, c.skip), 1);
        EXPECT_STREQ(record.port_name, "MPU-401/MQX");
        EXPECT_EQ(record.in_port_count, 1);
        EXPECT_EQ(record.out_port_count, c.out_ports);
        EXPECT_EQ(record.caps_a, c.caps_a);
        EXPECT_EQ(record.caps_b, c.caps_b);
        EXPECT_EQ(record.no_thru, c.no_thru);
        EXPECT_TRUE(model->uart_mode());
        EXPECT_NE(platform::get_interrupt_vector(c.vector), old_vector);
        // Only the driver's own bit may be cleared, which lets its interrupt through; the other
        // bits belong to other devices.
        EXPECT_EQ(platform::inp(c.mask_port), old_mask & ~c.mask_bit);
        const bool detected = c.skip == 0 && c.config.revision != 1;
        const bool asks_mask = detected && (c.config.revision & 0x08);
        // The reset and 0xAD go out in each case, even with the skip flag, where the answer makes
        // no difference. 0xAE follows only when detection is on and the revision has bit 0x08.
        // 0x3F comes last since it switches to UART mode, in which the interface no longer takes
        // such commands.
        std::vector<uint8_t> expected = {0xFF, 0xAD};
        if (asks_mask) expected.push_back(0xAE);
        expected.push_back(0x3F);
        EXPECT_EQ(spy->commands(), expected);
        driver.remove();
        EXPECT_EQ(platform::get_interrupt_vector(c.vector), old_vector);
        EXPECT_EQ(platform::inp(c.mask_port), old_mask);
        spy.reset();
        model.reset();
    }
}

// An interface that does not answer fails the install after two resets, with vector and mask as
// they were before.
TEST_F(PxmpuTest, DeadInterfaceFailsAndLeavesTheInterruptAlone) {
    platform::Mpu401Config dead = platform::Mpu401Config::plain();
    dead.answers = false;
    make_model(dead);
    const platform::InterruptHandler old_vector = platform::get_interrupt_vector(0x71);
    const uint8_t old_mask = platform::inp(0xA1);
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(spy->commands(), (std::vector<uint8_t>{0xFF, 0xFF})); // one retry of the reset
    EXPECT_EQ(platform::get_interrupt_vector(0x71), old_vector);
    EXPECT_EQ(platform::inp(0xA1), old_mask);
    // Not installed: a later try runs the detection again.
    EXPECT_EQ(install(), 0);
    // Two resets for each of the two tries.
    EXPECT_EQ(spy->commands().size(), 4u);
}

TEST_F(PxmpuTest, InvalidIrqIsRefusedWithoutTouchingTheMachine) {
    make_model(platform::Mpu401Config::plain());
    // Vector 0x08 belongs to irq 0, the PC's timer, and is the one an unchecked irq 0 would
    // overwrite.
    const platform::InterruptHandler clock_vector = platform::get_interrupt_vector(0x08);
    for (int16_t irq : {0, 1, 8, 16, -1}) {
        SCOPED_TRACE(irq);
        EXPECT_EQ(install(irq), 0);
    }
    EXPECT_TRUE(spy->writes.empty());
    EXPECT_EQ(platform::get_interrupt_vector(0x08), clock_vector);
}

// Installing twice counts as success, but the second record is not filled in: its port count stays
// 0. The interface must not be reset, as it is already running in UART mode.
TEST_F(PxmpuTest, SecondInstallReturnsOneWithoutTouchingTheInterface) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    spy->writes.clear();
    PORTDRIVER second{};
    EXPECT_EQ(driver.install(2, driver_base, 0, &second), 1);
    EXPECT_TRUE(spy->writes.empty());
    EXPECT_TRUE(model->uart_mode());
    EXPECT_EQ(second.out_port_count, 0);
}

// The port is chosen by a command with one bit per port, 0x01 for port 0 and 0x04 for port 2, sent
// only when the port differs from that of the byte before.
TEST_F(PxmpuTest, PortSelectionPrecedesTheFirstByteToAPort) {
    make_model(platform::Mpu401Config::multi_port(4));
    ASSERT_EQ(install(), 1);
    spy->writes.clear();
    struct Send {
        int16_t byte, port;
    };
    // 0x90 passed sign-extended, as the manager may: only the low 8 bits count.
    const Send sends[] = {
        {int16_t(0xFF90), 0}, {0x3C, 0}, {0x64, 0}, {0x80, 2}, {0x3C, 2}, {0x40, 9}, {0x41, 0}};
    for (const Send& s : sends) EXPECT_EQ(driver.send(s.byte, s.port), 1);
    // Port 9 does not exist and falls back to port 0, yet the driver remembers the number it was
    // given. The byte for port 9 thus selects 0x01, and the next one for port 0 selects 0x01
    // again.
    EXPECT_THAT(spy->writes, ElementsAre(PortWrite{1, 0x01}, PortWrite{0, 0x90}, PortWrite{0, 0x3C},
                                         PortWrite{0, 0x64}, PortWrite{1, 0x04}, PortWrite{0, 0x80},
                                         PortWrite{0, 0x3C}, PortWrite{1, 0x01}, PortWrite{0, 0x40},
                                         PortWrite{1, 0x01}, PortWrite{0, 0x41}));
    const std::vector<platform::CapturedByte> out = capture.bytes();
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[3].port, 2);
    EXPECT_EQ(out[3].byte, 0x80);
    EXPECT_EQ(out[5].port, 0);
}

// The second byte for port 5 needs no new selection, because the number asked for is what is
// remembered, not the port 0 it was turned into.
TEST_F(PxmpuTest, PortFiveOnAOnePortInterfaceSelectsPortZero) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    spy->writes.clear();
    EXPECT_EQ(driver.send(0xF8, 5), 1);
    EXPECT_EQ(driver.send(0xF8, 5), 1);
    EXPECT_THAT(spy->writes,
                ElementsAre(PortWrite{1, 0x01}, PortWrite{0, 0xF8}, PortWrite{0, 0xF8}));
    EXPECT_EQ(capture.data(), (std::vector<uint8_t>{0xF8, 0xF8}));
}

// A selection that times out must not count as made. Were port 1 remembered after the failure, the
// later 0xF9 would go out without the command 0x02 and land on port 0.
TEST_F(PxmpuTest, BusyInterfaceRefusesTheByteAndKeepsTheCurrentPort) {
    make_model(platform::Mpu401Config::multi_port(2));
    ASSERT_EQ(install(), 1);
    ASSERT_EQ(driver.send(0xF8, 0), 1);
    spy->writes.clear();
    spy->busy_polls = -1;
    EXPECT_EQ(driver.send(0xF8, 1), 0); // the selection times out
    EXPECT_EQ(driver.send(0xF8, 0), 0); // the data byte times out
    EXPECT_TRUE(spy->writes.empty());
    spy->busy_polls = 0;
    EXPECT_EQ(driver.send(0xF9, 1), 1);
    EXPECT_THAT(spy->writes, ElementsAre(PortWrite{1, 0x02}, PortWrite{0, 0xF9}));
}

TEST_F(PxmpuTest, WaitsUpToOneHundredMillisecondsOfTheCounter) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    // Selects port 0 beforehand, so the sends below wait only once, for the data byte, and the
    // count of status reads is exact.
    ASSERT_EQ(driver.send(0xF8, 0), 1);
    spy->ms_per_status_read = 1;
    // Ready on the 101st status read, 100 ms after the wait began: still in time.
    spy->busy_polls = 100;
    EXPECT_EQ(driver.send(0xFA, 0), 1);
    // Ready only on the 102nd read, 101 ms in: too late.
    spy->busy_polls = 101;
    EXPECT_EQ(driver.send(0xFB, 0), 0);
    EXPECT_EQ(capture.data(), (std::vector<uint8_t>{0xF8, 0xFA}));
}

TEST_F(PxmpuTest, InputIsDeliveredOnlyOnceActivated) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    ASSERT_EQ(driver.set_in_callback(store_in_bytes, 3, 0), 1);
    // Not activated yet: the driver must still take these bytes off the interface and throw them
    // away.
    feed({0x90, 0x3C, 0x40});
    EXPECT_TRUE(received.empty());
    // The bit is set when no input is waiting, so a nonzero result means the bytes were read.
    EXPECT_NE(platform::inp(driver_base + 1) & 0x80, 0) << "dropped bytes must still be read";
    driver.activate_in(3, 1);
    feed({0x80, 0x3C});
    feed({0x00, 0xF8});
    EXPECT_THAT(received, ElementsAre(Received{0x80, 3}, Received{0x3C, 3}, Received{0x00, 3},
                                      Received{0xF8, 3}));
    // The low byte of 0x100 is 0, so this switches the input off, and the 0xFE that follows leaves
    // the count at four.
    driver.activate_in(3, 0x100); // only the low byte of the flag counts
    feed({0xFE});
    EXPECT_EQ(received.size(), 4u);
}

// While 0xC0 is being delivered, the callback feeds three more bytes. The interrupt this raises
// may only store them; the outer call then delivers 0x05 first and the new bytes after it.
// Delivering from the inner interrupt would put 0xB0 before 0x05 and take the depth to 2.
TEST_F(PxmpuTest, NestedInterruptOnlyStoresAndTheOuterCallDelivers) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    driver.set_in_callback(store_in_bytes, 0, 0);
    driver.activate_in(0, 1);
    feed_on_first_call = {0xB0, 0x07, 0x64};
    feed({0xC0, 0x05});
    EXPECT_EQ(deepest_callback, 1);
    EXPECT_THAT(received, ElementsAre(Received{0xC0, 0}, Received{0x05, 0}, Received{0xB0, 0},
                                      Received{0x07, 0}, Received{0x64, 0}));
}

// Activated, but no callback was ever set: the bytes must be read and dropped, with no call
// through an empty pointer.
TEST_F(PxmpuTest, InputWithoutACallbackIsDropped) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    driver.activate_in(0, 1);
    feed({0x90, 0x3C, 0x40});
    EXPECT_NE(platform::inp(driver_base + 1) & 0x80, 0);
}

TEST_F(PxmpuTest, RemoveResetsTheInterfaceAndRestoresVectorAndMask) {
    make_model(platform::Mpu401Config::plain());
    const platform::InterruptHandler old_vector = platform::get_interrupt_vector(0x71);
    const uint8_t old_mask = platform::inp(0xA1);
    ASSERT_EQ(install(), 1);
    driver.set_in_callback(store_in_bytes, 0, 0);
    driver.activate_in(0, 1);
    spy->writes.clear();
    driver.remove();
    EXPECT_EQ(spy->commands(), (std::vector<uint8_t>{0xFF}));
    EXPECT_FALSE(model->uart_mode());
    EXPECT_EQ(platform::get_interrupt_vector(0x71), old_vector);
    EXPECT_EQ(platform::inp(0xA1), old_mask);
    // The callback is still the one set before, so the silence comes from the removal and not from
    // a missing receiver.
    feed({0x90});
    EXPECT_TRUE(received.empty());
    // Removed: a new install runs the detection again.
    spy->writes.clear();
    ASSERT_EQ(install(), 1);
    EXPECT_EQ(spy->commands().front(), 0xFF);
}

// Unloading without a remove call must still give the interrupt back, or the vector would point
// into code that is gone.
TEST_F(PxmpuTest, UnloadingTheLibraryRestoresTheInterrupt) {
    make_model(platform::Mpu401Config::plain());
    const platform::InterruptHandler old_vector = platform::get_interrupt_vector(0x71);
    ASSERT_EQ(install(), 1);
    driver.unload();
    // The function went with the library, and TearDown would otherwise call it.
    driver.remove = nullptr;
    EXPECT_EQ(platform::get_interrupt_vector(0x71), old_vector);
    // A set mask bit means the interrupt is blocked again.
    EXPECT_NE(platform::inp(0xA1) & 0x02, 0);
}

TEST_F(PxmpuTest, SyncIsAcceptedInEveryModeAndNoStriping) {
    make_model(platform::Mpu401Config::plain());
    ASSERT_EQ(install(), 1);
    for (int16_t mode : {0, 1, 2}) EXPECT_EQ(driver.set_sync(mode, 0), 1);
    // The library offers neither of these two functions, so the pointers stay null and a caller
    // has to check them before use.
    EXPECT_EQ(driver.stripe_tape, nullptr);
    EXPECT_EQ(driver.get_true_port_name, nullptr);
}

} // namespace
