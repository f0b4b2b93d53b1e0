// The tool states an editor keeps in the user file between runs: one integer key per tool
// (0 or 1) in the editor's section ("NOTETOOLS", "STAFFTOOLS").
#pragma once
#include "kit/tool_palette.h"

#include <span>
#include <vector>

namespace virella::kit {

// One state per tool: the key's value when present (anything but 0 is 1), else the default.
std::vector<int> read_tool_states(const char* file, const char* section,
                                  std::span<const ToolSpec> tools, std::span<const int> defaults);
// Every tool's key; false when the file cannot be written.
bool write_tool_states(const char* file, const char* section, std::span<const ToolSpec> tools,
                       std::span<const int> states);

} // namespace virella::kit
