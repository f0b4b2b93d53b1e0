// What the preferences program keeps in "MPlxDemo.INI": the manager's tick period, its
// fast-forward multiplier, the choice of the multimedia timer and the multimedia devices the
// multimedia port driver may use. No Qt here: the window and the command line share it.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pxprefs {

constexpr const char* init_file = "MPlxDemo.INI";
constexpr const char* timer_section = "MIDIPlx.Timer";
constexpr const char* settings_section = "MIDIPlx.Settings";
constexpr const char* inputs_section = "MIDIPlx.MMInputs";
constexpr const char* outputs_section = "MIDIPlx.MMOutputs";
constexpr const char* ports_section = "MIDIPlx.Ports";
// The multimedia port driver's line in the ports section.
constexpr const char* mpc_driver_key = "pxmpc.so";

constexpr int min_ticks = 1, max_ticks = 20;
constexpr int min_fast = 2, max_fast = 10;
// The manager runs at 6 ms when no period is set, so that is what an absent key means here.
constexpr int default_ticks = 6;
constexpr int default_fast = 2;
// The device dialog has room for this many devices a side.
constexpr int max_shown_devices = 10;

constexpr const char* tick_message = "Tick Values must be between 1 and 20.";
constexpr const char* fast_message = "Fast Forward Multiplier must be between 2 and 10.";
constexpr const char* error_caption = "Error";

struct Preferences {
    int ticks = default_ticks;
    int fast = default_fast;
    bool multimedia = false;
};

// The three keys; a value outside its range reads as the default, so that what the program
// holds is always in range.
Preferences read_preferences();
// Writes "Timing", "FASTTICKS" and "Multimedia"; false when the file cannot be written.
bool store_preferences(const Preferences& p);

// The edit's text as an unsigned decimal number in [low, high], else nothing.
std::optional<int> parse_in_range(const std::string& text, int low, int high);
// One step of a spin button: up or down by one, wrapping round at the ends of [low, high].
int step_wrapped(int value, bool up, int low, int high);

// The device dialog is offered only when the multimedia port driver is set up: its line in
// the ports section reads as a non-zero integer.
bool multimedia_driver_configured();

// Whether device n of a side is used ("MMDExclude<n>", default 1).
bool device_used(bool input, int n);
// Rewrites both device sections whole with one key per shown device ("1" used, "0" excluded).
bool store_devices(const std::vector<bool>& inputs, const std::vector<bool>& outputs);

} // namespace pxprefs
