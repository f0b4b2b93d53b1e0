// The program's copies of the maps, the stop message box and the dialogs by resource name.
#include "setup_maps/map_dialogs.h"

#include "setup_maps/key_map_dialog.h"
#include "setup_maps/output_mapping_dialog.h"
#include "setup_maps/program_map_dialog.h"

#include <QMessageBox>

namespace virella::setup {

// Ties the map dialogs to one shared MapSet and makes them by resource name. The message box is
// the default way of reporting a refused value, and it blocks until the user closes it.
void show_stop_message(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("PXSETUP"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

MapSet& setup_map_set() {
    // Read once, on the first call; later calls return the same object, so edits made in one
    // dialog are seen by the next.
    static MapSet maps = read_map_set();
    return maps;
}

// The caller owns the dialog and must destroy it before the parent, which would otherwise delete
// it as well.
std::unique_ptr<QDialog> make_map_dialog(const QString& resource, QWidget* parent) {
    const MapDialogContext context{setup_map_set()};
    if (resource == QLatin1String("OPMAPDIAL"))
        return std::make_unique<OutputMappingDialog>(context, parent);
    if (resource == QLatin1String("KMAPDIAL"))
        return std::make_unique<KeyMapDialog>(context, 0, parent);
    if (resource == QLatin1String("PCMAPDIAL"))
        return std::make_unique<ProgramMapDialog>(context, 0, parent);
    return nullptr;
}

} // namespace virella::setup
