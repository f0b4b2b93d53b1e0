// Each test starts from a machine at power-on under the test clock, and leaves it so.
#pragma once
#include "platform/clock.h"
#include "platform/portbus.h"

#include <gtest/gtest.h>

class MachineTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::reset_machine();
        platform::test_clock::enable();
    }
    void TearDown() override {
        platform::reset_machine();
        platform::test_clock::disable();
    }
};
