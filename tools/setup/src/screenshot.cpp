/*
 * Shows the main window, opens the dialog asked for over it, and saves a picture of that widget as
 * a PNG. Dialogs created here belong to a local pointer and go away on return, while the status
 * and error windows are opened by the main window's own commands and stay with it.
 */
#include "screenshot.h"

#include "error_window.h"
#include "input_dialog.h"
#include "main_window.h"
#include "metronome_dialog.h"
#include "setup_maps/map_dialogs.h"
#include "status_window.h"
#include "sync_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <memory>

namespace virella::setup {

namespace {
void settle(QWidget& w) {
    w.show();
    w.adjustSize();
    // Showing and resizing queue layout and paint events that may queue more, so several rounds
    // run before the picture is taken. show() does not block as exec() would.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}
} // namespace

QString render_screenshot(MainWindow& window, const QString& dialog, const QString& out) {
    QDir().mkpath(QFileInfo(out).absolutePath());
    settle(window);
    QWidget* target = &window;
    std::unique_ptr<QWidget> owned;
    if (dialog == QLatin1String("METRODIAL"))
        owned = std::make_unique<MetronomeDialog>(&window);
    else if (dialog == QLatin1String("SYNCDIAL"))
        owned = std::make_unique<SyncDialog>(&window);
    else if (dialog == QLatin1String("INPUTDIAL"))
        owned = std::make_unique<InputDialog>(&window);
    else if (dialog == QLatin1String("StatDial")) {
        window.command(310);
        target = window.status_window();
    } else if (dialog == QLatin1String("ErrorDial")) {
        window.command(311);
        // The pointer is read after the command, since the window may not exist before it; null is
        // caught below.
        target = window.error_window();
    } else if (!dialog.isEmpty()) {
        owned = make_map_dialog(dialog, &window); // OPMAPDIAL, KMAPDIAL, PCMAPDIAL
        if (!owned)
            return QStringLiteral("unknown dialog \"%1\": METRODIAL, SYNCDIAL, INPUTDIAL, "
                                  "StatDial, ErrorDial, OPMAPDIAL, KMAPDIAL or PCMAPDIAL")
                .arg(dialog);
    }
    if (owned) target = owned.get();
    if (!target) return QStringLiteral("the window did not open");
    settle(*target);
    if (!target->grab().save(out, "PNG")) return QStringLiteral("cannot write %1").arg(out);
    return {};
}

} // namespace virella::setup
