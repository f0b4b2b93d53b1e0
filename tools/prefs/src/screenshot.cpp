/*
 * Shows a window, lets Qt process its pending events and saves the grabbed picture as a PNG.
 */
#include "screenshot.h"

#include "device_dialog.h"
#include "prefs_window.h"

#include <QApplication>
#include <QPixmap>

namespace pxprefs {

namespace {
bool shoot(QWidget& w, const QString& out) {
    w.show();
    w.raise();
    // Showing only queues layout and paint work; without these calls the picture could be taken
    // too early.
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return w.grab().save(out, "PNG");
}
} // namespace

bool screenshot_window(PrefsWindow& window, const QString& out) {
    return shoot(window, out);
}

bool screenshot_dialog(PrefsWindow& window, const QString& dialog, const QString& out) {
    if (dialog != QLatin1String("DEVICES") && dialog != QLatin1String("PXMMELIST")) return false;
    window.show();
    QApplication::processEvents();
    // Shown with show() rather than exec(), so no user has to close it.
    auto d = window.make_device_dialog();
    return shoot(*d, out);
}

} // namespace pxprefs
