/*
 * Asks for the merge choice, repeat count and position of a paste, and writes them to the caller's
 * parameters only when the dialog is confirmed.
 */
#include "region_dialogs/paste_dialog.h"

#include "dialogs/table_dialog.h"
#include "region_dialogs/bbt_fields.h"

namespace virella::region_dialogs {

bool run_paste_dialog(const Song& song, editing::PasteParams& params, MessagePresenter& presenter,
                      QWidget* parent) {
    // The table edits these local copies, so a cancelled dialog leaves params untouched. Repeats
    // start at 1 whatever params holds.
    int16_t merge = params.merge ? 1 : 0;
    int16_t repeats = 1;
    BbtFields at = bbt_fields_of(song, song.song_position);
    DialogTable table("PASTE", "Paste");
    table.check(paste_merge, &merge, "&Merge");
    table.integer(paste_repeats, &repeats, 1, 999, 3, "&Repeats:");
    add_bbt_fields(table, paste_bar, at, song, "&At:");
    if (run_table_dialog(table, presenter, parent) != result_ok) return false;
    params.merge = merge != 0;
    params.repeats = uint16_t(repeats);
    params.at = ticks_of(song, at);
    return true;
}

} // namespace virella::region_dialogs
