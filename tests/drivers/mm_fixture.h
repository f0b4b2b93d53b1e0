// A fresh settings directory (VIRELLA_HOME) per test, with the multimedia library's settings
// written into SYSTEM.INI and the manager's into MPlxDemo.INI, and PXMPC loaded by file name.
#pragma once
#include "driver_module.h"

#include "mmsystem/mm_virtual.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace drivers_test {

struct Received {
    int16_t byte;
    int16_t port;
    bool operator==(const Received&) const = default;
};

// The manager's STOREINBYTES stand-in.
inline std::vector<Received>& received_bytes() {
    // The driver's callback carries no context argument, so the bytes land in process-wide
    // storage. It outlives a test, which is why SetUp empties it.
    static std::vector<Received> r;
    return r;
}
inline void store_in_bytes(int16_t byte, int16_t port) {
    received_bytes().push_back({byte, port});
}

class MmFixture : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side out of each
        // other's settings.
        home = std::filesystem::temp_directory_path() /
               ("virella-drivers-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        ::setenv("VIRELLA_HOME", home.c_str(), 1);
        // Written only after VIRELLA_HOME points at the new directory. With these three sources
        // off, a test sees just the virtual devices it adds, or the source it turns on again
        // before refreshing.
        mm_setting("Synthesizer", "0");
        mm_setting("ALSA", "0");
        mm_setting("JACK", "0");
        mmsystem::clear_messages();
        received_bytes().clear();
    }
    void TearDown() override {
        // RemoveMIDIPort lies inside the module, so it has to run before the unload. It is null in
        // tests that never load the driver.
        if (driver.remove) driver.remove();
        driver.unload();
        mmsystem::remove_virtual_devices();
        std::filesystem::remove_all(home);
    }
    void mm_setting(const char* key, const std::string& value) {
        platform::write_profile_string(mmsystem::settings_section, key, value.c_str(),
                                       mmsystem::settings_file);
    }
    void manager_setting(const char* section, const char* key, const char* value) {
        platform::write_profile_string(section, key, value, "MPlxDemo.INI");
    }
    // Loads and installs PXMPC after the device lists were read anew.
    int16_t install() {
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. A failed load returns 0, which callers tell from the 1 they expect.
        EXPECT_TRUE(mmsystem::refresh_devices());
        if (!driver.load("pxmpc.so")) {
            ADD_FAILURE() << driver.error;
            return 0;
        }
        record = PORTDRIVER{};
        return driver.install(0, 0, 0, &record);
    }
    void send(int16_t port, const std::vector<uint8_t>& bytes) {
        // The byte is sign-extended on its way to the driver, so 0x90 goes out as -112, while 60
        // stays 60.
        for (uint8_t b : bytes) ASSERT_EQ(driver.send(int16_t(int8_t(b)), port), 1);
    }
    std::pair<std::string, int16_t> port_name(int16_t port, bool input, int16_t size = 15) {
        // The filler shows up in the result if the driver leaves the buffer alone. A size above 64
        // would let the driver write past the buffer's end.
        char buffer[64] = "junk";
        const int16_t number = driver.get_true_port_name(buffer, size, port, input ? 1 : 0);
        return {buffer, number};
    }
    bool has_message(const std::string& part) {
        for (const std::string& m : mmsystem::messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path home;
    DriverModule driver;
    PORTDRIVER record{};
};

} // namespace drivers_test
