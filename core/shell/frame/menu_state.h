// Which menu items are enabled and checked, worked out each time the menu opens from what the
// program is doing.
#pragma once
#include "command_table.h"

#include <string>

namespace virella {

struct MenuFacts {
    bool running = false;      // the manager's clock runs
    bool current_track = true; // a track is current
    bool can_undo = false;
    std::string undo_label; // shown in the Undo item's text
    bool can_redo = false;
    std::string redo_label;       // shown in the Redo item's text
    bool clipboard = false;       // the clipboard holds events
    uint16_t last_view_kind = 0;  // kind word of the view activated last (0: a permanent one)
    bool last_view_tempo = false; // the view activated last is the tempo map
    bool tempo_map_elsewhere = false;
    bool staff_can_print = false;
    bool echo = false, record_tempo = false, disable_playback = false, follow_track = false,
         tempo_dialog = false, overdub = false, multi_track = false;
};

bool rule_allows(Rule rule, const MenuFacts& facts);
// Enabled: the rule allows it and the command is built.
bool menu_enabled(const CommandInfo& command, const MenuFacts& facts);
bool menu_checked(const CommandInfo& command, const MenuFacts& facts);
// The item's text, which for Undo names what would be undone.
std::string menu_text(const CommandInfo& command, const MenuFacts& facts);

} // namespace virella
