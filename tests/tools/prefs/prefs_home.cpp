/*
 * Gives each preferences test a home directory of its own and a known set of multimedia devices.
 * SetUp points the environment at a fresh temporary directory before the devices are refreshed, so
 * that they are looked up under the new settings. The helpers write MPlxDemo.INI directly but read
 * single values and key names through the profile functions the platform layer offers. TearDown
 * removes the virtual devices and the directory.
 */
#include "prefs_home.h"

#include "mmsystem/mm_virtual.h"
#include "platform/profile.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pxprefs::test {

void PrefsHome::SetUp() {
    char tmpl[] = "/tmp/pxprefs_test_XXXXXX";
    // Replaces the X characters in tmpl with a unique name, so the array must be writable.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/run");
    std::filesystem::permissions(dir_ + "/run", std::filesystem::perms::owner_all);
    setenv("VIRELLA_HOME", dir_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    // Switches the real devices off, leaving the virtual ones a test adds.
    std::ofstream(dir_ + "/SYSTEM.INI") << "[Virella.MMSystem]\nALSA=0\nJACK=0\nSynthesizer=0\n";
    mmsystem::remove_virtual_devices();
    ASSERT_TRUE(mmsystem::refresh_devices());
}

void PrefsHome::TearDown() {
    mmsystem::remove_virtual_devices();
    std::error_code ec;
    // The error code form does not throw, so a failed removal does not fail the test.
    std::filesystem::remove_all(dir_, ec);
}

void PrefsHome::write_ini(const std::string& text) {
    std::ofstream(dir_ + "/MPlxDemo.INI") << text;
}

std::string PrefsHome::ini_text() const {
    std::ifstream in(dir_ + "/MPlxDemo.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string PrefsHome::value(const char* section, const char* key) const {
    char buffer[256];
    platform::get_profile_string(section, key, "", buffer, sizeof buffer, "MPlxDemo.INI");
    return buffer;
}

std::vector<std::string> PrefsHome::keys(const char* section) const {
    char buffer[2048];
    // A null key asks for the names of all keys in the section. They arrive one after another,
    // each ended by a zero byte, with an empty string after the last, which stops the loop.
    platform::get_profile_string(section, nullptr, "", buffer, sizeof buffer, "MPlxDemo.INI");
    std::vector<std::string> out;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
}

void PrefsHome::add_inputs(int count, const std::string& prefix) {
    // Numbered from 0, so a device's number matches its key and box.
    for (int i = 0; i < count; ++i) mmsystem::add_virtual_input(prefix + std::to_string(i));
}

void PrefsHome::add_outputs(int count, const std::string& prefix) {
    for (int i = 0; i < count; ++i) mmsystem::add_virtual_output(prefix + std::to_string(i));
}

} // namespace pxprefs::test
