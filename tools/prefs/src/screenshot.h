// Pictures of the program's windows for the eye, drawn without waiting for a user.
#pragma once
#include <QString>

namespace pxprefs {

class PrefsWindow;

// Shows the window and writes a PNG of it; false when the file cannot be written.
bool screenshot_window(PrefsWindow& window, const QString& out);
// The device dialog over the shown window; dialog is its name, "DEVICES" or "PXMMELIST".
bool screenshot_dialog(PrefsWindow& window, const QString& dialog, const QString& out);

} // namespace pxprefs
