// virella-install: installs the suite from the distribution folder it lies in, as INSTALL.INF
// beside it describes.
#include "core/install_run.h"
#include "ui/qt_install_ui.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One copy at a time: the lock is held for as long as this process lives.
bool first_copy() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray path = QDir(dir).filePath("virella-install.lock").toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (!first_copy()) return 0;
    installer::QtInstallUi ui;
    const auto env =
        installer::Environment::from_system(QCoreApplication::applicationDirPath().toStdString());
    const installer::Outcome outcome = installer::run_install(env, ui);
    return outcome == installer::Outcome::installed || outcome == installer::Outcome::quit ? 0 : 1;
}
