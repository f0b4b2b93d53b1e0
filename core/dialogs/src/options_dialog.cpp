/*
 * Common course of the options dialogs: load() fills the bound fields, the table dialog edits
 * them, and apply() writes them back unless the result is cancel. It can run modally or stay open
 * beside the main window.
 */
#include "dialogs/options_dialog.h"

#include <cstring>

namespace virella {

OptionsDialog::OptionsDialog(Song& song, std::string template_name, std::string title)
    : song_(song), table_(std::move(template_name), std::move(title)) {}

int OptionsDialog::run(QWidget* parent, MessagePresenter& presenter) {
    load();
    const int result = run_table_dialog(table_, presenter, parent);
    if (result != result_cancel) apply();
    return result;
}

TableDialog* OptionsDialog::open(QWidget* parent, MessagePresenter& presenter) {
    // Must come first, because the dialog's constructor reads the variables into its controls.
    load();
    auto* dialog =
        new TableDialog(table_.descriptor(), table_.memory(), presenter, &table_.look(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself when closed, but the lambda and the table use this object, which
    // must therefore outlive the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [this](int result) {
        if (result != result_cancel) apply();
    });
    dialog->show();
    return dialog;
}

void OptionsDialog::mark_if_changed(const SongInfo& before) {
    // Only sets the flag, so an earlier unsaved change is not forgotten.
    if (std::memcmp(&before, &song_.songinfo, sizeof before) != 0) song_.changed = true;
}

} // namespace virella
