// PXMQX against the MQX-32M model: installation, and the sync commands by capability bits.
#include "interface_fixture.h"

#include "platform/mqx_model.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using namespace drivers_test;
using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// Runs the pxmqx.so driver against an MQX model and compares the command bytes the model logs with
// the sequence expected for its capability bits. A test makes the model first, because
// installation at 0x330 needs something there to answer, then installs and calls the driver.
// Teardown runs the base class's part while the model still exists and drops the model after it.
class PxmqxTest : public InterfaceTest {
  protected:
    PxmqxTest() : InterfaceTest("pxmqx.so") {}
    void TearDown() override {
        InterfaceTest::TearDown();
        model.reset();
    }
    void make_model(uint8_t caps, bool answers = true) {
        platform::MqxConfig c;
        c.caps = caps;
        c.answers = answers;
        model = std::make_unique<platform::MqxModel>(c, &capture);
    }
    std::unique_ptr<platform::MqxModel> model;
};

TEST_F(PxmqxTest, InstallCopiesTheCapabilityBits) {
    make_model(0x06);
    ASSERT_EQ(driver.install(2, 0x330, 0, &record), 1);
    EXPECT_STREQ(record.port_name, "MQX-32M/MPU");
    EXPECT_EQ(record.out_port_count, 2);
    EXPECT_EQ(record.caps_a, 1);
    EXPECT_EQ(record.caps_b, 1);
    EXPECT_EQ(record.no_thru, 0);
    EXPECT_TRUE(model->uart_mode());
}

// Bit value 4 is needed for mode 2 and bit value 2 for mode 1; 0x3A is sent in modes 0 and 1 when
// both are set. So caps 6 in mode 1 gives FF 3A 82 3C 91 3F, and caps 2 the same without 3A. A
// mode the bits do not allow sends nothing, yet set_sync still returns 1.
TEST_F(PxmqxTest, SetSyncSendsTheSequenceTheCapabilitiesAllow) {
    struct Case {
        uint8_t caps;
        int16_t mode;
        Bytes commands;
    } cases[] = {
        {0, 0, {}},
        {0, 1, {}},
        {0, 2, {}},
        {4, 0, {}},
        {4, 1, {}},
        {4, 2, {0xFF, 0x80, 0x3D, 0x2D, 0x3B, 0x3F}},
        {6, 0, {0xFF, 0x3A, 0x80, 0x3C, 0x3F}},
        {6, 1, {0xFF, 0x3A, 0x82, 0x3C, 0x91, 0x3F}},
        {6, 2, {0xFF, 0x80, 0x3D, 0x2D, 0x3B, 0x3F}},
        {2, 1, {0xFF, 0x82, 0x3C, 0x91, 0x3F}},
        {2, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "caps " << int(c.caps) << " mode " << c.mode);
        driver.remove();
        platform::reset_machine();
        make_model(c.caps);
        ASSERT_EQ(driver.install(2, 0x330, 0, &record), 1);
        // Drops what installation sent, so the comparison covers set_sync alone.
        model->clear_commands();
        EXPECT_EQ(driver.set_sync(c.mode, 0), 1);
        EXPECT_EQ(model->commands(), c.commands);
        EXPECT_TRUE(model->uart_mode());
    }
}

TEST_F(PxmqxTest, SetSyncFailsWhenTheInterfaceDoesNotAcknowledge) {
    make_model(0x06);
    ASSERT_EQ(driver.install(2, 0x330, 0, &record), 1);
    model->set_answers(false);
    model->clear_commands();
    EXPECT_EQ(driver.set_sync(1, 0), 0);
    // It gives up at the first command without an answer, and goes back to UART mode.
    EXPECT_EQ(model->commands(), (Bytes{0xFF, 0x3A, 0x3F}));
    EXPECT_TRUE(model->uart_mode());
}

TEST_F(PxmqxTest, InputAfterASyncExchangeIsOnlyWhatArrived) {
    make_model(0x06);
    ASSERT_EQ(driver.install(2, 0x330, 0, &record), 1);
    ASSERT_EQ(driver.set_in_callback(record_input, 2, 0), 1);
    const Bytes early = {0x90, 0x3C, 0x40};
    model->feed_input(early.data(), early.size());
    EXPECT_TRUE(inputs.empty()) << "input off: dropped";
    driver.activate_in(2, 1);
    // The exchange leaves UART mode and comes back; its acknowledge bytes must not reach the input
    // callback.
    ASSERT_EQ(driver.set_sync(2, 0), 1);
    const Bytes late = {0xF8, 0xFA};
    model->feed_input(late.data(), late.size());
    EXPECT_THAT(inputs, ElementsAre(InputByte{0xF8, 2}, InputByte{0xFA, 2}));
}

TEST_F(PxmqxTest, DeadInterfaceRefusesToInstall) {
    make_model(0x06, false);
    EXPECT_EQ(driver.install(2, 0x330, 0, &record), 0);
    // After a failed install, send must report failure too.
    EXPECT_EQ(driver.send(0x90, 0), 0);
}

} // namespace
