/*
 * Lets one copy of the program run for each name and runtime directory. claim() takes a lock on a
 * file; the winner then listens on a local socket, and a copy that loses can call
 * ask_first_to_raise(), which sends "raise" and waits for "raised". The lock goes with the open
 * descriptor, so the system frees it even when the process crashes.
 */
#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace virella::setup {

namespace {
QString runtime_directory() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // An empty variable counts as unset. The fallback name holds the user id, so users do not
    // share a directory.
    QString dir = xdg && *xdg ? QString::fromLocal8Bit(xdg) + QStringLiteral("/virella")
                              : QStringLiteral("/tmp/virella-%1").arg(getuid());
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    return dir;
}
} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent), base_(runtime_directory() + QLatin1Char('/') + name) {}

SingleInstance::~SingleInstance() {
    // The server closes while the lock is still held, so the next copy to get the lock does not
    // find this one listening.
    if (server_) server_->close();
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

bool SingleInstance::claim() {
    const QByteArray lock = QFile::encodeName(base_ + QStringLiteral(".lock"));
    lock_fd_ = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) return true; // no lock to be had: better one copy too many than none
    // LOCK_NB makes a held lock fail at once instead of waiting for the other copy to end.
    if (flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
        return false;
    }
    // The lock is ours, so a socket left by a copy that died is stale.
    const QString socket = base_ + QStringLiteral(".socket");
    QLocalServer::removeServer(socket);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(socket);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->readAll().contains("raise")) return;
                emit raise_requested();
                // The newline matters: the asking copy waits until it can read a whole line.
                s->write("raised\n");
                s->flush();
            });
        }
    });
    return true;
}

bool SingleInstance::ask_first_to_raise(int timeout_ms) {
    QLocalSocket s;
    // The first copy may hold the lock a moment before it listens.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        s.connectToServer(base_ + QStringLiteral(".socket"));
        if (s.waitForConnected(timeout_ms)) break;
        if (clock.elapsed() >= timeout_ms) return false;
        QThread::msleep(20);
    }
    s.write("raise\n");
    s.flush();
    while (!s.canReadLine())
        if (!s.waitForReadyRead(timeout_ms)) return false;
    return s.readLine().startsWith("raised");
}

} // namespace virella::setup
