// Rendering the main window, or one of its dialogs over it, into a PNG without a user.
#pragma once
#include <QString>

namespace virella::setup {

class MainWindow;

// dialog: "" for the main window, else METRODIAL, SYNCDIAL, INPUTDIAL, StatDial or ErrorDial.
// Returns an error text, or "" once the file is written.
QString render_screenshot(MainWindow& window, const QString& dialog, const QString& out);

} // namespace virella::setup
