// PXC401, PXC444 and PXC101 against the CMS card models.
#include "interface_fixture.h"

#include "platform/cms_model.h"

#include <gmock/gmock.h>

#include <memory>

namespace {

using namespace drivers_test;
using Bytes = std::vector<uint8_t>;
using platform::CmsCard;
using platform::CmsConfig;
using testing::ElementsAre;

// Installs each CMS driver at base 0x300 on IRQ 5 and checks the port counts it reports, the
// vectors and registers it sets up and the bytes that pass each way. CmsTest owns the card model,
// which sends its output to capture and takes input through feed(); the derived fixtures only
// choose the driver file. The model has to be built before install, which returns 0 without a
// card. Tests that install repeatedly remove the driver and reset the machine before building the
// next model.
class CmsTest : public InterfaceTest {
  protected:
    explicit CmsTest(const char* file) : InterfaceTest(file) {}
    void TearDown() override {
        InterfaceTest::TearDown();
        model.reset();
    }
    // Over an existing model, the new one is constructed before the old one is destroyed; a test
    // that needs the old one gone first resets model itself.
    void make_model(CmsConfig c) { model = std::make_unique<platform::CmsModel>(c, &capture); }
    void feed(int port, Bytes b) { model->feed_input(port, b.data(), b.size()); }
    std::unique_ptr<platform::CmsModel> model;
};

struct Pxc401Test : CmsTest {
    Pxc401Test() : CmsTest("pxc401.so") {}
};
struct Pxc444Test : CmsTest {
    Pxc444Test() : CmsTest("pxc444.so") {}
};
struct Pxc101Test : CmsTest {
    Pxc101Test() : CmsTest("pxc101.so") {}
};

TEST_F(Pxc401Test, HooksOneHandlerPerLineAndInitialisesItsAcia) {
    // p3 is the second IRQ. On a PC, IRQs 0 to 7 use vectors 0x08 to 0x0F and IRQs 8 to 15 use
    // 0x70 to 0x77, so 7 gives 0x0F and 10 gives 0x72. With 5, both lines share vector 0x0D.
    struct Case {
        uint16_t p3;
        uint8_t second_vector;
        bool second_hooked;
    } cases[] = {{0x7, 0x0F, true}, {0x5, 0x0D, false}, {10, 0x72, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p3);
        driver.remove();
        platform::reset_machine();
        CmsConfig config;
        // Turns the vector back into its IRQ: 0x0F - 8 is 7. 0x72 lies in the upper range, where
        // subtracting 8 would be wrong.
        config.irq1 = c.second_vector == 0x72 ? 10 : uint8_t(c.second_vector - 8);
        make_model(config);
        const auto first_old = platform::get_interrupt_vector(0x0D);
        const auto second_old = platform::get_interrupt_vector(c.second_vector);
        ASSERT_EQ(driver.install(5, 0x300, c.p3, &record), 1);
        EXPECT_STREQ(record.port_name, "CMS-401II");
        EXPECT_EQ(record.in_port_count, 2);
        EXPECT_EQ(record.out_port_count, 2);
        EXPECT_NE(platform::get_interrupt_vector(0x0D), first_old);
        // With a shared line the second vector is 0x0D itself, so comparing the two handlers would
        // compare one value with itself.
        if (c.second_hooked) {
            EXPECT_NE(platform::get_interrupt_vector(c.second_vector), second_old);
            EXPECT_NE(platform::get_interrupt_vector(c.second_vector),
                      platform::get_interrupt_vector(0x0D));
        }
        EXPECT_TRUE(model->uart()->uart_mode());
        EXPECT_EQ(model->acia(1)->control_writes(), (Bytes{0x03, 0x95}));
        // The tags 4 and 5 differ from the port numbers 0 and 1, so the recorded bytes prove that
        // the callback gets the tag.
        ASSERT_EQ(driver.set_in_callback(record_input, 4, 0), 1);
        ASSERT_EQ(driver.set_in_callback(record_input, 5, 1), 1);
        driver.activate_in(4, 1);
        driver.activate_in(5, 1);
        inputs.clear();
        feed(1, {0x90, 0x3C});
        feed(0, {0xF8});
        EXPECT_THAT(inputs,
                    ElementsAre(InputByte{0x90, 5}, InputByte{0x3C, 5}, InputByte{0xF8, 4}));
    }
}

TEST_F(Pxc401Test, BytesGoToTheirPortsRegisters) {
    make_model({});
    ASSERT_EQ(driver.install(5, 0x300, 7, &record), 1);
    for (auto [b, p] : {std::pair{0x90, 0}, {0x3C, 0}, {0xC0, 1}, {0x05, 1}, {0x40, 0}})
        EXPECT_EQ(driver.send(int16_t(b), int16_t(p)), 1);
    // 0x40 follows traffic on port 1 yet goes out without a repeated status byte, as each port has
    // its own stream.
    EXPECT_EQ(wire_bytes(0), (Bytes{0x90, 0x3C, 0x40}));
    EXPECT_EQ(wire_bytes(1), (Bytes{0xC0, 0x05}));
    EXPECT_EQ(driver.send(0x90, 2), 0);
}

TEST_F(Pxc401Test, AbsentStuckOrSilentCardsFailWithinTheirWait) {
    struct Case {
        const char* name;
        bool present, answers, busy;
        int install;
    } cases[] = {{"absent", false, true, false, 0},
                 {"never acknowledges", true, false, false, 0},
                 {"stuck busy", true, true, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::reset_machine();
        model.reset();
        if (c.present) {
            CmsConfig config;
            config.answers = c.answers;
            config.stuck_busy = c.busy;
            make_model(config);
        }
        const uint32_t start = platform::ms_counter();
        EXPECT_EQ(driver.install(5, 0x300, 7, &record), c.install);
        EXPECT_LE(platform::ms_counter() - start, 100u);
    }
}

TEST_F(Pxc444Test, InitialisesOnlyThePortsAsked) {
    struct Case {
        uint16_t p3;
        // The requested count is held between 1 and 4: 9 gives 4 ports and 0 gives 1.
        int ports;
    } cases[] = {{2, 2}, {4, 4}, {9, 4}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p3);
        driver.remove();
        platform::reset_machine();
        CmsConfig config;
        config.card = CmsCard::c444;
        make_model(config);
        ASSERT_EQ(driver.install(5, 0x300, c.p3, &record), 1);
        EXPECT_EQ(record.in_port_count, c.ports);
        EXPECT_EQ(record.out_port_count, c.ports);
        // For a count of 2, port 1 must have control writes while ports 2 and 3 must have none.
        for (int port = 1; port < 4; ++port)
            EXPECT_EQ(model->acia(port)->control_writes().empty(), port >= c.ports) << port;
    }
}

TEST_F(Pxc101Test, StripingIsRefusedWithItsMessage) {
    CmsConfig config;
    config.card = CmsCard::c101;
    config.ports = 4;
    make_model(config);
    ASSERT_EQ(driver.install(5, 0x300, 4, &record), 1);
    EXPECT_STREQ(record.port_name, "CMS101/104");
    EXPECT_EQ(record.in_port_count, 1);
    EXPECT_EQ(record.out_port_count, 4);
    ASSERT_NE(driver.stripe_tape, nullptr);
    // Returns 1 although nothing is striped; the refusal shows only in the message box.
    EXPECT_EQ(driver.stripe_tape(), 1);
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Striping is not supported by this interface.");
    EXPECT_EQ(boxes[0].caption, "CMS-101/104");
    EXPECT_EQ(driver.send(0x90, 3), 1);
    EXPECT_EQ(wire_bytes(3), (Bytes{0x90}));
}

} // namespace
