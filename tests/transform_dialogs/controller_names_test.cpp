// The controller names: the named ones, the numbered rest, nothing outside 0..127.
#include "editing/controller_names.h"

#include <gtest/gtest.h>

namespace virella::editing {
namespace {

TEST(ControllerNames, NamedAndNumberedControllers) {
    // The number follows three spaces without padding, whatever its length. Numbers outside the
    // range give an empty name and no failure.
    const std::pair<int, const char*> cases[] = {
        {0, "BANK SELECT MSB"},
        {3, "CONTROL CHANGE   3"},
        {7, "VOLUME"},
        {11, "EXPRESSION CONT."},
        {12, "CONTROL CHANGE   12"},
        {64, "SUSTAIN PEDAL"},
        {92, "TREMELO DEPTH"},
        {119, "CONTROL CHANGE   119"},
        {121, "RESET ALL CONTROLLERS"},
        {127, "POLY ON (MONO OFF)"},
        {-1, ""},
        {128, ""},
    };
    for (auto [number, name] : cases) EXPECT_EQ(controller_name(number), name) << number;
    int numbered = 0;
    for (int i = 0; i < kControllerCount; ++i)
        numbered += controller_name(i).starts_with("CONTROL CHANGE   ");
    // 42 controllers have names of their own, which leaves 86 numbered ones. The count catches a
    // name added or lost that the table above does not list.
    EXPECT_EQ(numbered, 128 - 42);
}

} // namespace
} // namespace virella::editing
