// One copy of the program at a time: the first holds a lock in the runtime directory and
// listens on a local socket beside it; a later start finds the lock held, asks the first copy
// to come to the front, and ends.
#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace virella::setup {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;
    // True for the first copy (it now listens); false when another copy holds the lock.
    bool claim();
    // For a later copy: asks the first to come to the front; whether it answered.
    bool ask_first_to_raise(int timeout_ms = 5000);

  signals:
    void raise_requested();

  private:
    QString base_;
    int lock_fd_ = -1;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace virella::setup
