// pxprefs: the manager's preferences (tick period, fast-forward multiplier, multimedia timer,
// multimedia devices) in "MPlxDemo.INI", as a window or from the command line.
#include "src/command_line.h"
#include "src/prefs_window.h"
#include "src/screenshot.h"
#include "src/single_copy.h"

#include <QApplication>
#include <iostream>

// Picks one of three ways to run: the settings command, a picture of the window or a dialog, or
// the interactive window.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const pxprefs::Invocation inv = pxprefs::parse_command_line(args);
    // Handled before the QApplication is made, so this command does not depend on a display.
    if (inv.command == pxprefs::Command::settings)
        return pxprefs::run_settings(inv.args, std::cout, std::cerr);

    QApplication app(argc, argv);
    pxprefs::BoxPresenter presenter;
    // Pictures are taken before the single-copy claim, so another running copy does not prevent
    // them.
    if (inv.command == pxprefs::Command::screenshot ||
        inv.command == pxprefs::Command::screenshot_dialog) {
        pxprefs::PrefsWindow window(presenter);
        const bool ok =
            inv.command == pxprefs::Command::screenshot
                ? pxprefs::screenshot_window(window, QString::fromStdString(inv.args[0]))
                : pxprefs::screenshot_dialog(window, QString::fromStdString(inv.args[0]),
                                             QString::fromStdString(inv.args[1]));
        if (!ok) std::cerr << "pxprefs: no picture written\n";
        return ok ? 0 : 1;
    }

    pxprefs::SingleCopy copy(QStringLiteral("pxprefs"));
    // A failed claim ends this process with status 0, before any window is built.
    if (!copy.claim()) return 0;
    pxprefs::PrefsWindow window(presenter);
    // The window can be handed over only now, since the claim had to come before its creation.
    copy.set_window(&window);
    window.show();
    return app.exec();
}
