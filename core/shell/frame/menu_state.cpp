/*
 * Turns one MenuFacts snapshot into the look of a single menu item: enabled, checked and its text.
 * The functions keep no state, so their answers agree as long as the caller passes the same
 * snapshot to each. The Undo and Redo texts go through rule_allows too, which keeps the label in
 * step with that rule.
 */
#include "menu_state.h"

namespace virella {

namespace {
// The note editor, the graph editors and the velocity view; not the event list, faders, staff.
bool zoomable_kind(uint16_t kind) {
    // The low byte is the view type and the higher bits are flags: 0x304 gives 4 and can zoom,
    // 0x305 gives 5 and cannot.
    switch (kind & 0xFF) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        return true;
    default:
        return false;
    }
}
} // namespace

bool rule_allows(Rule rule, const MenuFacts& f) {
    switch (rule) {
    case Rule::always:
        return true;
    case Rule::not_running:
        return !f.running;
    case Rule::tap_tempo:
        return !f.running && f.current_track;
    case Rule::undo:
        return !f.running && f.can_undo;
    case Rule::redo:
        return !f.running && f.can_redo;
    case Rule::paste:
        return !f.running && f.clipboard;
    case Rule::zoom:
        // The tempo map is a permanent view with kind 0, which zoomable_kind refuses, so it needs
        // its own flag.
        return f.last_view_tempo || zoomable_kind(f.last_view_kind);
    case Rule::meter_map:
        return !f.running && !f.tempo_map_elsewhere;
    case Rule::print:
        return f.staff_can_print;
    }
    return false;
}

bool menu_enabled(const CommandInfo& c, const MenuFacts& f) {
    return c.built && rule_allows(c.rule, f);
}

bool menu_checked(const CommandInfo& c, const MenuFacts& f) {
    switch (c.check) {
    case Check::none:
        return false;
    case Check::midi_echo:
        return f.echo;
    case Check::record_tempo:
        return f.record_tempo;
    case Check::disable_playback:
        return f.disable_playback;
    case Check::follow_track:
        return f.follow_track;
    case Check::tempo_dialog:
        return f.tempo_dialog;
    case Check::overdub:
        return f.overdub;
    case Check::multi_track:
        return f.multi_track;
    }
    return false;
}

std::string menu_text(const CommandInfo& c, const MenuFacts& f) {
    // While the clock runs the rule fails and the item falls back to the table's text, even when
    // an undo label is set.
    if (c.rule == Rule::undo && rule_allows(c.rule, f))
        return "&Undo " + f.undo_label + "\tAlt+Bksp";
    if (c.rule == Rule::redo && rule_allows(c.rule, f))
        return "Red&o " + f.redo_label + "\tAlt+Shift+Bksp";
    return std::string(c.text);
}

} // namespace virella
