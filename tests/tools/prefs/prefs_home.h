// A settings directory of each test's own, with the multimedia library listing only the virtual
// devices a test adds, and helpers to write and read "MPlxDemo.INI".
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pxprefs::test {

class PrefsHome : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void write_ini(const std::string& text);
    std::string ini_text() const;
    std::string value(const char* section, const char* key) const; // "" when absent
    std::vector<std::string> keys(const char* section) const;
    void add_inputs(int count, const std::string& prefix = "In ");
    void add_outputs(int count, const std::string& prefix = "Out ");

    std::string dir_;
};

} // namespace pxprefs::test
