// The names of the 128 MIDI controllers as the event list, the controller dialogs and the
// controllers editor show them; a controller without a name of its own is "CONTROL CHANGE"
// followed by three blanks and its number.
#pragma once
#include <string>

namespace virella::editing {

inline constexpr int kControllerCount = 128;

// The name of controller 0..127; empty outside.
const std::string& controller_name(int number);

} // namespace virella::editing
