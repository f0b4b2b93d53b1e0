/*
 * Manager notices become Qt signals by one of two routes: a pump connected once the library has
 * loaded, or a timer that keeps asking a link for what is queued. Both end in the same notice and
 * manager_gone signals, so a receiver is written alike for either.
 */
#include "engine/qt_link.h"

#include "engine/midiplx_link.h"
#include "midiplx_qt.h"

namespace virella {

QtManagerLink::QtManagerLink(QObject* parent) : NoticeFeed(parent), base_(make_midiplx_link()) {}

QtManagerLink::~QtManagerLink() = default;

// The pump needs the manager's notice descriptor, which exists once the library is reached.
bool QtManagerLink::load_library() {
    if (!base_->load_library()) return false;
    // Made and connected once: a second set of connections on a repeated load would emit each
    // notice twice.
    if (!pump_) {
        pump_ = std::make_unique<midiplx::qt::NoticePump>();
        connect(pump_.get(), &midiplx::qt::NoticePump::notice, this,
                [this](quint16 window, quint16 msg, quint16 wparam, qint64 lparam) {
                    emit notice(ManagerNotice{window, msg, wparam, lparam});
                });
        connect(pump_.get(), &midiplx::qt::NoticePump::manager_gone, this,
                &NoticeFeed::manager_gone);
    }
    return true;
}

void QtManagerLink::free_library() {
    base_->free_library();
}

void QtManagerLink::set_sent_handler(uint16_t window, SentNoticeHandler handler) {
    if (!pump_) load_library();
    if (!handler) {
        pump_->set_handler(window, nullptr);
        return;
    }
    // The pump's callback carries no window, so it is captured here to rebuild the full notice;
    // the handler's answer goes back through the pump.
    pump_->set_handler(window, [handler, window](uint16_t msg, uint16_t wparam, int64_t lparam) {
        return handler(ManagerNotice{window, msg, wparam, lparam});
    });
}

PollingNoticeFeed::PollingNoticeFeed(ManagerLink& link, int period_ms, QObject* parent)
    : NoticeFeed(parent), link_(link) {
    connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
    timer_.start(period_ms);
}

bool PollingNoticeFeed::drain() {
    ManagerNotice n;
    for (;;) {
        const int r = link_.next_notice(n, 0);
        if (r == 0) return true;
        if (r < 0) {
            // Stopped before the signal, so later ticks do not report the loss again.
            timer_.stop();
            emit manager_gone(QStringLiteral("The MIDI interface manager has gone."));
            return false;
        }
        emit notice(n);
    }
}

} // namespace virella
