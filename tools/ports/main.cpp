// pxports: installs port drivers from a distribution folder and records them in the manager's
// settings file. With a command (see core/command_line.h) it runs without a window.
#include "core/command_line.h"
#include "core/session_start.h"
#include "platform/module.h"
#include "ui/main_window.h"
#include "ui/qt_ports_ui.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <iostream>

namespace {

// One copy at a time: the lock is held for as long as this process lives.
bool first_copy() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray path = QDir(dir).filePath(QStringLiteral("pxports.lock")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Renders the main window with the drivers of the folder into a PNG, without waiting for anyone.
int screenshot(pxports::Session& session, const std::string& out) {
    pxports::read_folder(session, session.source_dir);
    pxports::QtPortsUi ui;
    pxports::MainWindow window(session, ui);
    window.show();
    QApplication::processEvents();
    if (window.grab().save(QString::fromStdString(out))) return 0;
    std::cerr << "pxports: cannot write " << out << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    pxports::Session session;
    session.driver_dir = platform::driver_install_directory();
    session.source_dir = QDir::currentPath().toStdString();
    if (pxports::is_command(args)) return pxports::run_command(args, session, std::cout, std::cerr);

    QApplication app(argc, argv);
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--source") session.source_dir = args[i + 1];
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--screenshot") return screenshot(session, args[i + 1]);
    if (!first_copy()) return 0;

    pxports::QtPortsUi ui;
    if (pxports::start_session(session, ui) != pxports::StartResult::ready) return 0;
    pxports::MainWindow window(session, ui);
    ui.set_parent(&window);
    window.show();
    return app.exec();
}
