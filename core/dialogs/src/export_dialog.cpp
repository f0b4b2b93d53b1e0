/*
 * Asks which tracks to export and whether tempo and meter changes are saved. The table is bound to
 * the object's fields, which hold the initial choice and are read after run() returns.
 */
#include "dialogs/export_dialog.h"

#include "dialogs/table_dialog.h"

namespace virella {

ExportDialog::ExportDialog() : table_("EXPORT", "Export") {
    // Both buttons share which, stored as an offset from id_selected, so 0 means selected tracks
    // only.
    table_.radio(id_selected, &which, id_selected, id_all, "&Selected Tracks Only");
    table_.radio(id_all, &which, id_selected, id_all, "&All Tracks");
    table_.check(id_tempo, &tempo, "Save &Tempo Changes");
    table_.check(id_meter, &meter, "Save &Meter Changes");
    table_.look().groups.push_back({"Tracks", id_selected, id_all});
}

int ExportDialog::run(QWidget* parent, MessagePresenter& presenter) {
    return run_table_dialog(table_, presenter, parent);
}

} // namespace virella
