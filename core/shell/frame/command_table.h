// The frame's commands: one entry per command identifier with its menu place, text,
// accelerator, help context number and greying rule. The menu "VIRELLA" is built from it and
// dispatch goes by identifier.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace virella {

enum MenuPopup : uint8_t {
    popup_file,
    popup_edit,
    popup_track,
    popup_goto,
    popup_conductor,
    popup_options,
    popup_window,
    popup_help,
    popup_none // commands with an accelerator but no menu item
};
inline constexpr int kPopupCount = 8;
std::string_view popup_title(MenuPopup popup);

enum class Rule : uint8_t {
    always,      // enabled
    not_running, // greyed while the clock runs
    tap_tempo,   // greyed while running or with no current track
    undo,        // greyed while running or with nothing to undo
    redo,        // greyed while running or with nothing to redo
    paste,       // greyed while running or with an empty clipboard
    zoom,        // enabled while the view activated last is a note, graph or tempo view
    meter_map,   // greyed while running or while another program owns the tempo map
    print,       // enabled while a staff view can print
};

enum class Check : uint8_t {
    none,
    midi_echo,
    record_tempo,
    disable_playback,
    follow_track,
    tempo_dialog,
    overdub,
    multi_track
};

struct CommandInfo {
    uint16_t id;
    MenuPopup popup;
    std::string_view text; // menu text with its & mnemonic
    std::string_view keys; // accelerator in Qt's portable form, empty for none
    uint16_t help;         // help context number, 0 for none
    Rule rule;
    Check check;
    bool built; // false: the Part that runs it is not here yet, the item is grey
    bool separator_before;
    bool new_window; // an item of the New Window submenu
};

std::span<const CommandInfo> command_table();
const CommandInfo* find_command(uint16_t id);

} // namespace virella
