// For the screenshot script: VIRELLA_SCREENSHOT_DIALOG="NAME:FILE.png" opens one of the
// frame's dialogs (the song open dialog "SongOpen", "TEMPO", "METERMAP", or an Edit menu
// dialog: "QUANTIZE", "TRANSPOSE", "REGIONS", "EVTFILTER" ..., or one of a view's) once the frame
// has settled, writes the screen with the dialog on it to FILE.png, and closes the dialog again.
// VIRELLA_SCREENSHOT_VIEW="CLASS" shows the view of that window class maximised in the frame.
#include "frame.h"
#include "frame/view_kinds.h"
#include "view_plugins.h"
#include "view_window.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTimer>
#include <utility>

namespace virella {

namespace {

// The dialogs by their resource names, with the commands that open them.
uint16_t command_of(const QString& dialog) {
    static const std::pair<const char*, uint16_t> commands[] = {
        {"SongOpen", 101},  {"TEMPO", 400},        {"METERMAP", 402}, {"QUANTIZE", 207},
        {"SWING", 214},     {"HUMANIZE", 216},     {"SLIDE", 208},    {"LENGTH", 209},
        {"RECHANNEL", 210}, {"TRANSPOSE", 212},    {"REMAP", 213},    {"REGIONS", 703},
        {"EVTFILTER", 205}, {"EDITBOOKMARKS", 808}};
    for (const auto& [name, id] : commands)
        if (dialog == QLatin1String(name)) return id;
    return 0;
}

// The dialog of that name among the top-level widgets, modal or not.
QDialog* find_dialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name)
            return d;
    return nullptr;
}

} // namespace

void schedule_dialog_screenshot(Frame& frame) {
    const QString request = qEnvironmentVariable("VIRELLA_SCREENSHOT_DIALOG");
    const qsizetype colon = request.indexOf(':');
    if (colon <= 0) return;
    const QString name = request.left(colon), file = request.mid(colon + 1);
    const uint16_t id = command_of(name);
    // Once the frame has started and its views are up: the dialog, and a little later the shot.
    auto* wait = new QTimer(&frame);
    wait->setInterval(50);
    QObject::connect(wait, &QTimer::timeout, &frame, [&frame, wait, id, name, file] {
        if (frame.starting() || !frame.permanent_view(0)) return;
        wait->deleteLater();
        QTimer::singleShot(400, &frame, [name, file] {
            QDialog* d = find_dialog(name);
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(file, "PNG");
            if (d) d->reject();
        });
        QTimer::singleShot(100, &frame, [&frame, id, name] {
            if (id != 0)
                frame.command(id);
            else
                open_plugged_dialog(frame, name);
        });
    });
    wait->start();
}

void schedule_view_screenshot(Frame& frame) {
    const QString name = qEnvironmentVariable("VIRELLA_SCREENSHOT_VIEW");
    if (name.isEmpty()) return;
    auto* wait = new QTimer(&frame);
    wait->setInterval(50);
    QObject::connect(wait, &QTimer::timeout, &frame, [&frame, wait, name] {
        if (frame.starting() || !frame.permanent_view(0)) return;
        wait->deleteLater();
        ViewWindow* view = nullptr;
        for (int i = 0; i < 3; ++i)
            if (frame.permanent_view(i)->objectName() == name) view = frame.permanent_view(i);
        for (int type = 1; !view && view_kind_by_type(type); ++type)
            if (QLatin1String(view_kind_by_type(type)->class_name.data()) == name &&
                frame.command(view_kind_by_type(type)->command) && !frame.views().empty())
                view = frame.views().back();
        if (view) view->parentWidget()->showMaximized();
    });
    wait->start();
}

} // namespace virella
