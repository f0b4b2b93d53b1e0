// The staff window's 21 tools, its per-window state and the settings it keeps in the user file
// (section "STAFFTOOLS").
#pragma once
#include "kit/tool_palette.h"

#include <array>
#include <cstdint>
#include <vector>

namespace virella::staff {

enum Tool : int {
    tool_mark,
    tool_edit,
    tool_eraser,
    tool_track,
    tool_channel,
    tool_velocity,
    tool_resolution,
    tool_options,
    tool_note1, // whole .. tool_note64 (sixty-fourth)
    tool_note2,
    tool_note4,
    tool_note8,
    tool_note16,
    tool_note32,
    tool_note64,
    tool_dotted,
    tool_zoom,
    tool_constrain,
    tool_snap,
    tool_lock,
    tool_reserved,
    tool_count
};

inline constexpr const char* kSection = "STAFFTOOLS";
inline constexpr int kHelpContext = 505;

const std::array<kit::ToolSpec, tool_count>& staff_tools();
std::vector<int> default_tool_states();

enum class Mode : uint8_t { mark = 0, edit = 1, eraser = 2 };

struct StaffSettings {
    std::vector<int> tools = default_tool_states();
    bool beaming = true;
    bool limit_to_resolution = false;
    uint8_t channel = 0;     // new notes, 0..15
    uint32_t resolution = 0; // 0 automatic, else ticks per slot
    uint8_t velocity = 64;
    int staffs = 8;            // 2, 4, 6 or 8
    uint8_t shown_channel = 0; // 0 all, 1..16
    bool true_type = true;     // printing

    Mode mode() const;
    // The note value type of inserted notes: 6 whole .. 0 sixty-fourth.
    int note_type() const;
    bool on(Tool t) const { return tools[size_t(t)] != 0; }
    int systems() const { return staffs / 2; }
};

StaffSettings read_staff_settings(const char* file);
bool write_staff_settings(const StaffSettings& s, const char* file);

// Ticks of an inserted note: the value less one; dotted ((3d + 3) / 2) - 1 of d = value - 1.
uint32_t inserted_duration(int type, bool dotted, uint32_t ppq);

} // namespace virella::staff
