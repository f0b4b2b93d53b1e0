/*
 * Tests how driver modules are found, loaded and released. The lookup depends on the process
 * environment, so the tests change VIRELLA_DRIVER_DIR and VIRELLA_HOME and put them back; loading
 * then uses a real test module from the driver directory.
 */
#include "platform/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;

namespace {

// The test's environment names the build's lib/ folder, where this library also lives.
class ModuleTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* dir = std::getenv("VIRELLA_DRIVER_DIR");
        // A std::string must not be built from a null pointer, so this check has to be fatal.
        ASSERT_NE(dir, nullptr);
        lib_dir = dir;
    }
    // The environment belongs to the whole process; a directory left changed would reach the tests
    // that run after this one.
    void TearDown() override { setenv("VIRELLA_DRIVER_DIR", lib_dir.c_str(), 1); }
    std::string lib_dir;
};

TEST_F(ModuleTest, DriverDirectoryIsTheEnvironmentsElseThisLibrarysOwn) {
    setenv("VIRELLA_DRIVER_DIR", "/opt/drivers", 1);
    EXPECT_EQ(driver_directory(), "/opt/drivers");
    unsetenv("VIRELLA_DRIVER_DIR");
    EXPECT_EQ(driver_directory(), lib_dir);
}

// A driver this user installed in the configuration's system folder comes before the driver
// directory's copy; without one the driver directory's is meant.
TEST_F(ModuleTest, DriverPathPrefersTheUsersInstalledCopy) {
    char pattern[] = "/tmp/virella-module-XXXXXX";
    // mkdtemp() writes the final name into the array, so it has to be writable and is copied to
    // home only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern, drivers = home + "/lib";
    const char* old_home = std::getenv("VIRELLA_HOME");
    // The text is copied because setenv() may invalidate the pointer from getenv(). Later old_home
    // is only compared with null.
    const std::string saved_home = old_home ? old_home : "";
    setenv("VIRELLA_HOME", home.c_str(), 1);
    setenv("VIRELLA_DRIVER_DIR", drivers.c_str(), 1);
    std::filesystem::create_directories(drivers);
    // No pxmpu.so exists anywhere yet: the path is given without a check that the file is there.
    EXPECT_EQ(driver_path("pxmpu.so"), drivers + "/pxmpu.so");
    EXPECT_EQ(driver_install_directory(), drivers); // writable: installs go there
    std::filesystem::create_directories(home + "/system");
    std::ofstream(home + "/system/pxmpu.so") << "x";
    EXPECT_EQ(driver_path("pxmpu.so"), home + "/system/pxmpu.so");
    EXPECT_EQ(driver_path("pxmqx.so"), drivers + "/pxmqx.so");
    // This remove() deletes only an empty directory, which holds because nothing was written into
    // drivers.
    std::filesystem::remove(drivers);
    EXPECT_EQ(driver_install_directory(), home + "/system"); // no driver directory to write
    if (old_home)
        setenv("VIRELLA_HOME", saved_home.c_str(), 1);
    else
        unsetenv("VIRELLA_HOME");
    std::filesystem::remove_all(home);
}

TEST_F(ModuleTest, BareNameLoadsFromTheDriverDirectory) {
    std::string error;
    ModuleHandle module = load_module("platform_test_module.so", &error);
    ASSERT_NE(module, nullptr) << error;
    // The pointer leads into the module's code, so it may be called only before free_module().
    auto answer = reinterpret_cast<int (*)()>(module_symbol(module, "virella_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module_symbol(module, "InstallMIDIPort"), nullptr);
    free_module(module);
}

TEST_F(ModuleTest, FailuresReturnNullWithTheReason) {
    for (const char* name : {"no_such_driver.so", "/nowhere/pxmpu.so", ""}) {
        // A new string for each name, so a reason left by the previous failure cannot satisfy the
        // check.
        std::string error;
        EXPECT_EQ(load_module(name, &error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    // Null, as a failed load returns it, is accepted by both calls.
    EXPECT_EQ(module_symbol(nullptr, "x"), nullptr);
    free_module(nullptr);
}

} // namespace
