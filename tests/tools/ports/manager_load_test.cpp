// The manager loads the driver pxports installed, with the numbers of the line pxports wrote.
#include "fixture.h"

#include "fake_driver.h"
#include "lzexpand/lzexpand.h"
#include "midiplx/core.h"
#include "midiplx/recording_host.h"
#include "platform/clock.h"
#include "platform/module.h"
#include "platform/portbus.h"

namespace pxports_test {
namespace {

class ManagerReads : public PortsTest {
  protected:
    // The path of the built driver is taken before VIRELLA_DRIVER_DIR is pointed at the test's own
    // directory, because the test needs the built file as its source and TearDown needs its
    // folder. The clock and machine state are reset so that nothing carries over from an earlier
    // test.
    void SetUp() override {
        PortsTest::SetUp();
        built_driver_ = platform::driver_directory() + "/fakedrv.so";
        ASSERT_TRUE(fs::exists(built_driver_)) << built_driver_;
        setenv("VIRELLA_DRIVER_DIR", drivers_.c_str(), 1);
        platform::test_clock::enable();
        platform::reset_machine();
    }
    void TearDown() override {
        // The manager goes before the test gives up its own handle on the driver, and the
        // environment is then pointed back at the built driver's folder for later tests.
        manager_.reset();
        if (module_) platform::free_module(module_);
        platform::reset_machine();
        platform::test_clock::disable();
        setenv("VIRELLA_DRIVER_DIR", built_driver_.parent_path().c_str(), 1);
        PortsTest::TearDown();
    }

    fs::path built_driver_;
    void* module_ = nullptr;
    midiplx::RecordingHost host_;
    std::unique_ptr<midiplx::Manager> manager_;
};

TEST_F(ManagerReads, TheLineThatPxportsWrote) {
    if (!fs::exists(VIRELLA_TEST_BIN_DIR "/pxports")) GTEST_SKIP() << "pxports is not built";
    // The driver as a distribution folder holds it: compressed under its disk name.
    write_file(dist_ / "fakedrv.s_", lzexpand::compress(read_file(built_driver_), 'o'));
    write_inf("[Ports]\nfakedrv.so=2, 330, 0,Fake Interface\n");
    // The real program does the installing. Its values are read as decimal, hex, decimal, so 3f8
    // is 0x3F8, the number the driver must receive at the end.
    const std::string cmd = "'" VIRELLA_TEST_BIN_DIR "/pxports' --install '" + dist_.string() +
                            "' fakedrv.so --values '3, 3f8, 12' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(line("fakedrv.so"), "3, 3F8, 12");

    // The very library the manager will open, so that its control block is the one it uses.
    module_ = platform::load_module((drivers_ / "fakedrv.so").string());
    ASSERT_NE(module_, nullptr);
    auto reset =
        reinterpret_cast<void (*)()>(platform::module_symbol(module_, "fake_driver_reset"));
    auto control = reinterpret_cast<FakeDriverControl* (*)()>(
        platform::module_symbol(module_, "fake_driver_control"));
    ASSERT_TRUE(reset && control);
    // Clears the driver's counters before the manager exists, so the single install call counted
    // below is the manager's.
    reset();
    manager_ = std::make_unique<midiplx::Manager>(host_);
    ASSERT_NE(manager_->OPENMIDI(1, 5, CF_IMMEDIATE, nullptr, nullptr), 0);
    EXPECT_TRUE(host_.presenter_.boxes.empty());
    EXPECT_EQ(control()->install_calls, 1);
    // The three numbers arrive in the order of the line, the middle one as hex.
    EXPECT_EQ(control()->p1, 3);
    EXPECT_EQ(control()->p2, 0x3F8);
    EXPECT_EQ(control()->p3, 12);
    EXPECT_EQ(manager_->INFOMIDI(MS_OUTPORTCOUNT), 2);
}

} // namespace
} // namespace pxports_test
