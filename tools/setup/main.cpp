// pxsetup, the MIDI interface manager's control panel.
#include "command_line.h"
#include "controls.h"
#include "main_window.h"
#include "midiplx_qt.h"
#include "screenshot.h"
#include "single_instance.h"

#include <QApplication>
#include <cstdio>

using namespace virella::setup;

// The order of the steps decides what a run needs: a bad line ends first, actions run next without
// a window, and only then are the application object and the main window made.
int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parse_command_line(args);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr,
                     "pxsetup: %s\nusage: pxsetup [--load-keymap FILE] [--metronome on|off] "
                     "[--sync internal|clock|mtc] [--store] [--screenshot OUT.png] "
                     "[--screenshot-dialog NAME OUT.png]\n",
                     line.error.toLocal8Bit().constData());
        return 2;
    }
    // Returns before QApplication is built, so this route starts no Qt event loop here.
    if (!line.actions.empty()) return run_actions(line.actions);

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("pxsetup"));
    const bool screenshot = !line.screenshot.isEmpty();
    SingleInstance instance(QStringLiteral("pxsetup"));
    // A screenshot run skips the claim, so it works while another copy is open and does not become
    // the copy that later starts would raise.
    if (!screenshot && !instance.claim()) {
        const bool raised = instance.ask_first_to_raise();
        std::printf("%s\n", raised ? "PXSETUP is running already: brought it to the front"
                                   : "PXSETUP is running already");
        // Finding a running copy counts as success, whether or not it could be raised.
        return 0;
    }
    midiplx::qt::install_presenter();
    MainWindow window;
    if (!window.connect_manager()) {
        const QString why = QString::fromLocal8Bit(MIDIMANAGERERROR());
        // The manager's own error text goes on a second line, and only when there is one.
        show_stop(nullptr, QStringLiteral("Problem Loading MIDIPLX.DLL") +
                               (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
        return 1;
    }
    if (screenshot) {
        const QString error = render_screenshot(window, line.screenshot_dialog, line.screenshot);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "pxsetup: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        // Prints the file name on success, so a script can pick it up.
        std::printf("%s\n", line.screenshot.toLocal8Bit().constData());
        return 0;
    }
    // Passing the window as context ends the connection when it is destroyed, which happens before
    // instance goes because it was declared later.
    QObject::connect(&instance, &SingleInstance::raise_requested, &window, [&window] {
        // A minimized window has to be restored first, since raising alone does not bring it back.
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
