/*
 * Holds the frame's commands as one constant table and answers three questions about it: the title
 * of a popup, the whole list, and the row of one identifier. The rows are data only; rule and
 * check name a condition by enum value, and nothing here tests the clock, the clipboard or the
 * active view. Callers receive a span or a pointer into the table itself, not a copy, and there is
 * no set-up to run first.
 */
#include "command_table.h"

namespace virella {

namespace {

using R = Rule;
using C = Check;
// The last three columns are built, separator_before and new_window, so "B, true, N" reads as
// built, a separator above, not in the New Window submenu. All three are plain bool, so swapped
// columns still compile. The identifier fixes neither popup nor place: 702 stands in the File
// popup between 103 and 108, and 112 is in Help. Key text inside a label is separate from the
// accelerator: Undo shows "Alt+Bksp" after its tab while keys holds "Alt+Backspace", so a changed
// key needs both edited. Rows may share a help number, as 200 and 206 share 110.
constexpr bool B = true, N = false; // built, not built yet

// In menu order within each popup.
constexpr CommandInfo kCommands[] = {
    {100, popup_file, "&New", "Ctrl+N", 101, R::not_running, C::none, B, N, N},
    {101, popup_file, "&Open...", "Ctrl+O", 102, R::not_running, C::none, B, N, N},
    {102, popup_file, "&Save", "Ctrl+S", 108, R::always, C::none, B, N, N},
    {103, popup_file, "Save &As...", "", 103, R::always, C::none, B, N, N},
    {702, popup_file, "Co&mments...", "", 126, R::always, C::none, B, true, N},
    {108, popup_file, "Save Set&up...", "", 106, R::always, C::none, B, true, N},
    {109, popup_file, "&Read Setup...", "", 107, R::not_running, C::none, B, N, N},
    {114, popup_file, "&Print...", "", 104, R::print, C::none, B, true, N},
    {115, popup_file, "P&rinter Setup...", "", 105, R::always, C::none, B, N, N},
    {116, popup_file, "&Export Score...", "", 176, R::always, C::none, B, N, N},
    {111, popup_file, "E&xit", "Alt+X", 109, R::not_running, C::none, B, true, N},

    {200, popup_edit, "&Undo\tAlt+Bksp", "Alt+Backspace", 110, R::undo, C::none, B, N, N},
    {206, popup_edit, "Red&o\tAlt+Shift+Bksp", "Alt+Shift+Backspace", 110, R::redo, C::none, B, N,
     N},
    {201, popup_edit, "Cu&t...", "Shift+Del", 111, R::not_running, C::none, B, true, N},
    {202, popup_edit, "&Copy", "Ctrl+Ins", 112, R::not_running, C::none, B, N, N},
    {203, popup_edit, "&Paste...", "Shift+Ins", 113, R::paste, C::none, B, N, N},
    {204, popup_edit, "Cl&ear", "", 114, R::not_running, C::none, B, N, N},
    {215, popup_edit, "&Delete", "", 115, R::not_running, C::none, B, N, N},
    {703, popup_edit, "&Blocks...", "", 127, R::always, C::none, B, true, N},
    {704, popup_edit, "Mark To Start", "F7", 128, R::always, C::none, B, N, N},
    {705, popup_edit, "Mark To End", "F8", 129, R::always, C::none, B, N, N},
    {706, popup_edit, "Mark &All", "F9", 130, R::always, C::none, B, N, N},
    {205, popup_edit, "Event &Filter...", "", 116, R::not_running, C::none, B, true, N},
    {207, popup_edit, "&Quantize...", "Ctrl+Q", 117, R::not_running, C::none, B, true, N},
    {214, popup_edit, "S&wing", "", 118, R::always, C::none, B, N, N},
    {216, popup_edit, "&Humanize...", "", 119, R::not_running, C::none, B, N, N},
    {208, popup_edit, "&Slide...", "", 120, R::not_running, C::none, B, N, N},
    {209, popup_edit, "&Length...", "", 121, R::not_running, C::none, B, N, N},
    {210, popup_edit, "Recha&nnel...", "", 122, R::not_running, C::none, B, N, N},
    {211, popup_edit, "&Retrograde", "", 123, R::not_running, C::none, B, N, N},
    {212, popup_edit, "Transpose &Pitch...", "", 124, R::not_running, C::none, B, N, N},
    {213, popup_edit, "Re&map...", "", 125, R::not_running, C::none, B, N, N},

    {501, popup_track, "&Erase...", "", 140, R::not_running, C::none, B, N, N},
    {502, popup_track, "&Kill...", "", 141, R::not_running, C::none, B, N, N},
    {503, popup_track, "S&tatus...", "", 137, R::not_running, C::none, B, N, N},
    {504, popup_track, "&Links...", "", 131, R::not_running, C::none, B, N, N},
    {505, popup_track, "&Copy...", "", 132, R::not_running, C::none, B, N, N},
    {506, popup_track, "&Merge...", "", 133, R::not_running, C::none, B, N, N},
    {507, popup_track, "&Select...", "", 136, R::always, C::none, B, N, N},
    {510, popup_track, "Se&parate Channels...", "", 135, R::not_running, C::none, B, N, N},
    {511, popup_track, "S&trip Events...", "", 134, R::not_running, C::none, B, N, N},
    {508, popup_track, "S&ave Mute Map...", "", 138, R::always, C::none, B, true, N},
    {509, popup_track, "L&oad Mute Map...", "", 139, R::not_running, C::none, B, N, N},

    {800, popup_goto, "&Time...", "", 142, R::not_running, C::none, B, N, N},
    {801, popup_goto, "&Position...", "", 143, R::not_running, C::none, B, N, N},
    {802, popup_goto, "&Start", "", 144, R::not_running, C::none, B, N, N},
    {803, popup_goto, "&End of Song", "", 175, R::not_running, C::none, B, N, N},
    {804, popup_goto, "Pre&vious Measure", "", 145, R::not_running, C::none, B, N, N},
    {805, popup_goto, "&Next Measure", "", 146, R::not_running, C::none, B, N, N},
    {808, popup_goto, "&Bookmark...", "", 147, R::not_running, C::none, true, true, N},

    {400, popup_conductor, "&Tempo...", "", 161, R::always, C::tempo_dialog, B, N, N},
    {402, popup_conductor, "&Meter Map...", "", 162, R::meter_map, C::none, B, N, N},
    {404, popup_conductor, "Tap T&empo...", "", 163, R::tap_tempo, C::none, B, N, N},
    {405, popup_conductor, "&Kill Tempo Map", "", 164, R::not_running, C::none, B, true, N},

    {601, popup_options, "MIDI &Control Panel", "", 149, R::always, C::none, B, N, N},
    {602, popup_options, "C&ontrols...", "", 152, R::always, C::none, B, true, N},
    {603, popup_options, "Midi &Echo", "", 153, R::always, C::midi_echo, B, N, N},
    {604, popup_options, "O&verdub", "", 154, R::always, C::overdub, B, N, N},
    {612, popup_options, "M&ulti Track Record", "", 157, R::always, C::multi_track, B, N, N},
    {605, popup_options, "&Key Signature...", "", 155, R::always, C::none, B, true, N},
    {606, popup_options, "&Metronome...", "", 150, R::always, C::none, B, N, N},
    {607, popup_options, "&Record Tempo", "", 158, R::not_running, C::record_tempo, B, N, N},
    {608, popup_options, "&SMPTE Display...", "", 156, R::always, C::none, B, N, N},
    {609, popup_options, "&Disable Playback", "", 159, R::not_running, C::disable_playback, B, N,
     N},
    {610, popup_options, "C&hannel Filter...", "", 151, R::always, C::none, B, N, N},
    {611, popup_options, "&User Setup...", "", 160, R::always, C::none, B, true, N},

    {309, popup_window, "Zoom &In", "", 165, R::zoom, C::none, B, N, N},
    {310, popup_window, "Zoom &Out", "", 166, R::zoom, C::none, B, N, N},
    {311, popup_window, "&Follow Track", "", 167, R::always, C::follow_track, B, N, N},
    {1110, popup_window, "&Note Editor", "F11", 168, R::always, C::none, B, true, true},
    {1111, popup_window, "&Event List", "F12", 168, R::always, C::none, B, N, true},
    {1112, popup_window, "&Velocity", "Shift+F11", 168, R::always, C::none, B, N, true},
    {1113, popup_window, "&After Touch", "Ctrl+F11", 168, R::always, C::none, B, N, true},
    {1114, popup_window, "&Pitch Bend", "Ctrl+F12", 168, R::always, C::none, B, N, true},
    {1115, popup_window, "&Controllers", "Shift+F12", 168, R::always, C::none, B, N, true},
    {1116, popup_window, "&Faders", "", 168, R::always, C::none, B, N, true},
    {1117, popup_window, "&Staff", "Alt+S", 168, R::always, C::none, B, N, true},
    {1000, popup_window, "Tile &Vertical", "", 169, R::always, C::none, B, true, N},
    {1004, popup_window, "Tile &Horizontal", "Shift+F4", 169, R::always, C::none, B, N, N},
    {1001, popup_window, "&Cascade", "Shift+F5", 170, R::always, C::none, B, N, N},
    {1002, popup_window, "&Arrange Icons", "", 173, R::always, C::none, B, N, N},
    {1003, popup_window, "Close A&ll", "", 174, R::always, C::none, B, N, N},
    {1005, popup_window, "&Save Layout...", "", 171, R::always, C::none, B, true, N},
    {1006, popup_window, "&Restore Layout...", "", 172, R::always, C::none, B, N, N},

    {900, popup_help, "&Index", "", 0, R::always, C::none, B, N, N},
    {901, popup_help, "&Keyboard", "", 0, R::always, C::none, B, N, N},
    {902, popup_help, "&Using Help", "", 0, R::always, C::none, B, N, N},
    {112, popup_help, "&About Virella...", "", 0, R::always, C::none, B, true, N},

    // The transport keys: accelerators of the frame without a menu item.
    {150, popup_none, "Play", "F2", 0, R::always, C::none, B, N, N},
    {151, popup_none, "Record", "F3", 0, R::always, C::none, B, N, N},
    {152, popup_none, "Stop", "F4", 0, R::always, C::none, B, N, N},
    {153, popup_none, "Rewind", "F5", 0, R::always, C::none, B, N, N},
    {154, popup_none, "Fast Forward", "F6", 0, R::always, C::none, B, N, N},
};

} // namespace

// Uses the enum value as an index: popup_file is 0 and gives "&File", popup_help is 7 and gives
// "&Help". popup_none is 8 and fails the bound check, so it gets an empty title instead of a read
// past the array.
std::string_view popup_title(MenuPopup popup) {
    // The titles follow the order of MenuPopup. A popup added to the enum needs its title at the
    // same position here and a higher kPopupCount; with the count raised alone, the last title
    // would be an empty view rather than a compile error, because missing initialisers are
    // value-initialised.
    static constexpr std::string_view titles[kPopupCount] = {
        "&File", "&Edit", "&Track", "&Goto", "&Conductor", "&Options", "&Window", "&Help"};
    return popup < kPopupCount ? titles[popup] : std::string_view{};
}

// The span takes its length from the array type, so adding a row needs no count to update, and it
// stays valid for the life of the program. It includes the popup_none rows at the end, which a
// loop over menu items has to pass over.
std::span<const CommandInfo> command_table() {
    return kCommands;
}

// Hands back the row inside the static table, so the pointer stays valid and must not be freed. An
// identifier with no row, such as 0, gives nullptr, which the caller must test before use.
const CommandInfo* find_command(uint16_t id) {
    // The scan is linear because the rows are in menu order, not numeric order: 702 comes before
    // 108, so a binary search would miss entries. If two rows carried the same identifier, only
    // the first would be found, so a new row needs an unused number.
    for (const CommandInfo& c : kCommands)
        if (c.id == id) return &c;
    return nullptr;
}

} // namespace virella
