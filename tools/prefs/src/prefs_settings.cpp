/*
 * Reads and writes the preference keys through the platform's profile functions and holds the
 * range rules both front ends share. Nothing is cached: each call goes back to the profile
 * functions, so callers keep their own copy. Reading replaces bad numbers with defaults, while
 * parse_in_range refuses them.
 */
#include "prefs_settings.h"

#include "platform/profile.h"

#include <cctype>
#include <cstdio>

namespace pxprefs {

namespace {

// A value outside the range gives the default, not the nearest limit: Timing=50 reads as 6, not
// 20.
int read_in_range(const char* section, const char* key, int def, int low, int high) {
    const int v = platform::get_profile_int(section, key, def, init_file);
    return v >= low && v <= high ? v : def;
}

bool write_int(const char* section, const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return platform::write_profile_string(section, key, text, init_file);
}

std::string device_key(int n) {
    char key[32];
    std::snprintf(key, sizeof key, "MMDExclude%d", n);
    return key;
}

// The write stands left of && so that it still runs after an earlier one has failed; one failure
// makes the result false.
bool write_devices(const char* section, const std::vector<bool>& used) {
    bool ok = true;
    for (size_t n = 0; n < used.size() && n < size_t(max_shown_devices); ++n)
        ok = platform::write_profile_string(section, device_key(int(n)).c_str(),
                                            used[n] ? "1" : "0", init_file) &&
             ok;
    return ok;
}

} // namespace

Preferences read_preferences() {
    Preferences p;
    p.fast = read_in_range(settings_section, "FASTTICKS", default_fast, min_fast, max_fast);
    p.ticks = read_in_range(timer_section, "Timing", default_ticks, min_ticks, max_ticks);
    p.multimedia = platform::get_profile_int(timer_section, "Multimedia", 0, init_file) != 0;
    return p;
}

// Each result is kept in its own variable, so a failed write does not skip the ones after it.
bool store_preferences(const Preferences& p) {
    const bool a = write_int(timer_section, "Timing", p.ticks);
    const bool b = write_int(settings_section, "FASTTICKS", p.fast);
    const bool c = write_int(timer_section, "Multimedia", p.multimedia ? 1 : 0);
    return a && b && c;
}

std::optional<int> parse_in_range(const std::string& text, int low, int high) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The first character after the blanks must be a digit, so "", "-3" and "+5" are refused.
    if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > high) return std::nullopt; // also keeps long input from overflowing
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // The lower limit can only be tested after the last digit: for 2 to 10, "10" passes through 1
    // on its way. Text left over, as in "5x", is refused here too.
    if (i != text.size() || v < low) return std::nullopt;
    return int(v);
}

// For 1 to 20, up from 20 gives 1 and down from 1 gives 20.
int step_wrapped(int value, bool up, int low, int high) {
    if (up) return value >= high ? low : value + 1;
    return value <= low ? high : value - 1;
}

bool multimedia_driver_configured() {
    return platform::get_profile_int(ports_section, mpc_driver_key, 0, init_file) != 0;
}

bool device_used(bool input, int n) {
    return platform::get_profile_int(input ? inputs_section : outputs_section,
                                     device_key(n).c_str(), 1, init_file) != 0;
}

bool store_devices(const std::vector<bool>& inputs, const std::vector<bool>& outputs) {
    // Both sections are cleared before the new keys go in, so an old MMDExclude7 does not outlive
    // a list of three devices. Clearing later would wipe what was just written.
    platform::write_profile_string(inputs_section, nullptr, nullptr, init_file);
    platform::write_profile_string(outputs_section, nullptr, nullptr, init_file);
    const bool a = write_devices(inputs_section, inputs);
    const bool b = write_devices(outputs_section, outputs);
    return a && b;
}

} // namespace pxprefs
