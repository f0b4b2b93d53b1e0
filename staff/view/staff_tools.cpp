/*
 * Holds the staff window's tool table and default states, loads and saves its settings in a
 * profile file, and computes how long an inserted note lasts. Tool states live in a vector indexed
 * by the Tool enum, which mode(), note_type() and on() read. Loading brings numbers into range,
 * while saving writes them as they are.
 */
#include "staff_tools.h"

#include "kit/tool_settings.h"
#include "platform/profile.h"

#include "staff_layout.h"

#include <algorithm>
#include <string>

namespace virella::staff {

namespace {
using kit::ToolKind;
// Radio groups: one for the editing modes, one for the note values.
constexpr int kModes = 1, kValues = 2;
// The order must match enum Tool, since the same index selects a table entry and its state.
constexpr std::array<kit::ToolSpec, tool_count> kTools{{
    {"MARK", 'T', ToolKind::radio, kModes},    {"EDIT", 'S', ToolKind::radio, kModes},
    {"ERASER", 'J', ToolKind::radio, kModes},  {"TRACK", 'N', ToolKind::momentary},
    {"CHANNEL", '9', ToolKind::momentary},     {"VEL", '8', ToolKind::momentary},
    {"RES", ':', ToolKind::momentary},         {"OPTIONS", ';', ToolKind::momentary},
    {"NOTE1", '6', ToolKind::radio, kValues},  {"NOTE2", '5', ToolKind::radio, kValues},
    {"NOTE4", '1', ToolKind::radio, kValues},  {"NOTE8", '2', ToolKind::radio, kValues},
    {"NOTE16", '3', ToolKind::radio, kValues}, {"NOTE32", '4', ToolKind::radio, kValues},
    {"NOTE64", 'O', ToolKind::radio, kValues}, {"DOTTED", '7', ToolKind::toggle},
    {"ZOOM", '=', ToolKind::toggle},           {"CONSTRAIN", 'D', ToolKind::toggle},
    {"SNAP", '<', ToolKind::toggle},           {"LOCK", 'C', ToolKind::toggle},
    {"RESERVED", '>', ToolKind::momentary},
}};

int get_int(const char* key, int def, const char* file) {
    return platform::get_profile_int(kSection, key, def, file);
}
bool put_int(const char* key, long value, const char* file) {
    return platform::write_profile_string(kSection, key, std::to_string(value).c_str(), file);
}
} // namespace

const std::array<kit::ToolSpec, tool_count>& staff_tools() {
    return kTools;
}

std::vector<int> default_tool_states() {
    std::vector<int> s(tool_count, 0);
    // Edit mode, quarter note and snap are on at first, which gives each radio group one pressed
    // button.
    s[tool_edit] = s[tool_note4] = s[tool_snap] = 1;
    return s;
}

// Mark is tested before eraser, and edit is the answer when neither is on.
Mode StaffSettings::mode() const {
    if (on(tool_mark)) return Mode::mark;
    if (on(tool_eraser)) return Mode::eraser;
    return Mode::edit;
}

// Types fall as the buttons go right: tool_note4 is two after tool_note1, so 6 - 2 = 4, a quarter.
// With no button pressed the answer is a quarter too.
int StaffSettings::note_type() const {
    for (int t = tool_note1; t <= tool_note64; ++t)
        if (tools[size_t(t)]) return score::whole - (t - tool_note1);
    return score::quarter;
}

// A missing key takes the default given here. Out-of-range numbers are clamped, a negative
// resolution becomes automatic and an unsupported staff count becomes 8.
StaffSettings read_staff_settings(const char* file) {
    StaffSettings s;
    const std::vector<int> defaults = default_tool_states();
    s.tools = kit::read_tool_states(file, kSection, kTools, defaults);
    s.beaming = get_int("BEAM", 1, file) != 0;
    s.limit_to_resolution = get_int("LIMITRES", 0, file) != 0;
    s.channel = uint8_t(std::clamp(get_int("CHANNEL", 0, file), 0, 15));
    const int res = get_int("RESOLUTION", 0, file);
    s.resolution = res > 0 ? uint32_t(res) : 0;
    s.velocity = uint8_t(std::clamp(get_int("VELOCITY", 64, file), 1, 127));
    const int staffs = get_int("STAFFS", 8, file);
    s.staffs = staffs == 2 || staffs == 4 || staffs == 6 ? staffs : 8;
    s.shown_channel = uint8_t(std::clamp(get_int("DISP_CHANNEL", 0, file), 0, 16));
    s.true_type = get_int("TypeType", 1, file) != 0;
    return s;
}

bool write_staff_settings(const StaffSettings& s, const char* file) {
    bool ok = kit::write_tool_states(file, kSection, kTools, s.tools);
    // The call stands left of && so that each key is still written after an earlier one failed.
    ok = put_int("BEAM", s.beaming, file) && ok;
    ok = put_int("LIMITRES", s.limit_to_resolution, file) && ok;
    // After the buttons: the new-note channel overrides the CHANNEL button's key.
    ok = put_int("CHANNEL", s.channel, file) && ok;
    ok = put_int("RESOLUTION", long(s.resolution), file) && ok;
    ok = put_int("VELOCITY", s.velocity, file) && ok;
    ok = put_int("STAFFS", s.staffs, file) && ok;
    ok = put_int("DISP_CHANNEL", s.shown_channel, file) && ok;
    // The key must stay spelled as in read_staff_settings, or the saved choice is not found again.
    ok = put_int("TypeType", s.true_type, file) && ok;
    return ok;
}

// For a value of 480 ticks a plain note lasts 479; dotted, d is 479 and (1437 + 3) / 2 - 1 gives
// 719. A sixty-fourth ignores the dot.
uint32_t inserted_duration(int type, bool dotted, uint32_t ppq) {
    const uint32_t value = score::value_ticks(score::NoteValue{uint8_t(type), false}, ppq);
    if (!dotted || type == score::sixty_fourth) return value - 1;
    const uint32_t d = value - 1;
    return (3 * d + 3) / 2 - 1;
}

} // namespace virella::staff
