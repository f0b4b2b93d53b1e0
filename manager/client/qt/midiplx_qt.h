// The manager's notices and start-up presenter in a Qt program: notices arrive through the
// event loop as signals; sent notices are answered by a handler on the GUI thread; the
// start-up dialog "HELLODIAL", its question and error boxes are Qt dialogs.
#pragma once
#include "midiplx/midiplx.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace midiplx::qt {

class NoticePump : public QObject {
    Q_OBJECT
  public:
    explicit NoticePump(QObject* parent = nullptr);
    // Answers what the manager sends to window (PXM_CLOCKSTART, PXM_RELEASETEMPOMAP).
    using Handler = std::function<int32_t(uint16_t msg, uint16_t wparam, int64_t lparam)>;
    void set_handler(uint16_t window, Handler handler);

  signals:
    void notice(quint16 window, quint16 msg, quint16 wparam, qint64 lparam);
    // The manager has gone (it died or stopped answering): a text the window can show.
    // Every manager call fails from now on until the manager is opened again.
    void manager_gone(const QString& message);

  private:
    void drain();
    static int32_t proc(void* context, uint16_t window, uint16_t msg, uint16_t wparam,
                        int64_t lparam);
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<uint16_t, Handler> handlers_;
};

// Makes start-up's dialog and questions Qt dialogs in this program.
void install_presenter();

} // namespace midiplx::qt
