/*
 * Gives a test a temporary settings directory with one port line, the test clock and a model
 * MPU-401 at port 330 hex, and takes them down again.
 */
#include "testing/mpu401_home.h"

#include <platform/clock.h>
#include <platform/portbus.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace virella::test {

bool Mpu401Home::set_up(const std::string& prefix, platform::Capture& capture) {
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) return false;
    dir_ = name.data();
    up_ = true;
    setenv("VIRELLA_HOME", dir_.c_str(), 1);
    std::ofstream(dir_ + "/MPlxDemo.INI") << "[MIDIPlx.Ports]\npxmpu.so=2, 330, 0\n";
    platform::test_clock::enable();
    platform::reset_machine();
    model_ =
        std::make_unique<platform::Mpu401Model>(platform::Mpu401Config::plain(0x330, 9), &capture);
    return true;
}

void Mpu401Home::tear_down() {
    // A second call, or one after a failed set_up, does nothing.
    if (!up_) return;
    up_ = false;
    model_.reset();
    platform::reset_machine();
    platform::test_clock::disable();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

} // namespace virella::test
