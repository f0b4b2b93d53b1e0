// What the interface-driver tests share: a machine at power-on under the test clock, the
// driver loaded as the manager loads it, scripted dialogs, and a callback that records input.
#pragma once
#include "driver_module.h"

#include "platform/bios_data.h"
#include "platform/clock.h"
#include "platform/driver_dialog.h"
#include "platform/midi_wire.h"
#include "platform/portbus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace drivers_test {

struct InputByte {
    int16_t byte;
    int16_t port;
    bool operator==(const InputByte&) const = default;
};
inline std::vector<InputByte> inputs;
inline void record_input(int16_t byte, int16_t port) {
    inputs.push_back({byte, port});
}

struct PortWrite {
    uint16_t offset;
    uint8_t value;
    bool operator==(const PortWrite&) const = default;
};

// Stands at the driver's port range in front of a model elsewhere on the bus and records
// every write, so a test sees the bytes a model would consume.
class WriteSpy : public platform::PortDevice {
  public:
    WriteSpy(uint16_t base, uint16_t count, platform::PortDevice& model) : model_(model) {
        platform::attach_device(base, count, this);
    }
    ~WriteSpy() override { platform::detach_device(this); }
    uint8_t port_read(uint16_t offset) override { return model_.port_read(offset); }
    void port_write(uint16_t offset, uint8_t value) override {
        writes.push_back({offset, value});
        model_.port_write(offset, value);
    }
    std::vector<uint8_t> written_at(uint16_t offset) const {
        std::vector<uint8_t> out;
        for (const PortWrite& w : writes)
            if (w.offset == offset) out.push_back(w.value);
        return out;
    }
    std::vector<PortWrite> writes;

  private:
    platform::PortDevice& model_;
};

class InterfaceTest : public testing::Test {
  protected:
    explicit InterfaceTest(const char* file) : file_(file) {}
    void SetUp() override {
        platform::reset_machine();
        platform::reset_bios_data();
        platform::test_clock::enable();
        inputs.clear();
        home_ = std::filesystem::temp_directory_path() /
                ("virella-iface-" + std::to_string(getpid()) + "-" + file_);
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
        setenv("VIRELLA_HOME", home_.c_str(), 1);
        platform::set_driver_ui(&ui);
        ASSERT_TRUE(driver.load(file_)) << driver.error;
    }
    void TearDown() override {
        if (driver.remove) driver.remove();
        driver.unload();
        platform::set_driver_ui(nullptr);
        platform::reset_machine();
        platform::test_clock::disable();
        std::filesystem::remove_all(home_);
    }
    std::vector<uint8_t> wire_bytes(uint8_t port) const {
        std::vector<uint8_t> out;
        for (const auto& b : capture.bytes())
            if (b.port == port) out.push_back(b.byte);
        return out;
    }

    std::string file_;
    std::filesystem::path home_;
    DriverModule driver;
    PORTDRIVER record{};
    platform::Capture capture;
    platform::ScriptedUi ui;
};

} // namespace drivers_test
