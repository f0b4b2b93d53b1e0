/*
 * Loads and saves tool states as integer keys in a profile section, pairing tools, defaults and
 * states by index.
 */
#include "kit/tool_settings.h"

#include "platform/profile.h"

#include <string>

namespace virella::kit {

std::vector<int> read_tool_states(const char* file, const char* section,
                                  std::span<const ToolSpec> tools, std::span<const int> defaults) {
    std::vector<int> states(tools.size(), 0);
    for (size_t i = 0; i < tools.size(); ++i) {
        // Tools beyond the end of the defaults start at 0.
        const int def = i < defaults.size() ? defaults[i] : 0;
        states[i] = platform::get_profile_int(section, tools[i].key, def, file) != 0;
    }
    return states;
}

bool write_tool_states(const char* file, const char* section, std::span<const ToolSpec> tools,
                       std::span<const int> states) {
    bool ok = true;
    // Stops at the shorter list. The write stands before "&& ok" so that one failure does not skip
    // the remaining keys.
    for (size_t i = 0; i < tools.size() && i < states.size(); ++i)
        ok = platform::write_profile_string(section, tools[i].key, states[i] ? "1" : "0", file) &&
             ok;
    return ok;
}

} // namespace virella::kit
