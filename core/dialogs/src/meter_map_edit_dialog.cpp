/*
 * Edits one meter map entry, adding a bar field to the entries shared with the meter dialog. The
 * table is bound to the object's own fields.
 */
#include "dialogs/meter_map_edit_dialog.h"

#include "dialogs/table_dialog.h"

namespace virella {

MeterMapEditDialog::MeterMapEditDialog(uint16_t b, uint16_t bt, uint16_t u)
    : bar(int16_t(b)), beats(int16_t(bt)), unit(unit_radio_index(u)),
      table_("METERMAPEDIT", "Meter Map Edit") {
    // The range starts at 2 because bar 1 belongs to the song's own meter.
    table_.integer(id_bar, &bar, 2, 999, 3, "B&ar:");
    table_.spin(id_bar_up, id_bar_down);
    add_meter_entries(table_, &beats, &unit, MeterDialog::id_up, MeterDialog::id_down);
}

int MeterMapEditDialog::run(QWidget* parent, MessagePresenter& presenter) {
    return run_table_dialog(table_, presenter, parent);
}

} // namespace virella
