#include "single_copy.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace pxprefs {

namespace {
constexpr int connect_timeout_ms = 1000;

// Per user and per settings directory, so that private homes (tests, scripts) do not meet.
QString socket_path(const QString& key) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray home = qgetenv("VIRELLA_HOME");
    const QString tag = QString::number(qHash(home), 16);
    return QDir(dir).filePath(QStringLiteral("%1-%2.sock").arg(key, tag));
}
} // namespace

SingleCopy::SingleCopy(const QString& key, QObject* parent)
    : QObject(parent), name_(socket_path(key)) {}

bool SingleCopy::claim() {
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(connect_timeout_ms)) {
        probe.write("front\n");
        probe.waitForBytesWritten(connect_timeout_ms);
        probe.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket left by a copy that crashed is taken over.
    QLocalServer::removeServer(name_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) return true; // no way to be found; run alone anyway
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            bring_to_front();
        }
    });
    return true;
}

void SingleCopy::bring_to_front() {
    if (window_) {
        if (window_->isMinimized()) window_->showNormal();
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    emit raised();
}

} // namespace pxprefs
