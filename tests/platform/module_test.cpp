#include "platform/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace platform;

namespace {

// The test's environment names the build's lib/ folder, where this library also lives.
class ModuleTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* dir = std::getenv("VIRELLA_DRIVER_DIR");
        ASSERT_NE(dir, nullptr);
        lib_dir = dir;
    }
    void TearDown() override { setenv("VIRELLA_DRIVER_DIR", lib_dir.c_str(), 1); }
    std::string lib_dir;
};

TEST_F(ModuleTest, DriverDirectoryIsTheEnvironmentsElseThisLibrarysOwn) {
    setenv("VIRELLA_DRIVER_DIR", "/opt/drivers", 1);
    EXPECT_EQ(driver_directory(), "/opt/drivers");
    unsetenv("VIRELLA_DRIVER_DIR");
    EXPECT_EQ(driver_directory(), lib_dir);
}

TEST_F(ModuleTest, BareNameLoadsFromTheDriverDirectory) {
    std::string error;
    ModuleHandle module = load_module("platform_test_module.so", &error);
    ASSERT_NE(module, nullptr) << error;
    auto answer = reinterpret_cast<int (*)()>(module_symbol(module, "virella_test_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module_symbol(module, "InstallMIDIPort"), nullptr);
    free_module(module);
}

TEST_F(ModuleTest, FailuresReturnNullWithTheReason) {
    for (const char* name : {"no_such_driver.so", "/nowhere/pxmpu.so", ""}) {
        std::string error;
        EXPECT_EQ(load_module(name, &error), nullptr) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
    EXPECT_EQ(module_symbol(nullptr, "x"), nullptr);
    free_module(nullptr);
}

} // namespace
