/*
 * Lets the user retype both ends of a region, editing copies of the shown fields so that Cancel
 * leaves the caller's times alone.
 */
#include "region_dialogs/edit_region_dialog.h"

#include "dialogs/table_dialog.h"
#include "region_dialogs/bbt_fields.h"

namespace virella::region_dialogs {

namespace {
uint32_t typed_time(const Song& song, const BbtFields& shown, const BbtFields& typed,
                    uint32_t before) {
    // Untouched fields give back the exact earlier time. Converting them again would turn an end
    // past the last bar, shown as the fields' maximum, into that shown position.
    return typed == shown ? before : ticks_of(song, typed);
}
} // namespace

bool run_edit_region_dialog(const Song& song, uint32_t& from, uint32_t& to,
                            MessagePresenter& presenter, QWidget* parent) {
    const BbtFields from_shown = bbt_fields_of(song, from), to_shown = bbt_fields_of(song, to);
    BbtFields from_fields = from_shown, to_fields = to_shown;
    DialogTable table("EDIT_REGION", "Edit Region");
    add_bbt_fields(table, region_from_bar, from_fields, song, "&From:");
    add_bbt_fields(table, region_to_bar, to_fields, song, "&To:");
    if (run_table_dialog(table, presenter, parent) != result_ok) return false;
    from = typed_time(song, from_shown, from_fields, from);
    to = typed_time(song, to_shown, to_fields, to);
    return true;
}

} // namespace virella::region_dialogs
